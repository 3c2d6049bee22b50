// The System Overview's values for the selected module and nozzle (number, name, driver, label,
// diagnostic values), the boom's module and terminator counts, and the gain-preset menu entry.
#pragma once

#include <cstdint>
#include <string>

void applscrNozzleLabel();
void applscrNozzleDiagValues();
// "(D<module>N<nozzle>)", with the driver's letter before the parenthesis when it has one.
std::string applscrNozzleLabelText(uint16_t moduleId, uint32_t nozzle, uint8_t letter);
// Whether the working-set menu offers the gain-preset entry (and the box 3316 is hidden).
bool applscrGainMenuOffered();
