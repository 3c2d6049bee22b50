// Firmware files of the nozzle modules: the version in a file name, the search of the firmware
// folder and the check of a file's Intel HEX records before it may be uploaded.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "Hardware/src/hexfile/intelHexReader.h"
#include "Hardware/src/protocol/flasherProtocol.h"
#include "controller/boom/src/driver/pulsaraModuleList.h"

namespace Ardmoor {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

bool parseFirmwareVersionText(const std::string& text, TVersion& version) {
  version = TVersion(0, 0, 0);
  const std::vector<std::string> parts = split(text, '-');
  if (parts.size() != 1 && !(parts.size() == 3 && parts[1] == "Ver")) return false;
  const std::vector<std::string> fields = split(parts.back(), parts.size() == 1 ? '.' : '_');
  const std::vector<std::string>& numbers = fields;
  if (numbers.size() != 2 || !allDigits(numbers[0])) return false;
  std::string minorText = numbers[1];
  char letter = 0;
  if (!minorText.empty() && std::isalpha(static_cast<unsigned char>(minorText.back())) != 0) {
    letter = minorText.back();
    minorText.pop_back();
  }
  if (!allDigits(minorText)) return false;
  const long major = std::stol(numbers[0]);
  if (major > 255) return false;
  version = TVersion(static_cast<uint8_t>(major), static_cast<uint8_t>(std::stol(minorText) & 0xFF), letter);
  return version.isValid();
}

bool parseFirmwareFileName(const std::string& name, TVersion& version) {
  version = TVersion(0, 0, 0);
  const std::vector<std::string> parts = split(name, '.');
  if (parts.size() != 3 || parts[0].empty()) return false;
  return parseFirmwareVersionText(parts[1], version);
}

bool firmwareFileIntact(const std::string& path, std::string* reason) {
  std::vector<CANFlasher::TCanFrame> frames;
  const CANFlasher::THexReadResult result = CANFlasher::readHexFile(path, frames);
  if (result.state != CANFlasher::StatePreparing) {
    if (reason != nullptr) *reason = result.error.empty() ? "cannot be read" : result.error;
    return false;
  }
  return true;
}

THexfileInfo::THexfileInfo(const std::string& folderName, const std::string& patternText)
    : folder(folderName), pattern(patternText) {
  if (folder.empty() || pattern.empty()) return;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (::fnmatch(pattern.c_str(), entry->d_name, FNM_PERIOD) == 0) names.push_back(entry->d_name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    TVersion found(0, 0, 0);
    if (!parseFirmwareFileName(name, found)) continue;
    std::string reason;
    if (!firmwareFileIntact(path, &reason)) {
      std::printf("PulsaraDriver::TModuleList::THexfileInfo reports: firmware file %s skipped: %s\n", path.c_str(),
                  reason.c_str());
      continue;
    }
    fileName = name;
    size = static_cast<uint32_t>(st.st_size);
    version = found;
    break;
  }
  if (!version.isValid()) {
    std::printf("PulsaraDriver::TModuleList::THexfileInfo reports: Unable to find application software from this "
                "pattern: %s\n",
                pattern.c_str());
  }
  std::fflush(stdout);
}

}  // namespace Ardmoor
