// Where flash requests take their HEX files from: the controller's firmware folder, and the checks
// that a requested path resolves to a regular file (anywhere, for the flasher programs; inside
// the firmware folder, for the controller's own uploads).
#pragma once

#include <cstdint>
#include <string>

namespace CANFlasher {

// The folder of the nozzle-module firmware files: the controller service's "hexfile" folder below
// the base folder (root: "/usr/local/velmora/ardmoor/hexfile", a user: "~/.velmora/ardmoor/hexfile").
std::string firmwareFolder();

// The largest HEX file a flash request takes: far above any module's image (a 1 MiB image is
// about 2.8 MiB of HEX text), and small enough that its upload frames fit in memory.
constexpr uint64_t kMaxFirmwareFileBytes = 32ull * 1024 * 1024;

enum class TFirmwarePath {
  Ok,
  Missing,        // does not resolve (no such file, a dangling link, an empty path)
  NotRegular,     // a folder, a device, a pipe ...
  OutsideFolder,  // resolves to a file that is not below the firmware folder
  TooLarge,       // a regular file larger than kMaxFirmwareFileBytes
};

// Resolves the path (links followed, relative to the working folder): a regular file of at most
// kMaxFirmwareFileBytes, wherever it lies (a service engineer's USB stick, say). Whether it can
// be read is for the open to tell. The resolved path goes to *resolved when it exists.
TFirmwarePath checkFirmwareFile(const std::string& path, std::string* resolved);

// As checkFirmwareFile, and the file must lie below the folder, which is resolved too.
TFirmwarePath checkFirmwarePath(const std::string& path, const std::string& folder, std::string* resolved);

}  // namespace CANFlasher
