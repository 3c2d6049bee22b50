// Fuzz target: the control file of the thread file logger, as the logger evaluates it.
//
// Input: a first line naming the logger's record types (separated by blanks), then the control
// file itself.
// link: ctrlbase ipc pulsara base linuxbase rtkernel
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "controller/base/src/logging/threadFileLogger.h"
#include "fuzz/fuzzSupport.h"

namespace {

std::string gFolder;
constexpr size_t kMaxInput = 512;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFolder = fuzzsupport::setUp() + "/control";
  std::filesystem::create_directories(gFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A control file holds a handful of lines; longer inputs only slow the file reader down.
  const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, kMaxInput));
  const size_t end = text.find('\n');
  std::unordered_set<std::string> allowed;
  std::istringstream names(text.substr(0, end));
  for (std::string name; names >> name;) allowed.insert(name);
  const std::string path = gFolder + "/logger.cfg";
  fuzzsupport::writeFile(path, end == std::string::npos ? std::string() : text.substr(end + 1));

  const TIniFile settings(path);
  const threadfunc::ThreadFileLogger::TControlState state = threadfunc::ThreadFileLogger::evaluateControl(settings, allowed);
  for (const std::string& type : state.enabled) {
    fuzzsupport::expect(allowed.count(type) != 0, "a type the logger does not know was enabled");
    fuzzsupport::expect(settings.getValue("record types", type) == "enabled", "a type was enabled without \"enabled\"");
  }
  fuzzsupport::expect(!state.start || !state.enabled.empty(), "logging starts without an enabled type");
  return 0;
}
