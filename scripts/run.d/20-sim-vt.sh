# sim-vt: the test VT, a node of its own on can0 through a second glenrick (its stack) on port 41364.
start_bg glenrick-vt "$bin/glenrick" -n -i 0 -p41364
sleep 0.3
start_bg sim-vt "$bin/sim-vt" --port 41364 </dev/null
