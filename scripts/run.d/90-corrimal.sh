# corrimal, the terminal's user interface, last: on the terminal's glenrick (port 41264) beside
# sim-vt, where it uploads its pool, and on ardmoor's Dunmere port 41270, which it waits for.
# Its home and device root (the USB stick's /media/sda1, the partners' user data) are below
# $state/corrimal; its data store and settings stay there between runs (as root in
# /usr/local/velmora/storage/corrimal, as for ardmoor). Its language files come from the build.
# The operator's keys and inputs go through sim-vt's control socket ("$bin/sim-vtctl"
# "$state/sim-vt.sock" help lists them); pictures of what the VT shows are in $logs/sim-vt-screens.
corrimal_home="$state/corrimal"
mkdir -p "$corrimal_home/root/media/sda1"
if [ "$(id -u)" -eq 0 ]; then corrimal_base=/usr/local/velmora; else corrimal_base="$corrimal_home/.velmora"; fi
mkdir -p "$corrimal_base/storage/corrimal/languages"
cp "$build"/languages/corrimalxlate.* "$corrimal_base/storage/corrimal/languages/"
# In a session of its own: Ctrl-C does not reach it, only the run's own SIGTERM when it stops
# everything, so that it stops in order (a second termination signal would abort it midway).
HOME="$corrimal_home" NOZZLE_SYSROOT="$corrimal_home/root" \
  start_bg corrimal setsid "$bin/corrimal" -n -m 41264 -l 41270
