# sim-vt: the test VT, a node of its own on can0 through a third glenrick (its stack) on port
# $vt_mux_port (41365 as a rule), where the terminal's working-set master finds it. It is a
# 256-colour VT with a 480 x 480 mask and 6 keys of 60 x 32, or with RUN_VT_LOOK=mono200, c480 or
# c800 one of the looks the screens are drawn in (vt_look_options in common.sh). Its stored pool
# versions stay in $state/sim-vt (for a look, $state/sim-vt-LOOK: another VT, which keeps pools
# made for its own screen) between runs, its message log is
# $logs/sim-vt-messages.log, a picture of its
# screen goes to $logs/sim-vt-screens on every change of the shown mask or soft keys (numbered from
# 0001 at each start, which first removes the pictures of an earlier one), and its
# line commands (operator input, png FILE, dump ID, faults; sim-vt --help lists them) come
# through the control socket $state/sim-vt.sock: "$bin/sim-vtctl" "$state/sim-vt.sock" help.
# build: sim-vt sim-vtctl
vt_look=""
vt_versions="$state/sim-vt"
if [ -n "${RUN_VT_LOOK:-}" ]; then
  if ! vt_look=$(vt_look_options "$RUN_VT_LOOK"); then
    echo "RUN_VT_LOOK=$RUN_VT_LOOK: the VT looks are mono200, c480 and c800" >&2
    exit 1
  fi
  vt_versions="$state/sim-vt-$RUN_VT_LOOK"
  echo "  sim-vt's look: $RUN_VT_LOOK ($vt_look)"
fi
start_bg glenrick-vt "$bin/glenrick" -n -i 0 -p "$vt_mux_port"
sleep 0.5
# shellcheck disable=SC2086
start_bg sim-vt "$bin/sim-vt" --port "$vt_mux_port" --versions "$vt_versions" --log "$logs/sim-vt-messages.log" \
  --png-dir "$logs/sim-vt-screens" --control "$state/sim-vt.sock" $vt_look </dev/null
