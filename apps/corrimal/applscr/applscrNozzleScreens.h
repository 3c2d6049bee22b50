// Nozzle Favourites (mask 1018) and Nozzle Selection (mask 1019): picking the active nozzle among
// the favourites, and storing a nozzle chosen by series and size into a favourite or the active
// nozzle.
#pragma once

#include <cstdint>

#include "apps/corrimal/applscr/applscrResponse.h"

// What the selection screen is editing and showing.
struct TNozzleSelectionState {
  int32_t slot = -1;     // favourite 0..4 being edited, -1 the active nozzle itself
  uint32_t series = 23;  // list index shown, 23 none
  uint32_t row = 255;    // position in the current list, 255 none
};
TNozzleSelectionState& nozzleSelectionState();

bool responseHandler_Data_Mask_1018(TApplscrResponse& r);
bool responseHandler_Data_Mask_1019(TApplscrResponse& r);
