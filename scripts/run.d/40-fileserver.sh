# sim-fileserver: an ISO 11783-13 file server on can0 at address 0x60, serving one volume
# "flash" with a sample nozzle-system configuration "pulsara.conf" at its root.
# build: sim-fileserver
fsroot="$state/fileserver"
mkdir -p "$fsroot/flash"
if [ ! -f "$fsroot/flash/pulsara.conf" ]; then
  cat >"$fsroot/flash/pulsara.conf" <<'CONF'
# Sample configuration offered by the test file server; its keys override the terminal's copy.
demo mode = enabled
spot spray = off
network left = PX, IOM
network right = PX
CONF
fi
if grep -q '^demo mode *= *enabled' "$fsroot/flash/pulsara.conf"; then
  echo "Note: $fsroot/flash/pulsara.conf sets demo mode: Corrimal holds every alarm and says so on Home."
fi
start_bg sim-fileserver "$bin/sim-fileserver" -r "$fsroot" -m -i 0 -a 0x60
