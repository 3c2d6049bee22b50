// The operator's numeric inputs: what each variable's row sends to Ardmoor or writes, with the
// scalings and display units, and the refusal of values outside the input, the item or the field.
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"

using corrimaltest::controller;
using corrimaltest::request32;
using corrimaltest::TAppRig;

namespace {

TApplscrInputTarget limits(int64_t minimum, int64_t maximum) {
  TApplscrInputTarget t;
  t.hasLimits = true;
  t.minimum = minimum;
  t.maximum = maximum;
  return t;
}

void enter(uint16_t object, uint32_t value) {
  TApplscrResponse record;
  record.kind = kApplscrNumericValue;
  record.objectId = object;
  record.value = value;
  changeNumericValueHandler(record);
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("each variable's row: its effect and scaling and the values it refuses") {
  REQUIRE(datastoreInitEx(2) == DS_OK);
  REQUIRE(processInitValueFormats());
  REQUIRE(dsvctrlSetUnitSystem(0));
  const TApplscrInputTarget none;
  struct Case {
    uint16_t variable;
    uint32_t value;
    TApplscrInputTarget input;
    const char* action;  // "" for a refused value
  };
  const Case cases[] = {
      {21056, 90, limits(70, 100), "request 1068 900"},
      {21056, 7, limits(70, 100), ""},  // below the input's minimum
      {21056, 7, none, ""},             // below item 133's range, whatever the VT took
      {21056, 100, none, "request 1068 1000"},
      {21032, 30, none, "request 1029 300"},
      {21032, 7, none, ""},  // item 124 takes 20..40 %
      {21033, 5, none, "request 1032 500"},
      {21050, 5, none, "request 1050 5000"},
      {21058, 120, none, "request 1074 12000"},
      {21062, 30, none, "request 1086 30"},
      {21067, 0, none, "request 1101 1"},  // the orientation goes as v + 1
      {21067, 2, none, "request 1101 3"},
      {21030, 59, none, "request 1017 59"},
      {21030, 65536, none, ""},  // would be 0 sections in 16 bits
      {21101, 4, none, "request 1020 section 0 4"},
      {21160, 3, none, "request 1020 section 59 3"},
      {21101, 256, none, ""},  // would be 0 nozzles in 8 bits
      {21020, 0, none, "item 27 1"},
      {21020, 3, none, "item 27 0"},
      {21021, 1, none, "item 37 1"},
      {21022, 1, none, "item 40 1, item 77 0"},
      {21022, 0, none, "item 40 0, item 77 1"},
      {21065, 50, none, "item 31 50"},
      {21065, 100, none, ""},  // item 31 takes 1..99
      {21370, 6, none, "item 74 6"},
      {21372, 6, none, "item 76 6"},
      {21393, 1, none, "item 78 1"},
      {21395, 1, none, "item 83 1"},
      {21395, 2, none, ""},  // a boolean item
      {21071, 4, none, "screen 1019 1 4"},
      {21072, 9, none, "screen 1019 2 9"},
      // Display values in metric: bar x 100 into mbar, cm, bar x 10 into mbar.
      {21031, 1000, none, "request 1026 10000"},
      {21036, 50, none, "request 1023 50"},
      {21064, 60, none, "item 30 6000"},
      {21064, 30, none, ""},  // 3000 mbar is below item 30's 4000
  };
  for (const Case& c : cases) {
    CAPTURE(c.variable);
    CAPTURE(c.value);
    const TApplscrInputDecision d = applscrDecideNumericInput(c.variable, c.value, c.input);
    CHECK(d.known);
    CHECK(d.accepted == (c.action[0] != '\0'));
    CHECK(d.action == c.action);
    if (!d.accepted) CHECK_FALSE(d.reason.empty());
  }
  CHECK_FALSE(applscrDecideNumericInput(21161, 1, none).known);
  CHECK_FALSE(applscrDecideNumericInput(21034, 1, none).known);
}

TEST_CASE("display values follow the unit system in force") {
  REQUIRE(datastoreInitEx(2) == DS_OK);
  REQUIRE(processInitValueFormats());
  const TApplscrInputTarget none;
  REQUIRE(dsvctrlSetUnitSystem(2));
  // 87.0 psi, 20 in, 145.04 psi as the sensor's maximum: psi to the same step as in the imperial
  // system.
  const TApplscrInputDecision alarm = applscrDecideNumericInput(21064, 870, none);
  CHECK(alarm.accepted);
  CHECK(alarm.action == "item 30 5998");
  CHECK(applscrDecideNumericInput(21036, 20, none).action == "request 1023 51");
  CHECK(applscrDecideNumericInput(21031, 14504, none).action == "request 1026 10000");
  REQUIRE(dsvctrlSetUnitSystem(0));
}

TEST_CASE("an accepted value goes to Ardmoor or the data store and a refused one shows the value in force again") {
  TAppRig rig;
  auto& ardmoor = controller();
  ardmoor.clear();

  enter(21056, 90);
  CHECK(ardmoor.waitFor(request32(1068, 900)));
  enter(21067, 2);
  CHECK(ardmoor.waitFor(request32(1101, 3)));
  enter(21030, 59);
  CHECK(ardmoor.waitFor("1017 003B00"));
  enter(21160, 3);
  CHECK(ardmoor.waitFor("1020 003B0003"));
  enter(21020, 0);
  CHECK(datastoreGetBool(27) == 1);

  // Refused: the VT shows the controller's last reply (item 133) or the item again, nothing is sent.
  datastoreSetUint16(133, 85);
  datastoreSetUint16(31, 40);
  rig.link().commands.clear();
  const size_t before = ardmoor.lines().size();
  enter(21056, 7);
  enter(21030, 65536);
  enter(21101, 256);
  enter(21065, 100);
  CHECK(rig.link().numbers(21056) == std::vector<uint32_t>{85});
  CHECK(rig.link().numbers(21065) == std::vector<uint32_t>{40});
  CHECK(rig.link().numbers(21030).size() == 1);
  CHECK(rig.link().numbers(21101).size() == 1);
  enter(21063, 5);  // a last request, after which nothing else may have come
  CHECK(ardmoor.waitFor(request32(1089, 5)));
  CHECK(ardmoor.lines().size() == before + 1);
}

}  // TEST_SUITE
