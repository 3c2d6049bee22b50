# A second ISOBUS node on can0: its own glenrick (port 41364) and a small client that claims an
# address there, hands in its identification and sends a heartbeat, so that the bus dump shows a
# network of two terminals.
start_bg glenrick-peer "$bin/glenrick" -n -i 0 -p 41364
sleep 0.5
start_bg sim-isopeer "$bin/sim-isopeer" -p 41364 -a 0x90
