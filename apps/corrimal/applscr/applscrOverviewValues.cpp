// The System Overview's module and nozzle values, the boom's module and terminator counts, and
// the gain-preset entry of the working-set menu.
#include "apps/corrimal/applscr/applscrOverviewValues.h"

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

}  // namespace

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
