// Unit codes, fixed-point conversion, dimensional units and the unit text table.
#include "base/src/units/unitCodes.h"
#include "base/src/units/unitConstants.h"
#include "base/src/units/unitStrings.h"

#include <doctest/doctest.h>

#include <cmath>
#include <cstring>

TEST_SUITE("base") {

TEST_CASE("unit codes: categories and same-category lists") {
  struct { uint32_t code; uint32_t category; } cases[] = {
      {0, 255}, {12, 255}, {13, 255}, {35, 255}, {158, 255}, {159, 255}, {1000, 255},
      {1, 0}, {11, 0}, {14, 1}, {34, 2}, {37, 3}, {60, 4}, {73, 5}, {87, 6}, {95, 7},
      {102, 8}, {113, 9}, {124, 10}, {128, 11}, {140, 12}, {145, 13}, {151, 14}, {154, 15}, {157, 15}};
  for (const auto& c : cases) {
    CAPTURE(c.code);
    CHECK(unitCategoryOfCode(c.code) == c.category);
  }
  const uint32_t speeds[] = {37, 41, 38, 39};
  const uint32_t mixed[] = {37, 14};
  const uint32_t none[] = {0};
  CHECK_FALSE(unitCodesSameCategory(speeds, 0));
  CHECK_FALSE(unitCodesSameCategory(none, 1));
  CHECK(unitCodesSameCategory(speeds, 4));
  CHECK_FALSE(unitCodesSameCategory(mixed, 2));
}

TEST_CASE("unit codes: fixed-point conversion table") {
  struct {
    int32_t value;
    uint32_t from, fromScale, to, toScale;
    int32_t expected;
  } cases[] = {
      {1234, 37, 100, 41, 10, 77},             // kmh -> mph
      {-1234, 37, 100, 41, 10, -77},           // rounding away from zero on the negative side
      {150, 127, 10, 128, 10, 2176},           // bar -> psi
      {0, 127, 10, 128, 10, 0},
      {15, 45, 10, 46, 100, 150},              // "l" and "litre" only rescale
      {15, 52, 10, 53, 100, 150},              // "gal." and "gallon" (imperial) only rescale
      {1000, 52, 1, 57, 1, 1201},              // imperial gallon is 1.2009... US gallons
      {1000, 57, 1, 52, 1, 833},               // and back
      {100, 106, 1, 109, 100, 1069},           // 100 l/ha in US gallon/ac at scale 100: 10.69
      {100, 106, 1, 108, 100, 890},            // imperial gallon/ac: 8.90
      {60000, 131, 1, 132, 1, 1},              // ml/hr -> lpm
      {600, 133, 1, 132, 1, 10},               // l/hr -> lpm
      {10, 135, 1, 136, 1, 600},               // imperial gal/m -> gal/hr
      {1000, 9, 1, 3, 1, 907},                 // short ton -> t
      {1000, 10, 1, 3, 1, 1016},               // long ton -> t
      {2000000000, 17, 1, 14, 1, INT32_MAX},   // km -> mm saturates
      {-2000000000, 17, 1, 14, 1, INT32_MIN},
      {100, 37, 1, 14, 1, 0},                  // different categories
      {100, 0, 1, 0, 1, 0},                    // no category
      {100, 37, 0, 41, 10, 0},                 // scale 0 does not divide by zero
      {100, 37, 10, 41, 0, 0},
  };
  for (const auto& c : cases) {
    CAPTURE(c.value);
    CAPTURE(c.from);
    CAPTURE(c.to);
    CHECK(unitConvertValue(c.value, c.from, c.fromScale, c.to, c.toScale) == c.expected);
  }
}

TEST_CASE("unit codes: texts and overrides") {
  CHECK(std::strcmp(unitGetString(52), "gal.") == 0);
  CHECK(std::strcmp(unitGetString(57), "gal.") == 0);
  CHECK(std::strcmp(unitGetString(12), "") == 0);
  CHECK(std::strcmp(unitGetString(500), "") == 0);
  CHECK(unitSetString(10, "ton"));
  CHECK(std::strcmp(unitGetString(10), "ton") == 0);
  CHECK(unitSetString(10, nullptr));
  CHECK(std::strcmp(unitGetString(10), "ton (long)") == 0);
  CHECK_FALSE(unitSetString(159, "x"));
  CHECK(unitCategoryName(9) == "9");
  CHECK(unitCategoryName(11) == "UcTemperature");
  CHECK(unitSystemName(4) == "4");
  CHECK(unitSystemName(StImp) == "StImp");
}

TEST_CASE("dimensional units: quotients dimension and conversion") {
  CHECK(unitKilometresPerHour.factor() == doctest::Approx(1000.0 / 3600.0));
  CHECK(unitMilesPerHour.factor() == doctest::Approx(0.44704));
  CHECK(unitLitresPerHectare.factor() == doctest::Approx(0.0001));
  CHECK(unitGallonsPerAcreUS.factor() == doctest::Approx(3.785411784 / 4046.8564224));
  CHECK(unitMetresPerSecondSquared.numerator().size() == 1);
  CHECK(unitMetresPerSecondSquared.denominator().size() == 2);
  CHECK(unitKilometresPerHourPerSecond == (unitKilometre / unitHour) / unitSecond);
  CHECK(unitKilometresPerHourPerSecond == unitKilometresPerHour / unitSecond);

  CHECK(unitGallonsPerAcreUS.convert(1.0, unitLitresPerHectare) == doctest::Approx(0.106907).epsilon(1e-5));
  CHECK(unitKilometresPerHourPerSecond.convert(1.0, unitMetre / unitSecond / unitSecond) == doctest::Approx(3.6));
  CHECK(unitKilogramsPerHectare.convert(1.0, unitLitresPerHectare) == 1.0);  // other dimension: unchanged
  CHECK(unitGallonImp.convert(1.0, unitGallonUS) == doctest::Approx(0.8326741846));

  CHECK(unitLitresPerHectare.sameDimension(unitGallonsPerAcreImp));
  CHECK_FALSE(unitLitresPerHectare.sameDimension(unitHectare / unitLitre));
  CHECK_FALSE(unitMetresPerSecondSquared.sameDimension(unitMetresPerSecond));

  CHECK(unitNull.isNull());
  CHECK((unitNull / unitNull).isNull());
  CHECK_FALSE(unitMetre.isNull());
  CHECK_FALSE((unitMetre / unitMetre).isNull());
  CHECK(unitTonne.isCategory(UcMass));
  CHECK(unitShortTon.isCategory(UcMass));
  CHECK(unitLongTon.isCategory(UcMass));
  CHECK_FALSE(unitKilogramsPerHectare.isCategory(UcMass));

  CHECK(unitLitresPerHectare.toString() == "factor: 0.0001, categories: StMetric:UcVolume / StMetric:UcArea ");
  // The 1000 square-feet area is exactly a thousand square feet.
  CHECK(unitThousandSquareFeet.factor() == doctest::Approx(unitSquareFoot.factor() * 1000.0).epsilon(1e-12));
}

TEST_CASE("unit text table: built on first lookup and keyed by unit") {
  CHECK(unitStringTableSize() == 0);
  const UnitStringInfo lpha = getUnitStringInfo(unitLitresPerHectare);
  CHECK(lpha.text == "l/ha");
  CHECK(lpha.valid);
  CHECK(unitStringTableSize() == 105);

  CHECK(getUnitStringInfo(unitTonne).text == "ton");
  CHECK(getUnitStringInfo(unitShortTon).text == "ton");
  CHECK(getUnitStringInfo(unitLongTon).text == "ton");
  CHECK(getUnitStringInfo(unitMicrovolt).text == "\xCE\xBCV");
  CHECK(getUnitStringInfo(unitPulse / unitGallonImp).text == "imp./gal");
  CHECK(getUnitStringInfo(unitLitre / unitThousandSquareFeet).text == "l/1K");
  CHECK(unitStringTableSize() == 105);

  const UnitStringInfo none = getUnitStringInfo(unitMetre / unitMetre);
  CHECK(none.text.empty());
  CHECK_FALSE(none.valid);
  CHECK(unitStringTableSize() == 106);
  CHECK((unitMetre / unitMetre).toString() == "factor: 1, categories: StMetric:UcDistance / StMetric:UcDistance ");

  unitRegisterString(unitMetre / unitMetre, "m/m", true);
  CHECK(getUnitStringInfo(unitMetre / unitMetre).text == "m/m");
  CHECK(unitStringTableSize() == 106);
}

}  // TEST_SUITE
