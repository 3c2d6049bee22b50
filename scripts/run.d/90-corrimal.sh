# corrimal, the terminal's user interface, last: on the terminal's glenrick ($mux_port) beside
# sim-vt, where it uploads its pool, and on ardmoor's Dunmere port ($ardmoor_port), which it
# waits for. Its home and device root (the USB stick's /media/sda1, the partners' user data) are
# below $state/corrimal; its data store and settings stay there between runs (as root in the
# run's storage base, as for ardmoor). Its language files come from the build.
# build: corrimal
# The operator's keys and inputs go through sim-vt's control socket ("$bin/sim-vtctl"
# "$state/sim-vt.sock" help lists them); pictures of what the VT shows are in $logs/sim-vt-screens.
corrimal_home="$state/corrimal"
mkdir -p "$corrimal_home/root/media/sda1"
if [ "$(id -u)" -eq 0 ]; then corrimal_base=/usr/local/velmora; else corrimal_base="$corrimal_home/.velmora"; fi
mkdir -p "$corrimal_base/storage/corrimal/languages"
cp "$build"/languages/corrimalxlate.* "$corrimal_base/storage/corrimal/languages/"
# The clock programs are a recorder here, so that the tractor's time never sets the host's clock:
# what corrimal would run is appended to $state/corrimal/clock/log.
corrimal_clock="$corrimal_home/clock"
mkdir -p "$corrimal_clock"
printf '%s\n' '#!/bin/sh' 'printf "%s\n" "$(basename "$0") $*" >> "$(dirname "$0")/log"' > "$corrimal_clock/record"
chmod +x "$corrimal_clock/record"
ln -sf record "$corrimal_clock/date"
ln -sf record "$corrimal_clock/hwclock"
# In a session of its own: Ctrl-C does not reach it, only the run's own SIGTERM when it stops
# everything, so that it stops in order (a second termination signal would abort it midway).
HOME="$corrimal_home" NOZZLE_SYSROOT="$corrimal_home/root" \
  CORRIMAL_DATE_COMMAND="$corrimal_clock/date" CORRIMAL_HWCLOCK_COMMAND="$corrimal_clock/hwclock" \
  start_bg corrimal setsid "$bin/corrimal" -n -m "$mux_port" -l "$ardmoor_port"
