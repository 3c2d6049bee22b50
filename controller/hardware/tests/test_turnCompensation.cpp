// Tests of the turn compensation: location centre, delta speed, factors, speeds and its record.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "controller/base/src/datalog/dataLogging.h"
#include "controller/hardware/src/turn/turnCompensation.h"
#include "controller/hardware/tests/recordCapture.h"

using Ardmoor::TurnCompensation;

TEST_SUITE("ctrl") {
  TEST_CASE("the location centre lies in the middle of the numbered locations") {
    TurnCompensation turn;
    const std::pair<uint16_t, float> cases[] = {{24, 12.5f}, {1, 1.0f}, {0, 0.5f}, {65535, 32768.0f}};
    for (const auto& c : cases) {
      turn.setNumberOfLocations(c.first);
      CHECK(turn.getLocationCentre() == c.second);
    }
  }

  TEST_CASE("a turn speeds up the outer locations and slows the inner ones") {
    TurnCompensation turn;
    turn.setNozzleSpacing(50);
    turn.setNumberOfLocations(24);
    turn.setVehicleSpeed(2000, false);
    turn.setAngularRate(10.0f);
    CHECK(turn.getDeltaLocationSpeed() == doctest::Approx(87.26639f).epsilon(1e-7));

    // Inactive: uncompensated everywhere.
    for (uint16_t location : {0, 1, 24}) {
      CHECK(turn.getFactor(location) == 1.0f);
      CHECK(turn.getLocationSpeed(location) == 2.0f);
      CHECK(turn.getLocationValue(location, true) == doctest::Approx(500.0f * 2000.0f / 1000000.0f));
    }

    turn.setActive(true);
    CHECK(turn.getFactor(24) == doctest::Approx(1.501782f).epsilon(1e-6));
    CHECK(turn.getFactor(1) == doctest::Approx(0.498218f).epsilon(1e-5));
    CHECK(turn.getLocationSpeed(24) == doctest::Approx(3.003563f).epsilon(1e-6));
    CHECK(turn.getFactor(0) == 1.0f);
    CHECK(turn.getLocationSpeed(0) == 2.0f);
    CHECK(turn.getLocationValue(24, true) == doctest::Approx(500.0f * 3003.563f / 1000000.0f).epsilon(1e-5));
    CHECK(turn.getLocationValue(24, false) == doctest::Approx(1.0f));

    // The speed threshold is strict: 833 mm/s is not compensated, 834 is.
    turn.setVehicleSpeed(833, false);
    CHECK(turn.getFactor(24) == 1.0f);
    turn.setVehicleSpeed(834, false);
    CHECK(turn.getFactor(24) > 1.0f);

    // Reversing counts as standing still.
    turn.setVehicleSpeed(2000, true);
    turn.setAngularRate(0.0f);
    CHECK(turn.getFactor(24) == 1.0f);
    CHECK(turn.getLocationSpeed(24) == 0.0f);
  }

  TEST_CASE("the turn-compensation record starts each period of enabled logging with its header") {
    RecordCapture capture;
    TurnCompensation turn(&capture);
    turn.setNozzleSpacing(50);
    turn.setNumberOfLocations(24);
    turn.setVehicleSpeed(1500, false);
    turn.setAngularRate(-5.0f);  // stream off: nothing
    CHECK(capture.lines().empty());

    capture.enableStream(Ardmoor::kTurnCompensationStream, true);
    turn.setAngularRate(-5.0f);
    turn.setAngularRate(-5.0f);
    const std::string header = "02, angular rate, vehicle speed, delta location speed, location spacing, location center\r\n";
    const std::string data = "02, -5.000, 1500,-43.633, 500, 12.5\r\n";
    CHECK(capture.lines() == std::vector<std::string>{header, data, data});

    capture.enableStream(Ardmoor::kTurnCompensationStream, false);
    turn.setAngularRate(-5.0f);
    capture.enableStream(Ardmoor::kTurnCompensationStream, true);
    turn.setAngularRate(-5.0f);
    CHECK(capture.lines() == std::vector<std::string>{header, data, data, header, data});
  }
}

TEST_SUITE("ctrl") {
  TEST_CASE("without a log of its own the record reaches the controller's data logging") {
    TestFolder folder;
    StdoutCapture output(folder / "stdout.txt");
    DataLogging::instance().setNozzleVelocityCompensationLogDevice("stdout");
    {
      TurnCompensation turn;
      turn.setNozzleSpacing(50);
      turn.setNumberOfLocations(24);
      turn.setVehicleSpeed(1500, false);
      turn.setAngularRate(-5.0f);
    }
    const bool arrived = output.waitFor("02, -5.000, 1500,-43.633, 500, 12.5");
    DataLogging::instance().setNozzleVelocityCompensationLogDevice("none");
    const std::string text = output.finish();
    CHECK(arrived);
    CHECK(text.find("02, angular rate, vehicle speed") != std::string::npos);
  }
}
