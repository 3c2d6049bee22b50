# sim-vtclient: the VT client with a small application on the terminal's glenrick, beside the
# test VT: it uploads (or loads) the terminal's built-in pool there (--demo-pool: a small one of
# its own) and prints every event and hook call. It shows the working-set menu (--menu): its keys
# on sim-vt move through it ("$bin/sim-vtctl" "$state/sim-vt.sock" softkey 5013, 5018, 5014, 5015).
# Its data store stays in $state/sim-vtclient between runs. Here its input is empty; started by
# hand it takes line commands (sim-vtclient --help lists them).
# Only on request (RUN_VTCLIENT=1): the VT shows the first working set it maintains, and the
# terminal's own working set is corrimal's (90-corrimal.sh), whose screens the probe would hide.
# build: sim-vtclient
if [ "${RUN_VTCLIENT:-0}" = 1 ]; then
  start_bg sim-vtclient "$bin/sim-vtclient" --port "$mux_port" --state "$state/sim-vtclient" --menu </dev/null
fi
