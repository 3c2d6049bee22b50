// Where flash requests may take their HEX files from: the controller's firmware folder, and the
// check that a requested path resolves to a regular file inside it.
#pragma once

#include <string>

namespace CANFlasher {

// The folder of the nozzle-module firmware files: the controller service's "hexfile" folder below
// the base folder (root: "/usr/local/velmora/ardmoor/hexfile", a user: "~/.velmora/ardmoor/hexfile").
std::string firmwareFolder();

enum class TFirmwarePath {
  Ok,
  Missing,        // does not resolve (no such file, a dangling link, an empty path)
  NotRegular,     // a folder, a device, a pipe ...
  OutsideFolder,  // resolves to a file that is not below the firmware folder
};

// Resolves the path (links followed, relative to the working folder) and checks it against the
// folder, which is resolved too. The resolved path goes to *resolved when it exists.
TFirmwarePath checkFirmwarePath(const std::string& path, const std::string& folder, std::string* resolved);

}  // namespace CANFlasher
