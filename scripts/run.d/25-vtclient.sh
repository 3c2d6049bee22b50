# sim-vtclient: the VT client with a small application on the terminal's glenrick, beside the
# test VT: it uploads (or loads) the terminal's built-in pool there (--demo-pool: a small one of
# its own) and prints every event and hook call.
# Its data store stays in $state/sim-vtclient between runs. Here its input is empty; started by
# hand it takes line commands (sim-vtclient --help lists them).
start_bg sim-vtclient "$bin/sim-vtclient" --state "$state/sim-vtclient" </dev/null
