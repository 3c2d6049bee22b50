// The alarm masks' soft keys over the bus: the controller end (sim-dunmere, driven line by line)
// raises alarms, the operator presses the mask's key on sim-vt, and corrimal acknowledges, leads
// to its screen and sends the controller what the key asks for; a start terminator limits the
// work mode; on the run screen the nozzle's pressure alarms beep instead of covering it.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "apps/corrimal/tests/e2e/corrimalE2eAlarms.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"

using corrimale2e::alarmLine;
using corrimale2e::hexOf;
using corrimale2e::injectSoftKeyClick;
using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

// sim-dunmere that pushes its start-up state and then takes its commands from the test.
void startDrivenDunmere(TRoad& road, const std::vector<std::string>& first) {
  std::string script = "push\n";
  for (const std::string& line : first) script += line + "\n";
  script += "stdin\n";
  writeText(road.folder / "dunmere.script", script);
  road.dunmere.reset(new TProgram("sim-dunmere",
                                  {"--port", std::to_string(road.controllerPort), "--record", road.folder / "dunmere.record",
                                   "--script", road.folder / "dunmere.script", "--exit-after", "170000"},
                                  road.folder / "dunmere", road.folder / "dunmere.out", {}, true));
  REQUIRE(road.dunmere->waitOutput("sim-dunmere: port "));
}

bool vtLogHas(TRoad& road, const std::string& text, size_t from = 0) {
  const std::string log = road.vtLog();
  return log.size() > from && log.find(text, from) != std::string::npos;
}

// The road up to Home with sim-vt of six keys of 64 x 64 on a 480 mask.
void startRoad(TRoad& road, const std::vector<std::string>& first) {
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256", "--softkey", "64x64", "--physical-keys", "6"});
  startDrivenDunmere(road, first);
  road.startCorrimal();
  REQUIRE(road.waitOut("ApplscrInit done()", 90000));
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("the alarm masks' keys acknowledge their alarm, lead to their screen and reset the service mode") {
  TRoad road;
  // The controller reports its debug channel on: the service-mode alarm stands once the start is over.
  startRoad(road, {"send 1176 01"});
  INFO(road.out());
  TProgram& dunmere = *road.dunmere;

  // Extended Service Mode, 2017 with 3014: its key 5040 clears the alarm and switches the logs off.
  REQUIRE(waitUntil([&] { return road.shownMask() == 2017; }, 30000));
  CHECK(road.waitVtValue(21001, 3014));
  REQUIRE(road.vtDo("softkey 5040 click"));
  CHECK(road.waitRequest("1177"));
  CHECK(road.waitRequest("1190 00"));
  CHECK(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 20000));

  // Alarms whose mask carries 5028: the key acknowledges and opens the System Overview on the
  // error (its navigation keys, not the overview's: a next-error key once the list holds two);
  // Home again from there. The error list keeps the first record, so the second alarm makes two.
  struct TRow {
    uint16_t kind;
    uint16_t element;
    uint16_t mask;
    int64_t code;
    int64_t nextErrorKey;
  };
  for (const TRow& row : {TRow{4, 7, 2008, 3005, 5037}, TRow{5, 2, 2009, 3006, 5036}}) {
    CAPTURE(row.kind);
    REQUIRE(dunmere.send(alarmLine(row.kind, true, row.element)));
    REQUIRE(waitUntil([&] { return road.shownMask() == row.mask; }, 20000));
    CHECK(road.waitVtValue(21001, row.code));
    REQUIRE(road.vtDo("softkey 5028 click"));
    CHECK(waitUntil([&] { return road.shownMask() == 1005; }, 20000));
    CHECK(road.waitVtValue(27107, 5028));
    CHECK(road.waitVtValue(27105, row.nextErrorKey));
    // Acknowledged: the alarm, still present, does not come back over the screen.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    CHECK(road.shownMask() == 1005);
    REQUIRE(road.vtDo("softkey 5007 click"));
    CHECK(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 20000));
    REQUIRE(dunmere.send(alarmLine(row.kind, false, row.element)));
  }
}

TEST_CASE("a missing start terminator limits the work mode: that alarm covers the terminator's, which shows once it is acknowledged") {
  TRoad road;
  startRoad(road, {});
  INFO(road.out());
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 30000));
  const size_t before = road.requests().size();
  REQUIRE(road.dunmere->send(alarmLine(1, true, 1)));
  // Slot 27 ("All Solenoids Open", class 4) outranks slot 5 (the terminator's 2005, class 5),
  // and the forced mode 5 is requested from the controller.
  REQUIRE(waitUntil([&] { return road.shownMask() == 2028; }, 20000));
  CHECK(road.waitVtValue(21001, 3029));
  CHECK(waitUntil([&] { return road.requests().find("1104 05", before) != std::string::npos; }, 20000));
  CHECK(road.out().find(" StartTerminator") != std::string::npos);
  // The mask's acknowledge key (5001, key code 0) takes the work-mode alarm off: the terminator's
  // alarm comes next with its code.
  REQUIRE(road.vtDo("softkey 5001 click"));
  REQUIRE(waitUntil([&] { return road.shownMask() == 2005; }, 20000));
  CHECK(road.waitVtValue(21001, 3002));
  // The terminator is back: its alarm ends and the data mask shows again. The error stays in the
  // list until the operator resets it, so the work mode stays limited.
  const size_t gone = road.requests().size();
  REQUIRE(road.dunmere->send(alarmLine(1, false, 1)));
  CHECK(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 20000));
  CHECK(waitUntil([&] { return road.requests().find("1104 05", gone) != std::string::npos; }, 20000));
  CHECK(road.requests().find("1104 03", gone) == std::string::npos);
}

TEST_CASE("on the run screen the nozzle's pressure alarms beep instead of covering it, and a pressure alarm's 5009 leads there") {
  TRoad road;
  startRoad(road, {});
  INFO(road.out());
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 30000));
  TProgram& dunmere = *road.dunmere;
  // The controller's mode as it reports it, and all three sections spraying.
  const auto reportMode = [&](int mode) {
    const std::string shown = "EV_duGotOperationMode = " + std::to_string(mode) + "\n";
    return dunmere.send("send 1103 0" + std::to_string(mode)) && waitUntil([&] {
             const std::string out = road.out();
             const size_t last = out.rfind("EV_duGotOperationMode = ");
             return last != std::string::npos && out.compare(last, shown.size(), shown) == 0;
           }, 20000);
  };
  REQUIRE(reportMode(3));
  Dunmere::TSectionStatus sections;
  sections.boom = 0;
  sections.sectionCount = 3;
  sections.words = {0xFFFFFFC0u | 0x15u};
  REQUIRE(dunmere.send("send 1137 " + hexOf(sections.encode())));
  REQUIRE(road.waitOut(" SPRAYING FIRST TIME"));
  const auto pressureLine = [](uint32_t mbar) {
    Dunmere::TValue32 pressure;
    pressure.value = mbar;
    return "send 1116 " + hexOf(pressure.encode());
  };

  // Home's 5009 shows the run screen; the VT reports it as shown before the pressure moves.
  REQUIRE(road.vtDo("softkey 5009 click"));
  REQUIRE(waitUntil([&] { return road.shownMask() == 1015; }, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));

  // The boom pressure takes the nozzle (XR110-03, 1.0 to 4.0 bar, window the same) out of its
  // range, below every high-pressure limit (6 bar): regulating, below the droplet window (21);
  // manual, below the nozzle's lower (23) and above its upper pressure (24). Each slot, once its
  // delay is over, sounds one 440 Hz beep of 200/200 ms and shows no mask; 2.5 bar ends it.
  struct TRow {
    int mode;
    uint32_t mbar;
    int slot;
  };
  for (const TRow& row : {TRow{3, 800, 21}, TRow{1, 800, 23}, TRow{1, 5000, 24}}) {
    CAPTURE(row.slot);
    REQUIRE(reportMode(row.mode));
    const size_t from = road.vtLog().size();
    const size_t out = road.out().size();
    CHECK(waitUntil([&] { dunmere.send(pressureLine(row.mbar)); return vtLogHas(road, "frequency=440", from); }, 30000));
    const std::string log = road.vtLog().substr(from);
    const size_t beep = log.find("frequency=440");
    REQUIRE(beep != std::string::npos);
    const size_t begin = log.rfind('\n', beep) + 1;
    const std::string line = log.substr(begin, log.find('\n', beep) - begin);
    CHECK(line.find("Control Audio Signal activations=1 ") != std::string::npos);
    CHECK(line.find("on=200") != std::string::npos);
    CHECK(line.find("off=200") != std::string::npos);
    CHECK(road.out().find("Alarm Activate=" + std::to_string(row.slot), out) != std::string::npos);
    for (int i = 0; i < 10; ++i) {
      dunmere.send(pressureLine(row.mbar));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    CHECK(road.shownMask() == 1015);
    CHECK(road.vtLog().find("mask=20", from) == std::string::npos);
    const std::string ended = "EV_ALARM_DEACTIVATE = " + std::to_string(row.slot);
    CHECK(waitUntil([&] { dunmere.send(pressureLine(2500)); return road.out().find(ended, out) != std::string::npos; }, 20000));
  }

  // Back Home, regulating, then 20 bar: above the alarm limit (slot 20, 2020 with 3017); its 5009
  // acknowledges and shows the run screen. (Home's key on the run screen sits behind a pointer
  // that sim-vt does not press: the VT's activation is put on the bus.)
  REQUIRE(reportMode(3));
  REQUIRE(waitUntil([&] { return injectSoftKeyClick(road, 5007, 1015, 8) && road.shownMask() == corrimale2e::kHomeMask; },
                    20000));
  REQUIRE(waitUntil([&] { dunmere.send(pressureLine(20000)); return road.shownMask() == 2020; }, 30000));
  CHECK(road.waitVtValue(21001, 3017));
  const size_t key = road.vtLog().size();
  REQUIRE(road.vtDo("softkey 5009 click"));
  CHECK(waitUntil([&] { return vtLogHas(road, "Change Active Mask workingset=0 mask=1015", key); }, 20000));
}

}  // TEST_SUITE
