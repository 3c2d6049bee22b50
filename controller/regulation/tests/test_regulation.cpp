// Tests of the pressure and flow regulation, driven step by step with an injected clock: the
// interval and pressure-rise window, gains, each mode's law, the jump and hold rules, clamps,
// the "01," record, K learning and keep-flow targets.
#include <doctest/doctest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controller/hardware/tests/observerProbe.h"
#include "controller/hardware/tests/recordCapture.h"
#include "controller/regulation/src/pulsaraRegulation.h"
#include "platform/linux/base/src/files/storageDirs.h"

using Ardmoor::PulsaraRegulation;
using libbase::TParam;

namespace {

const std::string kCurve = "PulsaraReg_A_NozzleKCalibration";

void forgetCurve() {
  std::filesystem::create_directories(clStorageCfgDir());
  for (const char* suffix : {"", "_sampleCount", "_refFlowAndPressure"})
    std::filesystem::remove(clStorageCfgDir() + "/Persistent" + kCurve + suffix);
}

// A regulation as the process's first, with a clock the test moves.
struct Loop {
  double now = 0.0;
  RecordCapture log;
  ObserverProbe service;
  std::unique_ptr<PulsaraRegulation> regulation;

  explicit Loop(bool fresh = true) {
    if (fresh) forgetCurve();
    PulsaraRegulation::resetCurveNamesForTest();
    regulation = std::make_unique<PulsaraRegulation>(&service, &log, [this] { return now; });
  }
  PulsaraRegulation& operator*() { return *regulation; }
  PulsaraRegulation* operator->() { return regulation.get(); }

  // Opens the first count locations and ends the hold that the change started.
  void open(uint32_t count) {
    BitArray states;
    states.setSize(count);
    states.setRange(0, count, true);
    regulation->setSectionStates(states);
    regulation->executeCommand(PulsaraRegulation::kCmdEndHold);
  }
  uint32_t step(double seconds = 0.05) {
    now += seconds;
    regulation->executeCommand(PulsaraRegulation::kCmdUpdate);
    return regulation->getOutputDuty();
  }
};

bool waitUntilHoldEnds(PulsaraRegulation& regulation) {
  for (int i = 0; i < 500; ++i) {
    if (!regulation.getState().holdActive) return true;
    threadfunc::sleep(10);
  }
  return false;
}

bool finiteLine(const std::string& line) {
  return line.find("nan") == std::string::npos && line.find("inf") == std::string::npos;
}

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("the update interval is clamped and sets the window of the pressure rise") {
    struct Case {
      uint32_t asked, used;
      int spanned;  // intervals the rise spans: (I / 2 + 200) / I
    };
    const Case cases[] = {{30, 50, 4}, {50, 50, 4}, {100, 100, 2}, {700, 500, 0}};
    for (const Case& c : cases) {
      CAPTURE(c.asked);
      Loop loop;
      CHECK(loop->setUpdateInterval(c.asked) == c.used);
      CHECK(loop->getUpdateInterval() == c.used);
      loop.open(4);
      for (int i = 1; i <= 10; ++i) {
        loop->setActualPressure(1000 * i);
        loop.step();
      }
      CHECK(loop->getState().pressureRise == 1000 * c.spanned);
    }
  }

  TEST_CASE("PID gains scale to the law's units and Kt is 0 when Kp or Ki is 0") {
    struct Case {
      double p, i, d;
      double kp, ki, kd, kt;
    };
    const Case cases[] = {{4, 12, 2, 320, 960, 2, 1.0 / (320 * 0.72 / 960)},
                          {0, 12, 2, 0, 960, 2, 0},
                          {4, 0, 2, 320, 0, 2, 0},
                          {0, 0, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
      CAPTURE(c.p);
      CAPTURE(c.i);
      Loop loop;
      loop->setPidGains(c.p, c.i, c.d);
      const PulsaraRegulation::State state = loop->getState();
      CHECK(state.kp == c.kp);
      CHECK(state.ki == c.ki);
      CHECK(state.kd == c.kd);
      CHECK(state.kt == doctest::Approx(c.kt));
      // The PID modes run with these gains without ever producing a NaN.
      loop.open(10);
      loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(false), TParam<int32_t>(false));
      loop->setActualPressure(3500);
      loop->setRegulationMode(2);
      for (int k = 0; k < 20; ++k) CHECK(loop.step() <= 1000u);
      CHECK(std::isfinite(loop->getState().integral));
    }
  }

  TEST_CASE("each mode's law on its first step") {
    struct Case {
      int32_t mode;
      int32_t target, actual, flowTarget, measured;
      uint32_t duty;
    };
    // Coarse gain 100, fine gain 10, PID gains at their defaults (4, 12, 2, Kt 1); the first step
    // comes 1 s after the start, from duty 400 and a previous duty of 0. A law's first step has
    // no derivative and integrates over one update interval (50 ms), whenever it comes.
    const Case cases[] = {
        {1, 3000, 3500, 0, 0, 50},             // 0 - 100 x -0.5
        {1, 3000, 2500, 0, 0, 0},              // would be negative: clamped to the minimum duty
        {3, 0, 3000, 300000, 250000, 50},      // 0 + 100 x 0.5
        {2, 3000, 3500, 0, 0, 2},              // -(4 x -0.5 + 12 x -0.5 x 0.05)
        {4, 0, 3000, 300000, 250000, 2},       // 4 x 0.5 + 12 x 0.5 x 0.05
        {5, 3000, 3000, 100000, 0, 379},       // 10000 / (480.77 x sqrt 3000) x 1000
        {0, 3000, 3500, 100000, 0, 0},
    };
    for (const Case& c : cases) {
      CAPTURE(c.mode);
      CAPTURE(c.actual);
      Loop loop;
      loop->setCoarseFineGain(10.0, 100.0);
      loop->setRegulationMode(c.mode);
      loop->setPressureTargets(TParam<int32_t>(c.target), TParam<int32_t>(false), TParam<int32_t>(false));
      loop->setActualPressure(c.actual);
      loop->setMeasuredFlow(c.measured);
      loop.open(10);
      loop->setFlowTarget(c.flowTarget);
      CHECK(loop.step(1.0) == c.duty);
      CHECK(loop->popEvent() == (c.target != 0 ? PulsaraRegulation::kEventTargetChanged : PulsaraRegulation::kEventOutputReady));
    }
    // The second step of mode 1 uses the error's change over the time between the steps.
    Loop loop;
    loop->setCoarseFineGain(10.0, 100.0);
    loop->setRegulationMode(1);
    loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(false), TParam<int32_t>(false));
    loop->setActualPressure(3500);
    loop.open(10);
    CHECK(loop.step(1.0) == 50);
    loop->setActualPressure(3400);
    CHECK(loop.step(0.05) == 70);  // 50 - (100 x -0.4 + 10 x 0.1 / 0.05)
    // Steps less than a millisecond apart: the derivative is left out, not divided by ~0.
    loop->setCoarseFineGain(1000.0, 100.0);
    loop->setActualPressure(3300);
    CHECK(loop.step(0.0) == 100);  // 70 - 100 x -0.3
    CHECK(loop.step(0.0005) == 130);
  }

  TEST_CASE("after a headland turn the PID laws take up again from where they were") {
    // A sprayer whose pressure falls and whose flow rises with the duty (500 holds the targets),
    // the flow meter a step behind. A pass, a turn of 60 s, then the next pass: the pressure has
    // built up in the closed line and the meter has stopped, so the first error is large.
    enum class Turn { SectionsClosed, ModeOff, Hold };
    struct Case {
      int32_t mode;
      Turn turn;
    };
    const Case cases[] = {{2, Turn::SectionsClosed}, {2, Turn::ModeOff}, {2, Turn::Hold},
                          {4, Turn::SectionsClosed}, {4, Turn::ModeOff}, {4, Turn::Hold}};
    for (const Case& c : cases) {
      CAPTURE(c.mode);
      CAPTURE(static_cast<int>(c.turn));
      Loop loop;
      loop->setPidGains(4, 12, 2);
      loop->setRegulationMode(c.mode);
      loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(false), TParam<int32_t>(false));
      loop.open(10);
      loop->setFlowTarget(100000);
      uint32_t duty = loop->getOutputDuty();
      auto sprayerStep = [&] {
        loop->setActualPressure(3000 + (500 - static_cast<int32_t>(duty)) * 2);
        loop->setMeasuredFlow(static_cast<int32_t>(duty) * 200);
        duty = loop.step();
        return duty;
      };
      for (int i = 0; i < 200; ++i) sprayerStep();
      REQUIRE(duty >= 490);
      REQUIRE(duty <= 510);

      BitArray fewer;
      fewer.setSize(10);
      fewer.setRange(0, 5, true);
      if (c.turn == Turn::SectionsClosed) loop->setSectionStates(BitArray());
      if (c.turn == Turn::ModeOff) loop->setRegulationMode(0);
      if (c.turn == Turn::Hold) loop->setSectionStates(fewer);
      loop->setActualPressure(3600);
      loop->setMeasuredFlow(0);
      for (int i = 0; i < 60; ++i) loop.step(1.0);

      loop->setRegulationMode(c.mode);
      loop.open(10);
      std::vector<uint32_t> after{loop.step()};
      for (int i = 0; i < 40; ++i) after.push_back(sprayerStep());
      CAPTURE(after[0]);
      CAPTURE(after[1]);
      CAPTURE(after[2]);
      // One interval's worth of integral on the first step, not the whole turn's.
      for (size_t i = 0; i < 5; ++i) CHECK(after[i] < 1000u);
      CHECK(after.back() >= 450u);
      CHECK(after.back() <= 550u);
    }
  }

  TEST_CASE("the jump rule opens the nozzles fully when the pressure shoots past the target") {
    struct Case {
      int32_t jumpPoint, from, to;
      bool jump;
    };
    const Case cases[] = {{350, 3100, 3500, true}, {350, 3200, 3500, false}, {0, 3100, 3500, false},
                          {350, 2400, 2800, false}};  // rising fast but still below the target
    for (const Case& c : cases) {
      CAPTURE(c.jumpPoint);
      CAPTURE(c.from);
      Loop loop;
      loop->setRegulationMode(1);
      loop->setJumpPoint(c.jumpPoint);
      loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(false), TParam<int32_t>(false));
      loop.open(10);
      loop->setActualPressure(c.from);
      for (int i = 0; i < 5; ++i) loop.step();  // 200 ms of history at the old pressure
      loop->setActualPressure(c.to);
      const uint32_t duty = loop.step();
      CHECK(loop->getState().jumpActive == c.jump);
      if (c.jump) CHECK(duty == 1000);
      else CHECK(duty < 1000);
    }
  }

  TEST_CASE("a hold freezes the pressure and flow laws but not the open loop") {
    Loop loop;
    loop->setCoarseFineGain(0.0, 100.0);
    loop->setRegulationMode(1);
    loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(false), TParam<int32_t>(false));
    loop->setActualPressure(3500);
    loop.open(10);
    CHECK(loop.step() == 50);
    CHECK(loop.step() == 100);

    BitArray fewer;
    fewer.setSize(10);
    fewer.setRange(0, 5, true);
    loop->setSectionStates(fewer);  // a change of the location states starts a hold
    CHECK(loop->getState().holdActive);
    CHECK(loop.step() == 100);
    CHECK(loop.step() == 100);

    loop->setRegulationMode(5);  // open loop follows its flow target through the hold
    loop->setFlowTarget(50000);
    CHECK(loop.step() == 379);
    loop->setRegulationMode(1);
    loop->executeCommand(PulsaraRegulation::kCmdEndHold);
    CHECK(loop.step() == 429);

    loop->setRegulationMode(0);  // mode 0: output 0 and the hold again
    CHECK(loop.step() == 0);
    CHECK(loop->getState().holdActive);
    loop->setRegulationMode(1);
    CHECK(loop.step() == 429);  // the duty was kept
    loop->setSectionStates(BitArray());  // no open nozzle: output 0, per-nozzle flow 0
    CHECK(loop.step() == 0);
    CHECK(loop->getState().flowTargetPerNozzle == 0.0);
  }

  TEST_CASE("outputs stay in range and finite whatever the inputs") {
    struct Case {
      int32_t actual, flowTarget, measured, target;
      double gain;
    };
    const Case cases[] = {{-5000, 100000, 0, 3000, 1.0},
                          {2147483647, 2147483647, 2147483647, -2147483647 - 1, 1.0},
                          {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, 2147483647, 1.0},
                          {3000, 100000, 50000, 3000, 1e308},
                          {0, 0, 0, 0, 1.0}};
    for (const Case& c : cases) {
      for (int32_t mode = 1; mode <= 5; ++mode) {
        CAPTURE(c.actual);
        CAPTURE(c.gain);
        CAPTURE(mode);
        Loop loop;
        loop.log.enableStream(Ardmoor::kRegulationStream, true);
        loop.log.setDebugLog(true, {1, 2, 3});
        loop->setDutyCycleRange(200, 900);
        loop->setCoarseFineGain(c.gain, c.gain);
        loop->setPidGains(c.gain, c.gain, c.gain);
        loop->setRegulationMode(mode);
        loop->setKeepFlow(true);
        loop->setPressureTargets(TParam<int32_t>(c.target), TParam<int32_t>(false), TParam<int32_t>(false));
        loop->setActualPressure(c.actual);
        loop->setMeasuredFlow(c.measured);
        loop->setVehicleSpeed(-2147483647 - 1, true);
        loop.open(24);
        loop->setFlowTarget(c.flowTarget);
        loop->setAppliedDuty(1000);
        for (int i = 0; i < 5; ++i) {
          const uint32_t duty = loop.step(i == 2 ? 0.0 : 0.05);
          CHECK(duty >= 200u);
          CHECK(duty <= 1000u);
        }
        CHECK(loop->getDutyForFlow(1e12) <= 1000u);
        CHECK(loop->getDutyForFlow(-5.0) == 0u);
        CHECK(std::isfinite(loop->getState().duty));
        for (const std::string& line : loop.log.lines()) CHECK(finiteLine(line));
        for (const auto& record : loop.log.records()) CHECK(finiteLine(record.second));
      }
    }
  }

  TEST_CASE("the regulation record starts with its header and restarts its count after the log was off") {
    Loop loop;
    loop->setRegulationMode(5);
    loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(false), TParam<int32_t>(false));
    loop->setActualPressure(3000);
    loop.open(10);
    loop->setFlowTarget(100000);
    loop.step();  // both logs off: nothing
    CHECK(loop.log.lines().empty());

    loop.log.enableStream(Ardmoor::kRegulationStream, true);
    loop.log.setDebugLog(true, {1, 2, 3});
    loop.step();
    loop.step();
    const std::string header =
        "01,50ms/Count,Target Bar,Actual Bar,Jmp Delta Bar,Target l/min,Actual l/min,PWM %%,Hold Active,"
        "Jump Mode Active,Reg mode,act noz,K,PWM calc %%,Calc l/min,m/s,nNz|dc|F|P,UpdInt ms, k ixSel\r\n";
    const std::string first = "01,1,3.00,3.00,0.00,6.00,0.00,0.0,0,0,5,10,480.77,38.0,0.00,0.00,0,50,33\r\n";
    const std::vector<std::string> lines = loop.log.lines();
    REQUIRE(lines.size() == 3);
    CHECK(lines[0] == header);
    CHECK(lines[1] == first);
    CHECK(lines[2].compare(0, 5, "01,2,") == 0);
    const auto records = loop.log.records();
    REQUIRE(records.size() == 7);  // header, then per step the three record types
    CHECK(records[0] == std::make_pair(1, header.substr(3, header.size() - 5)));
    CHECK(records[1] == std::make_pair(1, first.substr(3, first.size() - 5)));
    CHECK(records[2] == std::make_pair(2, std::string("480.77,33,600.00,18.00,")));
    CHECK(records[3] == std::make_pair(3, std::string("18.00,")));

    loop.log.enableStream(Ardmoor::kRegulationStream, false);
    loop.log.setDebugLog(false, {});
    loop.step();  // off: the count goes back to 0
    loop.log.enableStream(Ardmoor::kRegulationStream, true);
    loop.step();
    const std::vector<std::string> again = loop.log.lines();
    REQUIRE(again.size() == 5);
    CHECK(again[3] == header);
    CHECK(again[4].compare(0, 5, "01,1,") == 0);
  }

  TEST_CASE("a steady system teaches the K curve and it survives a restart") {
    {
      Loop loop;
      loop->setRegulationMode(5);
      loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(false), TParam<int32_t>(false));
      loop->setActualPressure(3000);
      loop->setMeasuredFlow(100000);
      loop->setAppliedDuty(380);
      loop.open(10);
      loop->setFlowTarget(100000);
      for (int i = 0; i < 39; ++i) loop.step();
      CHECK(loop->getState().steadiness == 0);  // the histories are not full yet
      CHECK(loop->getState().k == 480.77);
      loop.step();
      const PulsaraRegulation::State state = loop->getState();
      CHECK(state.steadiness == 15);
      const double learnt = 10000.0 / (380 * 0.001 * std::sqrt(3000.0));
      CHECK(state.k == doctest::Approx(learnt));
      CHECK(state.kBin == 33);
      CHECK(loop->nozzleK().countAt(33) == 1.0);
      CHECK(loop->getCalculatedFlow() == static_cast<int32_t>(learnt * std::sqrt(3000.0) * 0.001 * 380 * 10));

      // A reference pressure of 0 gives no K0: refused, the learnt curve stays.
      CHECK_FALSE(loop->setNozzleData(13333, 0));
      CHECK(loop->getState().k == doctest::Approx(learnt));
    }
    Loop restarted(false);
    CHECK(restarted->getState().k == doctest::Approx(10000.0 / (380 * 0.001 * std::sqrt(3000.0))));
    CHECK(restarted->nozzleK().countAt(33) == 1.0);
  }

  TEST_CASE("with keep flow the open loop moves its pressure target to keep the duty in range") {
    struct Case {
      int32_t flowPerNozzle;
      int32_t target;
    };
    // Duty range 200..800 at 3000 mbar: (q / (480.77 x d / 1000))^2 for the duty limit d, held
    // to the nozzle pressure range 600..6000.
    const Case cases[] = {{20000, 3000}, {25000, 4224}, {30000, 6000}, {4000, 1730}};
    for (const Case& c : cases) {
      CAPTURE(c.flowPerNozzle);
      Loop loop;
      loop->setRegulationMode(5);
      loop->setKeepFlow(true);
      loop->setDutyCycleRange(200, 800);
      loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(600), TParam<int32_t>(6000));
      CHECK(loop->popEvent() == PulsaraRegulation::kEventTargetChanged);
      loop.open(10);
      loop->setFlowTarget(c.flowPerNozzle * 10);
      CHECK(loop->getTargetPressure() == c.target);
      CHECK(loop->popEvent() == (c.target != 3000 ? PulsaraRegulation::kEventTargetChanged : 0));
    }
  }
}

TEST_SUITE("ctrl") {
  TEST_CASE("the update thread steps at its interval and ends holds on its timer and stops when destroyed") {
    Loop loop;
    loop.log.enableStream(Ardmoor::kRegulationStream, true);
    loop->setRegulationMode(5);
    loop->setControlHoldDelay(100);
    loop->setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(false), TParam<int32_t>(false));
    BitArray states;
    states.setSize(4);
    states.setRange(0, 4, true);
    loop->setSectionStates(states);  // the hold timer ends this hold after 100 ms
    loop->setUpdateInterval(50);
    loop->startUpdateThread();
    REQUIRE(loop.service.waitForCount(6));
    REQUIRE(loop.log.waitForLines("01,", 4));
    CHECK(loop.log.lines()[0].compare(0, 14, "01,50ms/Count,") == 0);
    REQUIRE(waitUntilHoldEnds(*loop));
    loop.regulation.reset();
  }
}
