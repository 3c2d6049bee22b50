// Fuzz target: the debug log's configuration files "cdebug.ini" (category rules) and
// "cdebug.cnf" (options and time format), taken over while the log runs, then used to log.
//
// Input: the new "cdebug.ini", optionally followed by a line "%%" and the new "cdebug.cnf".
//
// The log is one object per process with its writer and re-read threads running: each file is
// replaced in one step, as an editor saves, so the re-read thread that looks every 5 s never
// sees half a file. Categories and keys the files name stay known to the log (it has no way to
// forget them), so a long run grows the files it writes back; the categories this target logs
// under are fixed, and nothing logs at the fatal level, which an option can make end the process.
#include <cstdint>
#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "fuzz/fuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  Cdebug::getInstance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Cdebug& log = Cdebug::getInstance();
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 2);
  fuzzsupport::replaceFile(log.iniPath(), parts[0]);
  if (parts.size() > 1) fuzzsupport::replaceFile(log.cnfPath(), parts[1]);
  log.update();

  for (int32_t level = LEV_DEBUG; level <= LEV_INFO; ++level) {
    CDEBUG_LOG(level, "cFuzz", "a message");
    CDEBUG_LOGF(level, "cFuzzFormat", "%s %d", "formatted", level);
    CDEBUG_STREAM(level, "cProdRes", "production result " << level);
  }
  log.isEnabled("cFuzz", LEV_NO);
  log.ruleToString("cFuzz");
  log.flush();
  return 0;
}
