// The unit text table: built on the first lookup from the constant units.
#include "base/src/units/unitStrings.h"

#include "base/src/debuglog/cdebug.h"
#include "base/src/units/unitConstants.h"

#include <map>

namespace {
std::map<Unit, UnitStringInfo>& table() {
  static std::map<Unit, UnitStringInfo> entries;
  return entries;
}

void add(const Unit& unit, const char* text) { unitRegisterString(unit, text, true); }
}  // namespace

void unitRegisterString(const Unit& unit, const std::string& text, bool valid) {
  table()[unit] = UnitStringInfo{text, valid};
}

size_t unitStringTableSize() { return table().size(); }

void unitBuildStringTable() {
  add(unitMillimetre, "mm");
  add(unitCentimetre, "cm");
  add(unitMetre, "m");
  add(unitHundredMetres, "100m");
  add(unitKilometre, "km");
  add(unitInch, "in");
  add(unitFoot, "ft");
  add(unitThreeHundredFeet, "300ft");
  add(unitYard, "yd");
  add(unitMile, "mile");
  add(unitSquareMillimetre, "mm2");
  add(unitSquareCentimetre, "cm2");
  add(unitSquareMetre, "m2");
  add(unitHectare, "ha");
  add(unitSquareKilometre, "km2");
  add(unitSquareInch, "in2");
  add(unitSquareFoot, "ft2");
  add(unitSquareYard, "yd2");
  add(unitAcre, "ac");
  add(unitSquareMile, "mile2");
  add(unitMillilitre, "ml");
  add(unitLitre, "l");
  add(unitCubicMetre, "m3");
  add(unitCubicInch, "in3");
  add(unitCubicFoot, "ft3");
  add(unitFluidOunceImp, "oz fl");
  add(unitPintImp, "pint");
  add(unitGallonImp, "gal");
  add(unitHectoGallonImp, "hecto gal");
  add(unitFluidOunceUS, "oz fl");
  add(unitPintUS, "pint");
  add(unitGallonUS, "gal");
  add(unitHectoGallonUS, "hecto gal");
  add(unitBushel, "bushels");
  add(unitGram, "g");
  add(unitKilogram, "kg");
  add(unitTonne, "ton");
  add(unitGrain, "grain");
  add(unitOunceAvdp, "oz AVDP");
  add(unitOunceTroy, "oz TROY");
  add(unitPound, "lb");
  add(unitStone, "stone");
  add(unitShortTon, "ton");
  add(unitLongTon, "ton");
  add(unitMillisecond, "ms");
  add(unitSecond, "s");
  add(unitMinute, "min");
  add(unitHour, "hours");
  add(unitDay, "day");
  add(unitPascal, "Pa");
  add(unitMillibar, "mbar");
  add(unitPsi, "psi");
  add(unitBar, "bar");
  add(unitAtmosphere, "atm");
  add(unitJoule, "J");
  add(unitKilojoule, "kJ");
  add(unitKilowattHour, "kWh");
  add(unitCalorie, "cal");
  add(unitWatt, "W");
  add(unitKilowatt, "kW");
  add(unitHorsepower, "hp");
  add(unitMicrovolt, "\xCE\xBCV");
  add(unitMillivolt, "mV");
  add(unitVolt, "V");
  add(unitMicroampere, "\xCE\xBC" "A");
  add(unitMilliampere, "mA");
  add(unitAmpere, "A");
  add(unitCelsius, "C");
  add(unitFahrenheit, "F");
  add(unitPulse, "Imp");
  add(unitDegree, "DEG");
  add(unitRadian, "RAD");

  add(unitKilometresPerHour, "kmh");
  add(unitMetresPerSecond, "m/s");
  add(unitMillimetresPerSecond, "mm/s");
  add(unitInchesPerSecond, "in/s");
  add(unitFeetPerSecond, "ft/s");
  add(unitMilesPerHour, "mph");
  add(unitMetresPerSecondSquared, "m/s2");
  add(unitKilometresPerHourPerSecond, "kmh/s");
  add(unitMilesPerHourPerSecond, "mph/s");
  add(unitLitresPerSquareMetre, "l/m2");
  add(unitLitresPerHectare, "l/ha");
  add(unitLitresPerAcre, "l/ac");
  add(unitLitre / unitThousandSquareFeet, "l/1K");
  add(unitGallonsPerAcreUS, "gal/ac");
  add(unitGallonsPerAcreImp, "gal/ac");
  add(unitGallonsPerThousandSquareFeetUS, "G/1K");
  add(unitGallonsPerThousandSquareFeetImp, "G/1K");
  add(unitLitresPerMinute, "l/min");
  add(unitGallonsPerMinuteUS, "gal/min");
  add(unitGallonImp / unitMinute, "gal/min");
  add(unitHectaresPerHour, "ha/h");
  add(unitAcresPerHour, "ac/h");
  add(unitKilogramsPerSquareMetre, "kg/m2");
  add(unitKilogramsPerHectare, "kg/ha");
  add(unitPoundsPerSquareFoot, "lb/ft2");
  add(unitPoundsPerAcre, "lb/ac");
  add(unitKilogramsPerLitre, "kg/l");
  add(unitPoundsPerGallonUS, "lb/gal");
  add(unitPulsesPerHundredMetres, "imp./100m");
  add(unitPulsesPerThreeHundredFeet, "imp./300ft");
  add(unitPulsesPerLitre, "imp./l");
  add(unitPulsesPerGallonUS, "imp./gal");
  add(unitPulse / unitGallonImp, "imp./gal");
}

UnitStringInfo getUnitStringInfo(const Unit& unit) {
  if (table().empty()) unitBuildStringTable();
  UnitStringInfo& entry = table()[unit];
  if (entry.text.empty())
    CDEBUG_STREAM(LEV_WARNING, "cUnitConvert", "No unit string for " << unit.toString());
  return entry;
}
