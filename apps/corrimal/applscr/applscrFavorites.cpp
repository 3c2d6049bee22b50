// The favourite nozzles and the active nozzle.
#include "apps/corrimal/applscr/applscrFavorites.h"

#include "apps/corrimal/applscr/applscrDropletKeys.h"
#include "apps/corrimal/applscr/applscrDropletLimits.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {
constexpr int32_t kSlots = 5;
}

std::string getFavoriteNozzle(int32_t slot) {
  if (slot >= 0 && slot < kSlots) return applscrFavoriteNozzles().getString(static_cast<unsigned>(slot));
  return applscrSelectedNozzle().getString(0);
}

void updateFavoriteSlot(int32_t slot, bool selectionOnly) {
  if (slot < 0 || slot >= kSlots) return;
  const bool selected = slot == applscrState().selectedFavoriteIndex;
  const std::string name = applscrFavoriteNozzles().getString(static_cast<unsigned>(slot));
  const uint16_t s = static_cast<uint16_t>(slot);
  commandHideShowObject(static_cast<uint16_t>(3430 + s), selected ? 1 : 0);
  commandHideShowObject(static_cast<uint16_t>(3435 + s), selected ? 0 : 1);
  commandChangeNumericValue(static_cast<uint16_t>(27171 + s), getNozzlePicture(name, selected, false));
  if (selectionOnly) return;
  commandChangeStringValue(static_cast<uint16_t>(22361 + s), nozzleDisplayText(name).c_str());
  commandChangeAttribute(static_cast<uint16_t>(14030 + s), 5, static_cast<uint32_t>(getNozzleColourFill(name)));
}

void updateActiveNozzle() {
  const std::string name = applscrSelectedNozzle().getString(0);
  const Pulsara::TNozzleCatalogueEntry& entry = applscrActiveNozzleEntry();
  commandChangeNumericValue(27162, getNozzlePicture(name, false, datastoreGetBool(163) == 0));
  commandChangeStringValue(22260, nozzleDisplayText(name).c_str());
  commandChangeAttribute(14045, 5, static_cast<uint32_t>(getNozzleColourFill(name)));
  TNozzleTypeData record;
  applscrFillNozzleTypeData(record, entry);
  // The nozzle server exists once the multiplexer is up; without it only Ardmoor learns the nozzle.
  if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny()) server->setNozzleInfo(record);
  dunmereClientObj().setNozzlePressureRange(record.minPressure, record.maxPressure);
}

void applscrNewActiveNozzle() {
  datastoreSetUint16(35, 1);
  datastoreSetUint16(36, 8);
  updateDropletSizeSoftKeys(true);
  updateDropletClassBar();
}

void selectFavorite(int32_t slot) {
  if (slot < 0 || slot >= kSlots) return;
  TApplscrState& s = applscrState();
  if (slot != s.selectedFavoriteIndex) {
    const int32_t old = s.selectedFavoriteIndex;
    s.selectedFavoriteIndex = slot;
    updateFavoriteSlot(old, true);
    updateFavoriteSlot(slot, true);
    applscrSelectedNozzle().setString(applscrFavoriteNozzles().getString(static_cast<unsigned>(slot)), 0);
    updateActiveNozzle();
    applscrNewActiveNozzle();
  }
  if (datastoreGetBool(163) != 0) commandShowPreviousMask();
}
