# ardmoor, the controller service, on the two boom buses (can1 left, can2 right; can0 is the
# ISOBUS), with a device tree of its own below $state whose GPIO value files take the LEDs; then
# the Dunmere probe as its client, which asks for the controller's state and logs every report.
ardmoor_root="$state/ardmoor/root"
for line in gpio63 gpio64 gpio96 gpio97 gpio100; do
  mkdir -p "$ardmoor_root/sys/class/gpio/$line"
  [ -f "$ardmoor_root/sys/class/gpio/$line/value" ] || echo 0 >"$ardmoor_root/sys/class/gpio/$line/value"
done
HOME="$state/ardmoor" NOZZLE_SYSROOT="$ardmoor_root" \
  start_bg ardmoor "$bin/ardmoor" -n -i l1 -i r2 -p 41270
sleep 1.5
start_bg dunmere-probe "$bin/sim-dunmere-probe" --port 41270 --connect-timeout 10000 \
  -e "send 1001 -" -e "send 1018 00" -e "send 1021 00" -e "send 1105 -" -e "send 1138 00" \
  -e "sleep 86400000"
