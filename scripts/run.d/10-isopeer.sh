# A second ISOBUS node on can0: its own glenrick (port $peer_mux_port, 41364 as a rule) and a small
# client that claims an address there, hands in its identification and sends a heartbeat, so that
# the bus dump shows a network of two terminals.
# build: sim-isopeer
start_bg glenrick-peer "$bin/glenrick" -n -i 0 -p "$peer_mux_port"
sleep 0.5
start_bg sim-isopeer "$bin/sim-isopeer" -p "$peer_mux_port" -a 0x90
