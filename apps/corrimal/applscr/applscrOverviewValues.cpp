// The System Overview's module and nozzle values, the boom's module, driver and terminator counts
// with Home's rows of them, the working nozzle locations, and the gain-preset entry of the
// working-set menu.
#include "apps/corrimal/applscr/applscrOverviewValues.h"

#include <algorithm>
#include <cstdio>

#include "apps/corrimal/applscr/applscrRefresh.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrSetup.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

struct TSelection {
  uint16_t module = 0;
  uint32_t nozzle = 0;
  uint16_t driver = 0xFFFF;
  Dunmere::TModuleData moduleData;
  Dunmere::TDriverData driverData;
};

TSelection selection() {
  TSelection s;
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  s.module = datastoreGetUint16(117);
  s.moduleData = d.getModuleData(0, s.module);
  s.nozzle = datastoreGetUint16(120);
  s.driver = s.moduleData.getDriverId(s.nozzle);
  s.driverData = d.getDriverData(0, s.driver);
  return s;
}

// Each solenoid driver of the boom's known modules (ids 1 to the module count, as the overview
// pages them) with whether it works: its module answers and its solenoid has no alarm.
template <typename F>
uint32_t eachDriver(F&& visit) {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  const uint32_t modules = std::min<uint32_t>(d.getBoomModuleCount(0), 0xFFFF);
  uint32_t answering = 0;
  for (uint32_t id = 1; id <= modules; ++id) {
    const Dunmere::TModuleData module = d.getModuleData(0, static_cast<uint16_t>(id));
    const bool answers = module.getCommunicationAlarm() == 0;
    if (answers) ++answering;
    for (uint32_t n = 1; n <= module.getDriverCount(); ++n) {
      const Dunmere::TDriverData driver = d.getDriverData(0, module.getDriverId(n));
      visit(driver, answers && driver.getSolenoidAlarm() == 0);
    }
  }
  return answering;
}

}  // namespace

void applscrShowDriverCounts() {
  uint32_t working = 0;
  const uint32_t answering = eachDriver([&](const Dunmere::TDriverData&, bool works) { working += works ? 1 : 0; });
  commandChangeNumericValue(21041, answering);
  commandChangeNumericValue(21047, dunmereClientObj().getBoomModuleCount(0));
  commandChangeNumericValue(21045, working);
}

BitArray applscrWorkingLocations() {
  BitArray bits(true);
  eachDriver([&](const Dunmere::TDriverData& driver, bool works) {
    if (!works && driver.getLocation() != 0) bits.set(driver.getLocation() - 1u, false);
  });
  return bits;
}

std::string applscrNozzleLabelText(uint16_t moduleId, uint32_t nozzle, uint8_t letter) {
  char text[32];
  if (letter == 0)
    std::snprintf(text, sizeof text, "(D%uN%u)", static_cast<unsigned>(moduleId), static_cast<unsigned>(nozzle));
  else
    std::snprintf(text, sizeof text, "(D%uN%u%c)", static_cast<unsigned>(moduleId), static_cast<unsigned>(nozzle),
                  letter >= 1 && letter <= 26 ? static_cast<char>('A' + letter - 1) : ' ');
  return text;
}

void applscrNozzleLabel() {
  const TSelection s = selection();
  commandHideShowObject(3405, s.module == 0 ? 1 : 0);
  uint16_t key = 5006;
  if (s.module != 0) key = 5034;
  else if (datastoreGetBool(119) != 0 && applscrErrorCount() != 0) key = 5036;
  commandChangeNumericValue(27105, key);
  commandChangeNumericValue(27107, s.module != 0 ? 5028 : 5006);
  commandChangeNumericValue(21300, s.moduleData.getId());
  commandChangeNumericValue(21302, s.driver);
  commandChangeStringValue(22401, applscrTrimBlanks(s.moduleData.getApplVersion()).c_str());
  commandChangeStringValue(22403, applscrNozzleLabelText(s.moduleData.getId(), s.nozzle, s.driverData.getLetter()).c_str());
  applscrNozzleDiagValues();
}

void applscrNozzleDiagValues() {
  const TSelection s = selection();
  commandChangeNumericValue(21301, s.moduleData.getDiagValue() / 10);
  commandChangeNumericValue(21303, s.driverData.getDiagValue() / 10);
}

namespace {

// Each network that the configuration gives a harness reports its terminator.
bool terminatorsOk(uint32_t count) {
  if (!applscrNetworkHasHarness(0) || count == 0) return false;
  return !applscrNetworkHasHarness(1) || count == 2;
}

}  // namespace

bool applscrBoomRowOk(uint16_t row) {
  const Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  switch (row) {
    case kBoomRowInterfaces: return applscrCountBoomInterfaces() == d.getNoOfBoomInterfaceModules(0);
    case kBoomRowStartTerminators: return terminatorsOk(d.getNoOfStartTerminators(0));
    case kBoomRowEndTerminators: return terminatorsOk(d.getNoOfEndTerminators(0));
    default: return true;
  }
}

void applscrShowBoomRow(uint16_t row) {
  const bool ok = applscrBoomRowOk(row);
  commandHideShowObject(static_cast<uint16_t>(3473 + row), ok ? 1 : 0);
  commandHideShowObject(static_cast<uint16_t>(3483 + row), ok ? 0 : 1);
}

void applscrShowBimCount() { commandChangeNumericValue(21042, dunmereClientObj().getNoOfBoomInterfaceModules(0)); }
void applscrShowStartTerminators() { commandChangeNumericValue(21043, dunmereClientObj().getNoOfStartTerminators(0)); }
void applscrShowEndTerminators() { commandChangeNumericValue(21044, dunmereClientObj().getNoOfEndTerminators(0)); }

bool applscrGainMenuOffered() {
  const TApplscrState& s = applscrState();
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  const bool connected = server != nullptr && server->isClientConnected(s.proprietaryClientAddress);
  return applscrCountBoomInterfaces() == 0 && connected && (!s.onlyUsePid || datastoreGetUint16(99) != 0);
}

void applscrUpdateWsMenuEntry() {
  const bool offer = applscrGainMenuOffered();
  commandHideShowObject(3316, offer ? 0 : 1);
  isowsmenuSetEntryType(13, 1, offer ? 16 : 1);
}
