# sim-vt: the test VT, a node of its own on can0 through a third glenrick (its stack) on port
# $vt_mux_port (41365 as a rule), where the terminal's working-set master finds it. Its stored
# pool versions stay in $state/sim-vt between runs, its message log is
# $logs/sim-vt-messages.log, a picture of its
# screen goes to $logs/sim-vt-screens on every change of the shown mask or soft keys (numbered from
# 0001 at each start, which first removes the pictures of an earlier one), and its
# line commands (operator input, png FILE, dump ID, faults; sim-vt --help lists them) come
# through the control socket $state/sim-vt.sock: "$bin/sim-vtctl" "$state/sim-vt.sock" help.
# build: sim-vt sim-vtctl
start_bg glenrick-vt "$bin/glenrick" -n -i 0 -p "$vt_mux_port"
sleep 0.5
start_bg sim-vt "$bin/sim-vt" --port "$vt_mux_port" --versions "$state/sim-vt" --log "$logs/sim-vt-messages.log" \
  --png-dir "$logs/sim-vt-screens" --control "$state/sim-vt.sock" </dev/null
