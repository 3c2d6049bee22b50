// The System Overview's state and the calls it makes into the nozzle labels and values.
#pragma once

#include <cstdint>

// The page shown: 0 the overview, else the module's number.
uint16_t applscrOverviewPage();

// The selected driver's nozzle label and the module's and driver's diagnostic values; nothing
// until the nozzle labels are built.
void applscrNozzleLabel();
void applscrNozzleDiagValues();
