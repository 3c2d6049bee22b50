// The renewal of the bridge's active errors at the moments the controller service forgets its
// alarms.
#include "apps/bellhaven/bellhavenActiveErrors.h"

#include <cstdio>
#include <vector>

#include "apps/bellhaven/bellhavenState.h"

namespace Bellhaven {

namespace {

// The alarms that a new numbering of the nozzle system forgets and that the controller raises
// again after its start-up data when they still stand.
bool renumberingForgets(int32_t alarmId) {
  switch (alarmId) {
    case 1:   // start terminator
    case 2:   // end terminator
    case 4:   // high voltage
    case 5:   // low voltage
    case 6:   // high current
    case 7:   // low current
    case 11:  // driver communication
    case 19:  // solenoid not open
      return true;
    default:
      return false;
  }
}

}  // namespace

void publishErrorCounts() {
  if (oem2Server == nullptr) return;
  const uint32_t ignored = activeErrorList.countIgnored();
  oem2Server->setActiveErrors(static_cast<uint8_t>(static_cast<uint32_t>(activeErrorList.size()) - ignored));
  oem2Server->setIgnoredErrors(static_cast<uint8_t>(ignored));
}

void activeErrorsControllerLost() {
  controllerStartupPushes = 0;
  // A missing solenoid reported again by the returning controller may be ignored again.
  missingSolenoidIgnored = false;
  if (activeErrorList.size() == 0) return;
  activeErrorList.clear();
  publishErrorCounts();
}

void activeErrorsStartupData() {
  if (++controllerStartupPushes < 2) return;
  std::vector<DiagnosticErrorData::TErrorId> gone;
  DiagnosticErrorData::TErrorId error = activeErrorList.getCurrentError(false);
  for (int i = 0; i < activeErrorList.size(); ++i, error = activeErrorList.getNextError(false))
    if (renumberingForgets(error.alarmId)) gone.push_back(error);
  if (gone.empty()) return;
  for (const DiagnosticErrorData::TErrorId& e : gone) activeErrorList.removeError(e);
  std::printf("The controller numbered its nozzle system anew: %u errors of modules and terminators left the list "
              "until it reports them again, %d stay\n",
              static_cast<unsigned>(gone.size()), activeErrorList.size());
  std::fflush(stdout);
  publishErrorCounts();
}

}  // namespace Bellhaven
