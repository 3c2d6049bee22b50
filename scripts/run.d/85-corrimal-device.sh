# The terminal's own information below corrimal's base folder (the one 90-corrimal.sh gives it):
# the installed suite's version files in system/, written for the build this run starts, and the
# device file storage/share/@vl_info.xml (item and serial number, maker), written only when the
# terminal has none yet, so that one put there by hand stays. About shows them as a terminal
# would; without them it says "Unknown".
if [ "$(id -u)" -eq 0 ]; then device_base=/usr/local/velmora; else device_base="$state/corrimal/.velmora"; fi
mkdir -p "$device_base/system" "$device_base/storage/share"
device_version=$(git -C "$root" describe --always --dirty 2>/dev/null || echo development)
printf '%s\n' "$device_version" >"$device_base/system/suite_version.txt"
printf '%s\n' "nozzlectl $device_version (development build)" >"$device_base/system/suite_version_label.txt"
if [ ! -e "$device_base/storage/share/@vl_info.xml" ]; then
  cat >"$device_base/storage/share/@vl_info.xml" <<'XML'
<?xml version="1.0"?>
<FILE>
  <HEADER><VERSION>1.0.0</VERSION><CONTENTS>VELMORA GENERAL DEVICE INFORMATION</CONTENTS></HEADER>
  <ECU_INFO>
    <ECU_INFO_OWNER><ITEM_NUMBER>772-001</ITEM_NUMBER><SERIAL_NUMBER>7720001</SERIAL_NUMBER></ECU_INFO_OWNER>
    <ISO11783><OEM_NAME>Velmora</OEM_NAME></ISO11783>
  </ECU_INFO>
</FILE>
XML
fi
echo "  corrimal's device information: $device_base/system, $device_base/storage/share/@vl_info.xml"
