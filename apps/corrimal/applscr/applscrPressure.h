// The run screen's arithmetic between the controller's pressures and duty cycles and what the
// operator sees and steps: the tip pressure of the target, the target steps, the damped and held
// nozzle pressure with its droplet class, the class bar's lengths and the duty profile's range.
#pragma once

#include <cstdint>
#include <utility>

#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"

// The active nozzle's record: the one named by the persistent selection, or the default nozzle
// (logged) when the catalogue does not know that name.
const Pulsara::TNozzleData& applscrActiveNozzleData();

// Steps the controller's target pressure by 100 mbar (request 1111): down not below 500 mbar, up
// not beyond the lower of the pressure-sensor maximum and the nozzle's upper limit.
void applscrStepTargetPressure(bool up);
// The highest gauge target an upward step may reach, in mbar.
uint32_t applscrUpperPressureBound();
// The damped tip pressure (bar in, mbar out), held while a section change settles.
uint32_t applscrFilterTipPressure(float tipBar);
bool applscrInHoldWindow();
// Length in pixels (0..140) of a pressure in bar on the droplet-class bar.
uint32_t applscrPressureBarLength(float bar);
// Steps the target duty cycle by 1 % or sets it to 100 % (request 1119, in 0.1 %).
void applscrStepTargetDutyCycle(bool up, bool toMaximum);
// The duty-cycle range (0.1 %) of the run screen's value profile for a minimum duty of the controller.
std::pair<double, double> applscrDutyProfileRangeOf(int32_t minDutyPermille);
