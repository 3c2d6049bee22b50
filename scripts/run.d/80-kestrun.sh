# The production test: kestrun on a fake device tree of the board (below $state, through the device
# root), driven over its console's pseudo-terminal by the test station with a short script
# (connect, identification, an analogue input). The commands that would change this machine are
# stand-ins first on kestrun's PATH. Both end after the script; their logs show the exchange.
# build: kestrun sim-teststation
kestrun_dir="$state/kestrun"
kestrun_root="$kestrun_dir/root"
rm -rf "$kestrun_root"
"$bin/sim-teststation" tree "$kestrun_root" orlanne >/dev/null
mkdir -p "$kestrun_dir/bin"
for cmd in sync shutdown reboot date hwclock ifup ifdown ifconfig stty fbset ts_calibrate; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/stand-ins.log"\nexit 0\n' "$cmd" "$kestrun_dir" >"$kestrun_dir/bin/$cmd"
  chmod 755 "$kestrun_dir/bin/$cmd"
done
printf '#!/bin/sh\nexit 1\n' >"$kestrun_dir/bin/pidof" && chmod 755 "$kestrun_dir/bin/pidof"
cat >"$kestrun_dir/script" <<'SCRIPT'
connect
send 0000 01
status 0F00
reply 0001 A1 11
send 0600 03
status 0F00
wait 1000
SCRIPT
start_once teststation "$bin/sim-teststation" run "$kestrun_root" "$kestrun_dir/script"
sleep 0.5
PATH="$kestrun_dir/bin:$PATH" NOZZLE_SYSROOT="$kestrun_root" start_once kestrun "$bin/kestrun"
