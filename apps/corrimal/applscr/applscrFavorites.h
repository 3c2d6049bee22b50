// The five favourite nozzles and the active nozzle: their slots on Nozzle Favourites, the active
// nozzle on the run screen and its announcement to the nozzle server and Ardmoor.
#pragma once

#include <cstdint>
#include <string>

// Line `slot` of the favourites for 0..4; the active nozzle for any other slot.
std::string getFavoriteNozzle(int32_t slot);
// Refreshes slot 0..4 (look and picture; with selectionOnly clear also text and colour).
void updateFavoriteSlot(int32_t slot, bool selectionOnly);
// Shows the active nozzle on the run screen and announces it (nozzle server, request 1184).
void updateActiveNozzle();
// Makes favourite `slot` the active nozzle; a negative slot does nothing.
void selectFavorite(int32_t slot);
// What a new active nozzle brings along: the full class range, the soft keys and the class bar.
void applscrNewActiveNozzle();
