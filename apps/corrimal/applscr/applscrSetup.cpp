// Set-up requests and resets: what the proprietary client dictates for the boom, the factory
// and driver-parameter resets with their defaults, the flow mute of a driver upload, the gain
// presets' items and the devices of the configured boom networks.
#include "apps/corrimal/applscr/applscrSetup.h"

#include <algorithm>
#include <string>

#include "apps/corrimal/applscr/applscrFavorites.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrRunScreen.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

constexpr uint16_t kAllSections = 0xFFFF;
constexpr uint32_t kFavouriteSlots = 5;
// The series list the selection screen offers after a factory reset.
constexpr uint32_t kDefaultSeriesList = 14;

bool clientHas(uint32_t mask) {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  return server != nullptr && server->hasCapability(mask);
}

uint32_t countKinds(bool left, std::initializer_list<Dunmere::NetworkDeviceKind> kinds) {
  const std::vector<Dunmere::NetworkDeviceKind> devices = configfileGetNetwork(left);
  uint32_t n = 0;
  for (Dunmere::NetworkDeviceKind d : devices) n += std::find(kinds.begin(), kinds.end(), d) != kinds.end() ? 1 : 0;
  return n;
}

void show(uint16_t id, bool on) { commandHideShowObject(id, on ? 1 : 0); }

}  // namespace

uint32_t applscrNozzleSpacingOf(uint32_t geometry) { return (geometry + 5) / 10; }

void applscrClientBoomSections() {
  if (!clientHas(0x2)) return;
  const uint32_t n = std::min<uint32_t>(pulsaraServerObj().getMaxBoomNozzles(), 0xFFFF);
  if (n == 0) return;
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  d.setNumberOfSections(0, static_cast<uint16_t>(n));
  d.setLocationsPerSection(0, kAllSections, 1);
  if (!applscrState().screensReady) return;
  show(3012, false);
  show(3013, true);
  show(3304, false);
  show(3305, false);
}

void applscrClientNozzleSpacing() {
  if (!clientHas(0x8)) return;
  const uint32_t g = pulsaraServerObj().getBoomGeometry();
  if (g != 0) dunmereClientObj().setNozzleSpacing(applscrNozzleSpacingOf(g));
  if (!applscrState().screensReady) return;
  show(3302, false);
  show(3303, true);
}

void applscrFactoryReset() {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  d.setNozzleSpacing(50);
  d.setPressureSensorMax(10000);
  d.setMinDutyCycle(300);
  d.setControlHoldDelay(1000);
  datastoreSetUint16(84, 0);
  commandChangeNumericValue(21039, datastoreGetUint16(84));
  datastoreSetUint16(45, 0);
  commandChangeNumericValue(21038, datastoreGetUint16(45));
  datastoreSetUint16(126, 0);
  commandChangeNumericValue(21037, datastoreGetUint16(126));
  for (uint32_t p = 0; p < 5; ++p) {
    datastoreSetFromInt(applscrGainPresetItem(p, 0), 4);
    datastoreSetFromInt(applscrGainPresetItem(p, 1), 12);
    datastoreSetFromInt(applscrGainPresetItem(p, 2), 2);
  }
  applscrRequestOperationMode(1);
  d.setNumberOfSections(0, 5);
  d.setLocationsPerSection(0, kAllSections, 3);
  datastoreSetBool(27, 0);
  datastoreSetBool(37, 0);
  datastoreSetBool(40, 1);
  const std::string nozzle = applscrDefaultNozzle();
  PersistentString& favourites = applscrFavoriteNozzles();
  for (uint32_t i = 0; i < kFavouriteSlots; ++i) favourites.setString(nozzle, i);
  // Favourite 0 becomes the active nozzle before the slots are drawn, so that only its slot shows
  // as selected; the full class range, the droplet keys and the class bar come with the nozzle,
  // also when slot 0 held the active nozzle already.
  applscrState().selectedFavoriteIndex = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(kFavouriteSlots); ++i) updateFavoriteSlot(i, false);
  showNozzleSeriesList(kDefaultSeriesList);
  applscrSelectedNozzle().setString(favourites.getString(0), 0);
  updateActiveNozzle();
  applscrNewActiveNozzle();
}

void applscrResetDriverParameters() {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  d.setPWMFrequency(20000);
  d.setOnPulseDuration(38);
  d.setHoldCurrentFreq(10);
  d.setHoldCurrentDutyCycle(5);
  d.setPhaseOffset(128);
  d.setJumpPoint(350);
  d.setMaxDutyCycle(850);
  d.setPWMOffTime(20);
  d.setLowVoltageLimit(11000);
  d.setHighVoltageLimit(15000);
  d.setLowCurrentLimit(400);
  d.setHighCurrentLimit(1200);
  datastoreSetUint16(30, 6000);
  datastoreSetUint16(31, 10);
  d.setOrientation(1);
  datastoreSetBool(44, 0);
  datastoreSetBool(56, 0);
  commandChangeNumericValue(21064, static_cast<uint32_t>(dsvctrlGetValue(17)));
  commandChangeNumericValue(21065, datastoreGetUint16(31));
  commandChangeNumericValue(21391, datastoreGetBool(44));
  commandChangeNumericValue(21392, datastoreGetBool(56));
}

void applscrMuteFlowEvent(bool mute) {
  if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny()) server->setFlowEventMute(mute);
  // Muted only while the upload runs: once it reports complete, the flows and the nozzle states
  // follow the controller again.
  applscrState().flowMuteSet = mute;
}

uint32_t applscrGainPresetItem(uint32_t preset, uint32_t gain) {
  if (preset > 4 || gain > 2) return 59;
  return 59 + gain * 5 + preset;
}

uint32_t applscrCountBoomInterfaces() {
  using namespace Dunmere;
  return countKinds(true, {NetworkDeviceBoomInterface1, NetworkDeviceBoomInterface2}) +
         countKinds(false, {NetworkDeviceBoomInterface1, NetworkDeviceBoomInterface2});
}

bool applscrNetworkHasHarness(uint32_t network) {
  return countKinds(network == 0, {Dunmere::NetworkDeviceNozzleHarness}) != 0;
}

bool applscrNetworksHaveIom() {
  return countKinds(true, {Dunmere::NetworkDeviceInputOutput}) + countKinds(false, {Dunmere::NetworkDeviceInputOutput}) != 0;
}
