# The CAN flasher: fenwold serves on can3 (interface index 3) beside a simulated module in its
# bootloader; eskdale, its client, uploads a small sample firmware file to that module once (its
# progress is in its log), and fenwold ends with its last client, as it does on the terminal.
# ardmoor starts a fenwold of its own per boom network when it updates modules, so this one
# listens on a port of its own.
# build: fenwold eskdale sim-bootloader
flasher_home="$state/flasher"
if [ "$(id -u)" -eq 0 ]; then flasher_base=/usr/local/velmora; else flasher_base="$flasher_home/.velmora"; fi
flasher_hex="$flasher_base/ardmoor/hexfile"
mkdir -p "$flasher_hex" "$flasher_home"
cp "$root/sim/bootloader/sample/flasher-demo.hex" "$flasher_hex/"
start_bg sim-bootloader "$bin/sim-bootloader" --address 0x17 --image "$flasher_home/module.bin" can3
HOME="$flasher_home" start_once fenwold "$bin/fenwold" -n -i 3 -p "$fenwold_port"
sleep 0.5
HOME="$flasher_home" start_once eskdale "$bin/eskdale" -u "$flasher_hex/flasher-demo.hex" -a 0x17 -i 3 -p "$fenwold_port"
