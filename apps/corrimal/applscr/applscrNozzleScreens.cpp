// The Nozzle Favourites and Nozzle Selection screens.
#include "apps/corrimal/applscr/applscrNozzleScreens.h"

#include <cstdio>
#include <string>

#include "apps/corrimal/applscr/applscrDropletKeys.h"
#include "apps/corrimal/applscr/applscrFavorites.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

constexpr uint16_t kHomeMask = 1002;
constexpr uint16_t kSelectionMask = 1019;
enum : uint32_t { kOpen = 0, kSeriesChosen = 1, kCapacityChosen = 2, kReset = 3 };

void editSlot(uint32_t slot) {
  applscrScreenCommand(kSelectionMask, kOpen, slot);
  commandChangeActiveMask(kSelectionMask);
}

// Swatch and name of the nozzle the screen shows.
void showChosen(const std::string& name, uint32_t row) {
  const std::vector<TNozzleListRow>& rows = currentNozzleList();
  commandChangeAttribute(14200, 5, static_cast<uint32_t>(getNozzleColourFill(name)));
  commandChangeStringValue(22356, row < rows.size() ? rows[row].displayText.c_str() : "");
}

// Opens the screen for a slot; the row of its nozzle in the list shown.
uint32_t openFor(uint32_t value) {
  TNozzleSelectionState& st = nozzleSelectionState();
  TApplscrState& s = applscrState();
  st.slot = value < 5 ? static_cast<int32_t>(value) : -1;
  const std::string name = getFavoriteNozzle(st.slot);
  const uint32_t series = nozzleSeriesListIndex(name);
  const bool reload = series != st.series || s.nozzleSelectionRefresh;
  if (reload) {
    s.nozzleSelectionRefresh = false;
    st.series = series;
    commandChangeNumericValue(21071, series);
    showNozzleSeriesList(series);
  }
  const uint32_t r = findNozzleInCurrentList(name);
  if (reload || r != st.row) {
    commandChangeNumericValue(21072, r);
    showChosen(name, r);
    applscrNewActiveNozzle();
  }
  // A nozzle without a list shows no row, and nothing is stored until a series is chosen.
  if (r == kNozzleNoRow) st.row = kNozzleNoRow;
  return r;
}

// The nozzle of row r is chosen: it goes into the slot being edited (or the active nozzle).
void store(uint32_t r, bool echoRow) {
  TNozzleSelectionState& st = nozzleSelectionState();
  const std::vector<TNozzleListRow>& rows = currentNozzleList();
  if (r >= rows.size()) {
    // An empty item after the list's last row (or no list at all): nothing is chosen.
    std::printf("Nozzle selection: row %u of list %u (%zu rows) names no nozzle\n", r, st.series, rows.size());
    std::fflush(stdout);
    commandChangeNumericValue(21072, st.row);
    return;
  }
  st.row = r;
  const std::string name = rows[r].name;
  TApplscrState& s = applscrState();
  if (st.slot < 0) {
    applscrSelectedNozzle().setString(name, 0);
    updateActiveNozzle();
  } else {
    applscrFavoriteNozzles().setString(name, static_cast<unsigned>(st.slot));
    updateFavoriteSlot(st.slot, false);
    if (st.slot == s.selectedFavoriteIndex) {
      applscrSelectedNozzle().setString(name, 0);
      updateActiveNozzle();
      applscrNewActiveNozzle();
    }
  }
  showChosen(name, r);
  if (echoRow) commandChangeNumericValue(21072, r);
}

}  // namespace

TNozzleSelectionState& nozzleSelectionState() { return applscrState().nozzleSelection; }

bool responseHandler_Data_Mask_1018(TApplscrResponse& r) {
  const int32_t selected = applscrState().selectedFavoriteIndex;
  if (r.kind == kApplscrButton) {
    if (r.objectId < 6010 || r.objectId > 6019) return false;
    if (r.activationCode != 1) return true;  // buttons act when pressed
    if (r.objectId <= 6014) editSlot(r.objectId - 6010u);
    else selectFavorite(r.objectId - 6015);
    return true;
  }
  if (r.kind == kApplscrMaskHook) return true;
  if (r.kind != kApplscrSoftKey) return false;  // values are the input handlers' business
  const uint16_t key = r.objectId;
  const bool own = key == 5007 || key == 5015 || key == 5013 || key == 5018 || (key >= 5101 && key <= 5105);
  if (!own) return false;
  if (r.activationCode != 0) return true;
  if (key == 5007) commandChangeActiveMask(kHomeMask);
  else if (key == 5015) commandShowPreviousMask();
  else if (key == 5013) selectFavorite(selected < 0 || selected >= 4 ? 0 : selected + 1);
  else if (key == 5018) selectFavorite(selected <= 0 ? 4 : selected - 1);
  else editSlot(key - 5101u);
  return true;
}

bool responseHandler_Data_Mask_1019(TApplscrResponse& r) {
  if (r.kind == kApplscrSoftKey) {
    if (r.objectId != 5007 && r.objectId != 5015) return false;
    if (r.activationCode != 0) return true;
    if (r.objectId == 5007) commandChangeActiveMask(kHomeMask);
    else commandShowPreviousMask();
    return true;
  }
  if (r.kind != kApplscrMaskHook) return false;
  if (r.phase != kApplscrPhaseCommand) return true;
  TNozzleSelectionState& st = nozzleSelectionState();
  const uint32_t command = r.argument1;
  const uint32_t v = r.argument2;
  uint32_t row = st.row;
  switch (command) {
    case kOpen: row = openFor(v); break;
    case kSeriesChosen:
      if (v >= kNozzleListCount) {
        // Not a series of the input list: nothing is shown or stored.
        std::printf("Nozzle selection: series position %u refused\n", v);
        std::fflush(stdout);
        commandChangeNumericValue(21071, st.series);
        return true;
      }
      if (v == st.series) return true;
      st.series = v;
      showNozzleSeriesList(v);
      row = 0;
      st.row = 255;
      break;
    case kCapacityChosen: row = v; break;
    case kReset:
      st.series = 23;
      st.row = 255;
      nozzleListForgetVt();
      break;
    default: return true;
  }
  if (row != st.row) store(row, command != kCapacityChosen);
  return true;
}
