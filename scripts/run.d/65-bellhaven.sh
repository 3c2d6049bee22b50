# bellhaven, the OEM bridge, beside ardmoor: its remote control function (0xC0, the OEM
# controller's) and its own (0xF8) on glenrick, its Dunmere client on ardmoor's port; then
# sim-oem, the test OEM controller on can0 at 0xC0, connected by its keep-alive every second. Once
# the bridge reports the 32 drivers of the nozzle system, the OEM controller describes a boom
# of four sections of eight nozzles (the drivers of the chains of 50-nozzlechain.sh) in two
# parts, switches to its manual PWM mode at 50 % and opens the first and third section, then asks
# for the nozzle location status whenever it changes. ardmoor drives the chains' drivers
# accordingly (see the frames on can1 and can2). The record of every message both ways is
# $logs/sim-oem.record; a command line appended to $state/sim-oem.commands runs at once.
# build: bellhaven sim-oem
bellhaven_home="$state/bellhaven"
mkdir -p "$bellhaven_home"
HOME="$bellhaven_home" start_bg bellhaven "$bin/bellhaven" -n -m "$mux_port" -l "$ardmoor_port"
: >"$state/sim-oem.commands"
start_bg sim-oem "$bin/sim-oem" -i 0 --record "$logs/sim-oem.record" --exit-after 0 --keepalive 1000 \
  --follow "$state/sim-oem.commands" \
  -e "until solenoids=32 120000" \
  -e "parts boom 4 8 1-1:8 3-3:8" -e "wait 0x42 1 5000" \
  -e "send SetOperatingMode 2" -e "send SetTargetPWM_HiRes u16:500" \
  -e "send SetExtendedBoomStatus 0 0x05" \
  -e "send RequestCompressedNozzleLocationStatus 3"
echo "  sim-oem commands: append lines to $state/sim-oem.commands"
