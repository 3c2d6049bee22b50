# bellhaven, the OEM bridge, beside ardmoor: its remote control function (0xC0, the OEM
# controller's) and its own (0xF8) on glenrick, its Dunmere client on ardmoor's port 41270; then
# sim-oem, the test OEM controller on can0 at 0xC0, connecting with a version request every second.
# Its record of every message both ways is $logs/sim-oem.record.
bellhaven_home="$state/bellhaven"
mkdir -p "$bellhaven_home"
HOME="$bellhaven_home" start_bg bellhaven "$bin/bellhaven" -n
start_bg sim-oem "$bin/sim-oem" -i 0 --record "$logs/sim-oem.record" --exit-after 0 \
  -e "every 1000 send RequestVersionInfo"
