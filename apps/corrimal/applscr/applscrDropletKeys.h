// The run screen's droplet-size soft keys (one per class of the active nozzle, allowed or not)
// and the droplet-class bar with its pressure scale.
#pragma once

#include <cstdint>

// Bit i set while soft key 5080 + i shows a class of the nozzle (the run screen acts only then).
uint32_t& dropletSoftKeyEnableBits();
// Refreshes the five keys, their class pictures and the class fills; with `reset` every valid
// class shows as allowed, and the window is computed again and item 41 cleared.
void updateDropletSizeSoftKeys(bool reset);
// Writes the bar's full scale (item 116) and refreshes the bands and the scale of the unit system.
void updateDropletClassBar();
// The full scale in 0.1 bar for the nozzle's maximum pressure and unit system.
uint16_t applscrDropletBarFullScale(float maxPressure, bool metric);
