// Numbered unit codes: constant code tables, text overrides and the fixed-point conversion.
#include "base/src/units/unitCodes.h"

#include "base/src/units/unitFactors.h"

#include <array>
#include <cmath>
#include <memory>
#include <new>

namespace {

using namespace unitFactor;

// Factors of each category, one per code of its contiguous run, in the category's base unit.
constexpr double massFactors[] = {gram, kilogram, tonne, grain, ounceAvdp, ounceTroy, pound, stone,
                                  shortTon, longTon, thousandPounds};
constexpr double distanceFactors[] = {millimetre, centimetre, metre, kilometre, inch, foot, yard, mile};
constexpr double areaFactors[] = {squareMillimetre, squareCentimetre, squareMetre, hectare, squareKilometre,
                                  squareInch, squareFoot, squareYard, acre, squareMile, thousandSquareFeet};
constexpr double speedFactors[] = {kilometre / hour, metre / second, millimetre / second, foot / second,
                                   mile / hour};
constexpr double volumeFactors[] = {millilitre, litre, litre, cubicMetre, cubicInch, cubicFoot,
                                    fluidOunceImp, pintImp, gallonImp, gallonImp, hectoGallonImp,
                                    fluidOunceUS, pintUS, gallonUS, gallonUS, hectoGallonUS, bushelUS};
constexpr double massPerAreaFactors[] = {
    kilogram / squareMetre, gram / squareMetre, kilogram / hectare, gram / hectare, tonne / hectare,
    pound / squareFoot, pound / acre, tonne / acre, shortTon / acre, longTon / acre, thousandPounds / acre};
constexpr double massFlowFactors[] = {
    kilogram / second, kilogram / hour, kilogram / minute, tonne / hour, pound / hour, pound / minute,
    shortTon / hour, longTon / hour, tonne / minute, shortTon / minute, longTon / minute,
    thousandPounds / minute};
constexpr double areaRateFactors[] = {squareMetre / second, squareMetre / minute, squareMetre / hour,
                                      hectare / hour, acre / hour, thousandSquareFeet / hour};
constexpr double timeFactors[] = {millisecond, second, minute, hour, day};
// Application rates in l/ha.
constexpr double applicationRateFactors[] = {
    (millilitre / squareMetre) * hectare, 1.0, cubicMetre, gallonImp / acre * hectare,
    gallonUS / acre * hectare, hectoGallonImp / acre * hectare, hectoGallonUS / acre * hectare,
    gallonUS / thousandSquareFeet * hectare, gallonImp / thousandSquareFeet * hectare};
// Densities in kg/l.
constexpr double densityFactors[] = {kilogram / litre, kilogram / cubicMetre, pound / cubicFoot,
                                     pound / pintImp, pound / gallonImp, pound / hectoGallonImp,
                                     pound / pintUS, pound / gallonUS, pound / hectoGallonUS};
constexpr double pressureFactors[] = {bar, psi};
// Volume flows in l/min; every per-hour unit is a sixtieth of its per-minute counterpart.
constexpr double volumeFlowFactors[] = {millilitre / 60.0, litre, litre / 60.0, cubicMetre,
                                        gallonImp, gallonImp / 60.0, hectoGallonImp,
                                        gallonUS, gallonUS / 60.0, hectoGallonUS};
constexpr double perVolumeFactors[] = {1.0 / litre, 1.0 / gallonImp, 1.0 / gallonUS};
constexpr double perDistanceFactors[] = {1.0 / metre, 1.0 / hundredMetres, 1.0 / foot, 1.0 / threeHundredFeet};
// Volume per mass in l/t.
constexpr double volumePerMassFactors[] = {millilitre / (tonne / 1000.0), 1.0, gallonImp / (longTon / 1000.0),
                                           gallonUS / (shortTon / 1000.0)};

struct CategoryRun {
  uint16_t firstCode;
  uint16_t count;
  const double* factors;
};

template <size_t N>
constexpr CategoryRun run(uint16_t first, const double (&factors)[N]) {
  return CategoryRun{first, static_cast<uint16_t>(N), factors};
}

constexpr CategoryRun categories[16] = {
    run(1, massFactors),          run(14, distanceFactors),       run(24, areaFactors),
    run(37, speedFactors),        run(44, volumeFactors),         run(63, massPerAreaFactors),
    run(76, massFlowFactors),     run(90, areaRateFactors),       run(98, timeFactors),
    run(105, applicationRateFactors), run(116, densityFactors),   run(127, pressureFactors),
    run(131, volumeFlowFactors),  run(143, perVolumeFactors),     run(148, perDistanceFactors),
    run(154, volumePerMassFactors),
};

// Built-in texts; null marks a gap.
const char* const builtinTexts[unitCodeCount] = {
    nullptr, "g", "kg", "t", "grain", "oz.(avdp.)", "oz.(troy)", "lb", "stone", "ton (short)",   // 0-9
    "ton (long)", "lb*1000", nullptr, nullptr, "mm", "cm", "m", "km", "in", "ft",                // 10-19
    "yd", "mile", nullptr, nullptr, "mm2", "cm2", "m2", "ha", "km2", "in2",                      // 20-29
    "ft2", "yd2", "ac", "mile2", "1000ft2", nullptr, nullptr, "kmh", "m/s", "mm/s",             // 30-39
    "ft/s", "mph", nullptr, nullptr, "ml", "l", "litre", "m3", "in3", "ft3",                     // 40-49
    "oz.fl.", "pint", "gal.", "gallon", "hec.gal.", "oz.fl.", "pint", "gal.", "gallon", "hec.gal.",  // 50-59
    "bushel", nullptr, nullptr, "kg/m2", "g/m2", "kg/ha", "g/ha", "t/ha", "lb/ft2", "lb/ac",    // 60-69
    "t/ac", "ton/ac", "ton/ac", "lb*1000/ac", nullptr, nullptr, "kg/s", "kg/h", "kg/min.", "t/h",  // 70-79
    "lb/h", "lb/min.", "ton/h", "ton/h", "t/min.", "t/min.", "t/min.", "lb*1000/min.", nullptr, nullptr,  // 80-89
    "m2/s", "m2/min.", "m2/hr", "ha/hr", "ac/hr", "1000ft2/hr", nullptr, nullptr, "ms", "s",   // 90-99
    "min", "hr", "day", nullptr, nullptr, "ml/m2", "l/ha", "m3/ha", "gallon/ac", "gallon/ac",   // 100-109
    "h.gal./ac", "h.gal./ac", "gal/1000ft2", "gal/1000ft2", nullptr, nullptr, "kg/l", "kg/m3", "lb/ft3",
    "lb/pint",                                                                                    // 110-119
    "lb/gal", "lb/h.gal.", "lb/pint", "lb/gal", "lb/h.gal.", nullptr, nullptr, "bar", "psi", nullptr,  // 120-129
    nullptr, "ml/hr", "lpm", "l/hr", "m3/min.", "gal/m", "gal/hr", "h.gal/m", "gal/m", "gal/hr",  // 130-139
    "h.gal/m", nullptr, nullptr, "1/l", "1/gal.", "1/gal.", nullptr, nullptr, "1/m", "1/100m",  // 140-149
    "1/ft", "1/300ft", nullptr, nullptr, "ml/t", "l/t", "gal/ton", "gal/ton", nullptr,           // 150-158
};

// Replacement texts set at run time; owned here and kept until the process ends.
std::array<std::unique_ptr<char[]>, unitCodeCount>& overrides() {
  static std::array<std::unique_ptr<char[]>, unitCodeCount> table;
  return table;
}

const double* factorOf(uint32_t code, uint32_t category) {
  return &categories[category].factors[code - categories[category].firstCode];
}

}  // namespace

uint32_t unitCategoryOfCode(uint32_t code) {
  for (uint32_t c = 0; c < 16; ++c) {
    if (code >= categories[c].firstCode && code < uint32_t(categories[c].firstCode) + categories[c].count) return c;
  }
  return unitNoCategory;
}

bool unitCodesSameCategory(const uint32_t* codes, uint16_t count) {
  if (codes == nullptr || count == 0) return false;
  const uint32_t category = unitCategoryOfCode(codes[0]);
  if (category == unitNoCategory) return false;
  for (uint16_t i = 1; i < count; ++i) {
    if (unitCategoryOfCode(codes[i]) != category) return false;
  }
  return true;
}

int32_t unitConvertValue(int32_t value, uint32_t fromCode, uint32_t fromScale, uint32_t toCode, uint32_t toScale) {
  const uint32_t category = unitCategoryOfCode(fromCode);
  if (category >= 16 || unitCategoryOfCode(toCode) != category) return 0;
  // A scale of 0 has no meaning (nothing divides by it); answer 0 rather than dividing by zero.
  if (fromScale == 0) return 0;
  double x = double(value) / double(fromScale);
  x = x * *factorOf(fromCode, category);
  x = x / *factorOf(toCode, category);
  x = x * double(toScale);
  x += (value >= 0) ? 0.5 : -0.5;
  if (x < -2147483648.0) return INT32_MIN;
  if (x > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(x);
}

const char* unitGetString(uint32_t code) {
  if (code >= unitCodeCount) return "";
  if (const char* text = overrides()[code].get()) return text;
  return builtinTexts[code] ? builtinTexts[code] : "";
}

bool unitSetString(uint32_t code, const char* text) {
  if (code >= unitCodeCount) return false;
  auto& slot = overrides()[code];
  slot.reset();
  if (text == nullptr) return true;
  const size_t length = std::char_traits<char>::length(text);
  std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
  if (!copy) return false;
  std::char_traits<char>::copy(copy.get(), text, length + 1);
  slot = std::move(copy);
  return true;
}

std::string unitCategoryName(int32_t category) {
  switch (category) {
    case Uc_null: return "Uc_null";
    case UcDistance: return "UcDistance";
    case UcArea: return "UcArea";
    case UcVolume: return "UcVolume";
    case UcMass: return "UcMass";
    case UcTime: return "UcTime";
    case UcPressure: return "UcPressure";
    case UcEnergy: return "UcEnergy";
    case UcPower: return "UcPower";
    case UcTemperature: return "UcTemperature";
    default: return std::to_string(category);
  }
}

std::string unitSystemName(int32_t system) {
  switch (system) {
    case St_null: return "St_null";
    case StMetric: return "StMetric";
    case StUS: return "StUS";
    case StImp: return "StImp";
    default: return std::to_string(system);
  }
}
