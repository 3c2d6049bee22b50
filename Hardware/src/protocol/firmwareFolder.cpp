// The firmware folder of flash requests and the checks of a requested path.
#include "Hardware/src/protocol/firmwareFolder.h"

#include <sys/stat.h>

#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"

namespace CANFlasher {

std::string firmwareFolder() { return combinePath(clBaseDir(), "ardmoor", "hexfile"); }

TFirmwarePath checkFirmwareFile(const std::string& path, std::string* resolved) {
  const std::string real = path.empty() ? std::string() : realPath(path);
  if (resolved != nullptr) *resolved = real;
  if (real.empty()) return TFirmwarePath::Missing;
  struct stat st;
  if (::stat(real.c_str(), &st) != 0) return TFirmwarePath::Missing;
  if (!S_ISREG(st.st_mode)) return TFirmwarePath::NotRegular;
  if (static_cast<uint64_t>(st.st_size) > kMaxFirmwareFileBytes) return TFirmwarePath::TooLarge;
  return TFirmwarePath::Ok;
}

TFirmwarePath checkFirmwarePath(const std::string& path, const std::string& folder, std::string* resolved) {
  std::string real;
  const TFirmwarePath file = checkFirmwareFile(path, &real);
  if (resolved != nullptr) *resolved = real;
  if (file != TFirmwarePath::Ok) return file;
  const std::string base = folder.empty() ? std::string() : realPath(folder);
  if (base.empty()) return TFirmwarePath::OutsideFolder;
  const std::string prefix = base == "/" ? base : base + "/";
  if (real.compare(0, prefix.size(), prefix) != 0) return TFirmwarePath::OutsideFolder;
  return TFirmwarePath::Ok;
}

}  // namespace CANFlasher
