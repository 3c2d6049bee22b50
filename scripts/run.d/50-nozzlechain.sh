# The nozzle-module chains of the two boom networks (can1, can2), with a boom interface module, an
# input/output module and an angular-rate simulator on the first; they serve the controller
# service (its drivers and the input/output module: the run's sections come from the OEM
# controller, the angular rate from the board, see 60-ardmoor.sh), or sim-boomdemo started by
# hand ($bin/sim-boomdemo -m, with SIMCAN_DIR=$bus), which takes every module.
# build: sim-nozzlechain
start_bg nozzlechain-can1 "$bin/sim-nozzlechain" -i can1 -m 2 -n 8 --bim 2 --sections 0007 --iom 1500 --ars 0 --no-script
start_bg nozzlechain-can2 "$bin/sim-nozzlechain" -i can2 -m 2 -n 8 --no-script
