// Numbered unit codes 0..158: their categories, display texts and fixed-point conversion.
#pragma once

#include <cstdint>
#include <string>

// Categories of the dimensional units (see unit.h).
enum UnitCategory : int32_t {
  Uc_null = 0,
  UcDistance = 1,
  UcArea = 2,
  UcVolume = 3,
  UcMass = 4,
  UcTime = 5,
  UcPressure = 6,
  UcEnergy = 7,
  UcPower = 8,
  UcVoltage = 9,
  UcCurrent = 10,
  UcTemperature = 11,
  UcPulses = 12,
  UcAngle = 13,
};

// Measuring systems of the dimensional units.
enum UnitSystem : int32_t {
  St_null = 0,
  StMetric = 1,
  StUS = 2,
  StImp = 3,
};

constexpr uint32_t unitCodeCount = 159;      // codes 0..158
constexpr uint32_t unitNoCategory = 255;     // category of a gap or an unknown code

// Code category of a unit code: 0..15, or 255 for gaps and codes above 158.
uint32_t unitCategoryOfCode(uint32_t code);

// True when the list is not empty and every code shares the (existing) category of the first.
bool unitCodesSameCategory(const uint32_t* codes, uint16_t count);

// Converts a fixed-point value (real value = value / scale) between two codes of one category,
// rounding half away from zero and saturating at the signed 32-bit range. Codes of different
// categories, or a scale of 0, give 0.
int32_t unitConvertValue(int32_t value, uint32_t fromCode, uint32_t fromScale, uint32_t toCode, uint32_t toScale);

// Display text of a code: the override when set, else the built-in text, else "". Never null.
const char* unitGetString(uint32_t code);

// Replaces the text of a code with a private copy, or removes the override for a null text.
bool unitSetString(uint32_t code, const char* text);

// Name texts of the dimensional enumerations; values without a name give their decimal number.
std::string unitCategoryName(int32_t category);
std::string unitSystemName(int32_t system);
