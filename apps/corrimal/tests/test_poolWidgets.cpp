// The run screen's nozzle-status display and the download question while their pool does not
// exist, and the controller's pressure model handed to the droplet calculations.
#include <doctest/doctest.h>

#include <vector>

#include "apps/corrimal/applscr/applscrFinalizePool.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrStartCompletion.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/values/bitArray.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"

TEST_SUITE("app") {

TEST_CASE("the nozzle-status display and the download question without their pool do nothing and say so") {
  corrimaltest::TAppRig rig;
  applscrDeletePoolObjects();
  REQUIRE(applscrNozzleStatusWidget() == nullptr);
  REQUIRE(applscrAcceptSwDownloadPopup() == nullptr);
  CHECK_FALSE(applscrNozzleStatusSectionSizes(std::vector<uint16_t>{12, 10, 10}));
  BitArray on(false);
  on.set(0, true);
  CHECK_FALSE(applscrNozzleStatusSectionBits(on));
  CHECK_FALSE(applscrShowSwDownloadQuestion("New Software Found", "Install?"));
  CHECK_FALSE(applscrShowSwDownloadQuestion(nullptr, nullptr));
  applscrNozzleStatusValueRange(0.0, 1000.0);
  applscrNozzleStatusTurnCompView(true);
  applscrNozzleStatusTurnCompView(false);
  CHECK(applscrNozzleStatusWidget() == nullptr);
}

TEST_CASE("the controller's pressure model selects the calculation and an unknown model keeps the one in force") {
  const float flow = 1.2f;
  const float gauge = 3.0f;
  REQUIRE(Pulsara::setTipPressureMethod(0));
  const float model0 = Pulsara::getECSTipPressure(flow, gauge);
  REQUIRE(Pulsara::setTipPressureMethod(1));
  const float model1 = Pulsara::getECSTipPressure(flow, gauge);
  REQUIRE(model0 != doctest::Approx(model1));

  struct {
    uint32_t model;
    float expected;
  } const cases[] = {{0, model0}, {1, model1}, {2, model1}, {0xFFFFFFFFu, model1}};
  REQUIRE(Pulsara::setTipPressureMethod(1));
  for (const auto& c : cases) {
    CAPTURE(c.model);
    applscrSelectEcsModel(c.model);
    CHECK(Pulsara::getECSTipPressure(flow, gauge) == doctest::Approx(c.expected));
  }
  applscrSelectEcsModel(0);
  CHECK(Pulsara::getECSTipPressure(flow, gauge) == doctest::Approx(model0));
}

}  // TEST_SUITE
