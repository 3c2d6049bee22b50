// Fuzz target: the nozzle-system configuration file read, merged with a foreign copy and applied.
//
// Input: the working copy and the foreign file, separated by a line "%%". The working copy is
// applied whole, then the foreign file's checked lines are merged in and the changed keys are
// applied, as an import does; every key the foreign file changed is one of the configuration's
// with a value of its form. The Dunmere client is not connected (its requests are dropped), the
// device root is the private folder and shell commands are replaced, so nothing reaches the machine.
// link: pulsara base linuxbase rtkernel
#include <cstdint>
#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"
#include "fuzz/fuzzSupport.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/config/configfileCheck.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/util/commandRunner.h"

namespace {
std::string gWorking;
std::string gForeign;
uint32_t gCommands = 0;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& folder = fuzzsupport::setUp();
  filefunc::setDeviceRootForTest(folder);
  std::filesystem::create_directories(folder + "/etc/network/interfaces.d");
  libbase::setCommandRunner([](const std::vector<std::string>&, bool) {
    ++gCommands;
    libbase::TCommandResult result;
    result.started = true;
    result.exitStatus = 0;
    return result;
  });
  configfileSetEvents({179, 181, 182, 183, 184, 185, 186, 187});
  // The refused lines' log is the printable form, fuzzed below on its own: formatting and queueing
  // dozens of log lines per input would be most of its cost.
  Cdebug& log = Cdebug::getInstance();
  log.setEnabled(false);
  log.disableAll();
  log.setRuleLevel("cconfigfile", LEV_WARNING, false);
  gWorking = folder + "/working.conf";
  gForeign = folder + "/foreign.conf";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 2);
  fuzzsupport::writeFile(gWorking, parts[0]);
  if (parts.size() > 1) fuzzsupport::writeFile(gForeign, parts[1]);
  else fuzzsupport::removeFile(gForeign);

  TIniFile working(gWorking);
  configfileUpdate(working, false);
  configfileMergeForeign(working, gForeign);
  for (const std::string& key : working.getChangedKeys(std::string()))
    fuzzsupport::expect(configfileRefusal(key, working.getValue(key)).empty(), "a refused line reached the working copy");
  configfileUpdate(working, true);
  eventClearAll();

  const std::string shown = configfilePrintable(parts.back(), kConfigfileMaxLineLength);
  for (const char c : shown)
    fuzzsupport::expect(c >= 0x20 && c < 0x7F, "a refused line logged with a byte that is not printable");

  const int code = configfileGetAcceptManCode();
  fuzzsupport::expect(code >= -1 && code <= 2047, "the manufacturer code is none or an 11-bit code");
  fuzzsupport::expect(gCommands % 2 == 0, "the interface is restarted with ifdown and ifup together");
  for (NetworkDeviceKind kind : configfileGetNetwork(true))
    fuzzsupport::expect(kind >= 1 && kind <= 5, "only known network devices are kept");
  return 0;
}
