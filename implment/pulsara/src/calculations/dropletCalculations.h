// Pressure, flow and droplet-size calculations for a nozzle of the catalogue: classes and their
// pressure windows, tip and gauge pressure, and the rate and flow conversions.
//
// Pressures in bar, flows in l/min, single precision, unless stated otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"

namespace Pulsara {

// (lower, upper) pressure of class 1..8 (finer classes lie at higher pressures); (-1, -1) for
// any other class. A class without an upper boundary reaches up to the maximum pressure.
std::pair<float, float> dropletClassPressureRange(const TNozzleData& nozzle, int32_t dropletClass);
float dropletClassLowerPressure(const TNozzleData& nozzle, int32_t dropletClass);
float dropletClassUpperPressure(const TNozzleData& nozzle, int32_t dropletClass);
bool dropletClassIsValid(const TNozzleData& nozzle, int32_t dropletClass);
// (lowest, highest) valid class; (0, 0) when none is.
std::pair<int32_t, int32_t> dropletClassValidRange(const TNozzleData& nozzle);
int32_t dropletClassValidCount(const TNozzleData& nozzle);
// The class at the pressure (a pressure on a boundary belongs to the finer class); 0 outside
// the nozzle's pressure range or when no class covers it.
int32_t dropletClassAtPressure(const TNozzleData& nozzle, float pressure);
bool nozzlePressureInRange(const TNozzleData& nozzle, float pressure);
bool nozzleFlowInRange(const TNozzleData& nozzle, float flow);

// "XF", "VF", "F ", "M ", "C ", "VC", "XC", "UC"; "--" for 0 and any other class.
std::string dropletClassName(int32_t dropletClass);
std::string dropletClassLongName(int32_t dropletClass);
TRgb dropletClassColour(int32_t dropletClass);

// Pressure at the nozzle tip for a gauge pressure, and the gauge pressure for a wanted tip
// pressure (a bisection upwards; a search that does not converge in 100 steps says so on
// standard output and returns its last value). ratedFlow is the nozzle's flow at 2.7579 bar.
float getECSTipPressure(float ratedFlow, float gaugePressure);
float getECSGaugePressure(float ratedFlow, float tipPressure);
// Method 0 (a cubic in the flow) or 1 (a line model); false and no change for another method.
bool setTipPressureMethod(uint32_t method);

// a x b x c x 60 / 10000: with a in m/s, c in m and b in l/ha, the flow in l/min.
float flowFromRate(float a, float b, float c);
// The reverse; 0 unless a > 0 and c > 0.
float rateFromFlow(float a, float flow, float c);
// (flow / refFlow)² x k x refPressure; 0 unless refFlow > 0 and count >= 1.
float pressureFromFlow(float flow, int32_t count, float k, float refFlow, float refPressure);

}  // namespace Pulsara
