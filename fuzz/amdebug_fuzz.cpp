// Fuzz target: "amdebug.cfg", the control file of the controller's debug log, through the
// evaluation and the rewrite the log does when no record type is enabled: the rewritten file
// gives the same decision again and never starts logging. (The save itself is the settings
// file's own, fuzzed by the ini target.)
//
// Input: the control file.
// link: ctrlbase ipc pulsara base linuxbase rtkernel
#include <algorithm>
#include <cstdint>
#include <string>

#include "controller/base/src/logging/threadFileLogger.h"
#include "fuzz/fuzzSupport.h"

namespace {

std::string gFolder;
const std::unordered_set<std::string> kTypes = {"Reg", "Val", "Cnt", "Spt"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFolder = fuzzsupport::setUp() + "/amdebug";
  std::filesystem::create_directories(gFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A control file holds a handful of lines; longer inputs only slow the file reader down.
  const std::string path = gFolder + "/amdebug.cfg";
  fuzzsupport::writeFile(path, std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 512)));

  TIniFile settings(path);
  const auto first = threadfunc::ThreadFileLogger::evaluateControl(settings, kTypes);
  fuzzsupport::expect(!first.start || !first.enabled.empty(), "logging starts without an enabled type");
  if (!first.enabled.empty()) return 0;
  settings.setValue("control", "log active", "no");
  const auto second = threadfunc::ThreadFileLogger::evaluateControl(settings, kTypes);
  fuzzsupport::expect(second.enabled.empty(), "the rewritten control file enables a type");
  fuzzsupport::expect(!second.start, "the rewritten control file starts logging");
  fuzzsupport::expect(settings.getValue("control", "log active") == "no", "the switch was not set to no");
  return 0;
}
