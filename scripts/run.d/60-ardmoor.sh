# ardmoor, the controller service, on the two boom buses (can1 left, can2 right; can0 is the
# ISOBUS) beside the nozzle chains of 50-nozzlechain.sh, with a device tree of its own below $state
# whose GPIO value files take the LEDs and where sim-sensors shows the board's converter (spray
# pressure, supplies), gyroscope and accelerometer with the readings of a sprayer driving slowly
# through curves; then the Dunmere probe as its client, which asks for the controller's state,
# then for the angular rate and the acceleration once a second, and logs every report.
# build: ardmoor sim-sensors sim-dunmere-probe
ardmoor_root="$state/ardmoor/root"
for line in gpio63 gpio64 gpio96 gpio97 gpio100; do
  mkdir -p "$ardmoor_root/sys/class/gpio/$line"
  [ -f "$ardmoor_root/sys/class/gpio/$line/value" ] || echo 0 >"$ardmoor_root/sys/class/gpio/$line/value"
done
start_bg sim-sensors "$bin/sim-sensors" --root "$ardmoor_root"
for _ in $(seq 100); do
  [ -p "$ardmoor_root/dev/input/event1" ] && [ -p "$ardmoor_root/dev/iio:device0" ] && break
  sleep 0.05
done
# A first run stores the chains' configuration: harness and input/output module on can1, a
# harness on can2, three sections over 32 locations; the angular rate comes from the board's
# gyroscope (the chain's angular-rate simulator is left to sim-boomdemo: a boom's rate module
# would take the gyroscope's place). The chain's boom interface module is left to sim-boomdemo
# too: the OEM controller of 65-bellhaven.sh switches the sections here, and a boom with such a
# module takes its sections from the module's switches and ignores every client's section
# states (and covers at most 15 sections, where the bridge makes each of the 32 nozzles one).
# Later runs keep what the clients stored since (root's in the run's own storage base). The board's converter is configured unless a
# client stored another platform configuration (the gyroscope and the accelerometer always
# are); it gives the spray pressure.
if [ "$(id -u)" -eq 0 ]; then ardmoor_base=/usr/local/velmora; else ardmoor_base="$state/ardmoor/.velmora"; fi
ardmoor_cfg="$ardmoor_base/storage/ardmoor/config"
if [ ! -d "$ardmoor_cfg" ]; then
  mkdir -p "$ardmoor_cfg"
  printf '1\n4\n' >"$ardmoor_cfg/PersistentArdmoor_A_BoomNetConfig1"
  printf '1\n' >"$ardmoor_cfg/PersistentArdmoor_A_BoomNetConfig2"
  printf '3\n' >"$ardmoor_cfg/PersistentArdmoor_A_SectionCount"
  printf '11|11|10|\n' >"$ardmoor_cfg/PersistentArdmoor_A_LocationsPerSection"
fi
# A configuration stored earlier (by an older run or a client) may still name a boom interface
# module (kind 2 or 3); say so, as the OEM controller's sections then stay off the nozzles.
if grep -qx '[23]' "$ardmoor_cfg/PersistentArdmoor_A_BoomNetConfig1" "$ardmoor_cfg/PersistentArdmoor_A_BoomNetConfig2" 2>/dev/null; then
  echo "  note: ardmoor's stored boom configuration ($ardmoor_cfg) has a boom interface module;"
  echo "        its switches, not the OEM controller, set the sections (remove that folder for a first run)"
fi
[ -f "$ardmoor_cfg/PersistentArdmoor_A_PlatformDevConfig" ] ||
  printf '1\n' >"$ardmoor_cfg/PersistentArdmoor_A_PlatformDevConfig"
# The board with these sensors: platform vantry, revision 1.
HOME="$state/ardmoor" NOZZLE_SYSROOT="$ardmoor_root" \
  start_bg ardmoor "$bin/ardmoor" -n -i l1 -i r2 -p "$ardmoor_port" -m 3 -P vantry -R 1
sleep 1.5
start_bg dunmere-probe "$bin/sim-dunmere-probe" --port "$ardmoor_port" --connect-timeout 10000 \
  -e "send 1001 -" -e "send 1018 00" -e "send 1021 00" -e "send 1105 -" -e "send 1138 00" \
  -e "repeat 1000" -e "send 1129 00" -e "send 1131 00"
