# The tractor and its GNSS receiver on can0: ground, wheel-based, machine selected and navigation
# speed at 2 m/s, speed over ground, Time/Date and the shortcut button, so the system sees a
# moving tractor. Its commands (speed, stop, key ...) are read from standard input.
# build: sim-tractor
start_bg sim-tractor "$bin/sim-tractor" --speed 2000 can0 </dev/null
