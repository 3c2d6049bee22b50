// The nozzle output computation of one regulation step, as a function of its inputs.
#include <doctest/doctest.h>

#include "controller/hardware/src/turn/turnCompensation.h"
#include "controller/regulation/src/pulsaraRegulation.h"
#include "controller/service/src/service/nozzleOutputs.h"

using Ardmoor::TNozzleOutputInputs;
using Ardmoor::TNozzleOutputs;

namespace {

BitArray openLocations(uint32_t count, uint32_t open) {
  BitArray states;
  if (open > 0) states.setRange(0, open, true);
  states.setSize(count);
  return states;
}

struct Step {
  Ardmoor::PulsaraRegulation regulation{nullptr};
  Ardmoor::TurnCompensation turn;
  TNozzleOutputInputs in;
  Step() {
    in.locationCount = 10;
    in.locationStates = openLocations(10, 10);
    in.minimumDuty = 353;  // 300 scaled by a maximum of 850
    turn.setNumberOfLocations(10);
    turn.setNozzleSpacing(50);
  }
  TNozzleOutputs run() { return Ardmoor::computeNozzleOutputs(in, regulation, turn); }
};

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("Operation modes give their profile - average and flow value") {
  struct Row {
    const char* what;
    uint32_t mode;
    uint32_t target;  // TargetDutyCycle
    uint32_t output;  // the regulation's output
    uint32_t open;
    uint32_t targetPressure, actualPressure;
    uint32_t pwm;      // of the single segment
    uint32_t average;
    bool fullOn;
    uint32_t minimum;  // after the adjustment
  };
  const std::vector<Row> rows = {
      {"off", 0, 500, 400, 10, 3000, 3000, 0, 0, false, 353},
      {"manual all open", 4, 500, 400, 10, 3000, 3000, 0, 0, false, 353},
      {"full on", 5, 500, 400, 10, 3000, 3000, 1000, 1000, true, 353},
      {"manual at 1000", 1, 1000, 400, 10, 3000, 3000, 1000, 1000, true, 353},
      {"manual duty", 1, 600, 0, 10, 3000, 3000, 600, 600, false, 353},
      {"regulated", 2, 500, 400, 10, 3000, 3000, 400, 400, false, 353},
      {"below the minimum", 2, 500, 200, 10, 3000, 3000, 353, 353, false, 353},
      {"all closed", 2, 500, 400, 0, 3000, 3000, 400, 0, false, 353},
      {"pressure above target", 2, 500, 400, 10, 3000, 3300, 400, 400, false, 363},
      {"no active target", 2, 500, 400, 10, 0, 5000, 400, 400, false, 353},
      {"unknown mode", 12, 500, 400, 10, 3000, 3000, 0, 0, false, 353},
  };
  for (const Row& row : rows) {
    CAPTURE(row.what);
    Step step;
    step.in.mode = row.mode;
    step.in.targetDutyCycle = row.target;
    step.in.regulationOutput = row.output;
    step.in.locationStates = openLocations(10, row.open);
    step.in.targetPressure = row.targetPressure;
    step.in.actualPressure = row.actualPressure;
    const TNozzleOutputs out = step.run();
    REQUIRE(out.pwm.getSegmentCount() == 1);
    CHECK(out.pwm.segments().front().getFirst() == 1);
    CHECK(out.pwm.getLastNozzle() == 10);
    CHECK(out.pwm.getFirstPwm() == row.pwm);
    CHECK(out.average == row.average);
    CHECK((out.pwm.getFullOn() != 0) == row.fullOn);
    CHECK(out.minimumDuty == row.minimum);
    CHECK(out.flowValue == doctest::Approx(1.0));
  }
}

TEST_CASE("Flow-rate profiles in manual mode and a standard rate of 0") {
  Step step;
  step.in.mode = 1;
  step.in.targetDutyCycle = 600;
  step.in.flowRateProfile = Pulsara::TFlowRateProfile(100, 10, true);
  step.in.flowRateProfile.setFlowRate(1, 5, 150);
  TNozzleOutputs out = step.run();
  REQUIRE(out.pwm.getSegmentCount() >= 2);
  CHECK(out.pwm.getPwm(1) > out.pwm.getPwm(10));  // 150 % of the standard rate on the left half
  CHECK(out.average >= 596);
  CHECK(out.average <= 604);  // the correction brings the average back to the duty

  // Without a standard rate there is no ratio: the segments take the duty, nothing divides by 0.
  step.in.flowRateProfile.setStdRate(0);
  out = step.run();
  CHECK(out.pwm.getPwm(1) == 600);
  CHECK(out.pwm.getPwm(10) == 600);
}

TEST_CASE("Background spray scales the drivers' profile and keeps the camera's locations full") {
  Step step;
  step.in.mode = 5;
  step.in.backgroundSpray = true;
  step.in.backgroundFactor = 0.5;
  step.in.spotSprayStates = openLocations(10, 5);
  const TNozzleOutputs out = step.run();
  REQUIRE(out.backgroundSpray);
  CHECK(out.pwm.getFirstPwm() == 1000);
  CHECK(out.background.getFirstPwm() == 500);
  CHECK(out.reported.getPwm(1) == 1000);
  CHECK(out.reported.getPwm(10) == 500);
  CHECK(out.average == 750);
}

TEST_CASE("Turn compensation tilts the segment ends") {
  Step step;
  step.in.mode = 2;
  step.in.regulationOutput = 500;
  step.in.stdTC = true;
  step.in.turnCompensationActive = true;
  step.turn.setActive(true);
  step.turn.setVehicleSpeed(3000, false);
  step.turn.setAngularRate(20.0f);
  const TNozzleOutputs out = step.run();
  const uint16_t left = out.pwm.getPwm(1), right = out.pwm.getPwm(10);
  CHECK(left != right);
  CHECK(std::abs(static_cast<int>(out.average) - 500) <= 4);
}

}  // TEST_SUITE
