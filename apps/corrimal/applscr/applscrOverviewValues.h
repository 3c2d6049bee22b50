// The System Overview's values for the selected module and nozzle (number, name, driver, label,
// diagnostic values), the boom's module and terminator counts with Home's rows of them, and the
// gain-preset menu entry.
#pragma once

#include <cstdint>
#include <string>

#include "base/src/values/bitArray.h"

void applscrNozzleLabel();
void applscrNozzleDiagValues();
// "(D<module>N<nozzle>)", with the driver's letter before the parenthesis when it has one.
std::string applscrNozzleLabelText(uint16_t moduleId, uint32_t nozzle, uint8_t letter);
// Whether the working-set menu offers the gain-preset entry (and the box 3316 is hidden).
bool applscrGainMenuOffered();
// The boom's drivers as the controller last heard from them: 21041 the driver modules that answer,
// 21047 those it knows of, 21045 the solenoid drivers that work (on a module that answers,
// without a solenoid alarm).
void applscrShowDriverCounts();
// The nozzle locations (bit location - 1) whose driver works; every other bit set, so that a
// location the controller has not described yet is not taken for a silent one.
BitArray applscrWorkingLocations();
// Home's rows of the boom interface modules (row 0), the start terminators (1) and the end
// terminators (2): whether the boom the controller last reported has what the terminal's
// configuration names.
enum : uint16_t { kBoomRowInterfaces = 0, kBoomRowStartTerminators = 1, kBoomRowEndTerminators = 2 };
bool applscrBoomRowOk(uint16_t row);
// Ticks or crosses that row (3473 + row ticked, 3483 + row crossed) by applscrBoomRowOk.
void applscrShowBoomRow(uint16_t row);
