// Benchmark of a controller alarm through corrimal on the paced simulated bus (250 kbit/s) beside
// glenrick, sim-vt (480 x 480, 256 colours, keys of 64 x 64) and sim-dunmere: from the alarm
// report 1145 (voltage too high on module 7) leaving for corrimal to corrimal's Change Active
// Mask for alarm mask 2008 on the bus; median and p99 of 30 rounds, the same less the alarm
// slot's 1 s activation delay (the time corrimal itself adds), and apart the report to corrimal's
// first answer on the bus (the error count 21306 that its handling of the report sends). A relay
// between corrimal and sim-dunmere times the report, a bus monitor the command; the bench sends
// each report through sim-dunmere's input.
//   corrimal_alarm_bench; the Release build's figures are the ones to quote. As root, start it
//   through tests/unprivileged.sh.
// link: corrimalpool isoecu isobase base linuxbase rtkernel
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "bench/corrimalBenchMain.h"
#include "bench/corrimalRelay.h"

using corrimalbench::Clock;
using corrimalbench::ms;
using corrimalbench::percentile;
using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

constexpr uint16_t kAlarmMask = 2008;
constexpr double kActivationDelayMs = 1000.0;  // alarm slot 8's delay before it is shown
constexpr int kRounds = 30;

// Report 1145 for boom 0, kind 4, module 7: present and active, or gone.
const char* const kPresent = "send 1145 000400030700";
const char* const kGone = "send 1145 000400010700";

// Corrimal's Change Numeric Value of the object.
bool isNumberCommand(const simvtrig::TBusFrame& f, uint8_t corrimal, uint16_t object) {
  return f.pgn == 0xE700 && f.source == corrimal && f.destination == corrimale2e::kVtAddress && f.data.size() == 8 &&
         f.data[0] == 0xA8 && f.data[1] == (object & 0xFF) && f.data[2] == (object >> 8);
}

// Corrimal's Change Active Mask (function 0xAD: working-set object, then the mask) for the mask.
bool isMaskCommand(const simvtrig::TBusFrame& f, uint8_t corrimal, uint16_t mask) {
  return f.pgn == 0xE700 && f.source == corrimal && f.destination == corrimale2e::kVtAddress && f.data.size() == 8 &&
         f.data[0] == 0xAD && f.data[3] == (mask & 0xFF) && f.data[4] == (mask >> 8);
}

}  // namespace

TEST_CASE("controller alarm 1145 to the alarm-mask command on the bus") {
  TRoad road;
  road.startStacks();
  // Keys of 64 x 64: smaller ones raise the soft-key size alert at the start, which stays up
  // (it is only acknowledged by the operator) and which every later alarm first takes off.
  road.startVt({"--mask", "480", "--graphic", "256", "--softkey", "64x64", "--physical-keys", "6"});
  writeText(road.folder / "dunmere.script", "push\nstdin\n");
  road.dunmere.reset(new TProgram("sim-dunmere",
                                  {"--port", std::to_string(road.controllerPort), "--record", road.folder / "dunmere.record",
                                   "--script", road.folder / "dunmere.script", "--exit-after", "600000"},
                                  road.folder / "dunmere", road.folder / "dunmere.out", {}, true));
  REQUIRE(road.dunmere->waitOutput("sim-dunmere: port "));
  corrimalbench::TDunmereRelay relay(road.controllerPort);
  REQUIRE(relay.port() > 0);
  road.startCorrimal({"-l", std::to_string(relay.port())});
  REQUIRE(road.waitOut("ApplscrInit done()", 120000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 60000));
  const uint8_t corrimal = road.corrimalAddress();
  REQUIRE(corrimal != 0xFE);
  // The start settles: the screens' first values and the controller's first reports.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  std::vector<double> whole, own, handled;
  for (int round = 0; round < kRounds; ++round) {
    const size_t reports = relay.seen(1145, false).size();
    const size_t frames = road.bus.frames().size();
    REQUIRE(road.dunmere->send(kPresent));
    Clock::time_point command{}, count{};
    const bool shown = waitUntil(
        [&] {
          if (relay.seen(1145, false).size() <= reports) return false;
          const std::vector<simvtrig::TBusFrame> all = road.bus.frames();
          bool counted = false;
          for (size_t k = frames; k < all.size(); ++k) {
            if (!counted && isNumberCommand(all[k], corrimal, 21306)) {
              count = all[k].at;
              counted = true;
            }
            if (counted && isMaskCommand(all[k], corrimal, kAlarmMask)) {
              command = all[k].at;
              return true;
            }
          }
          return false;
        },
        20000);
    REQUIRE(shown);
    const Clock::time_point report = relay.seen(1145, false)[reports];
    const double elapsed = ms(command - report);
    whole.push_back(elapsed);
    own.push_back(elapsed - kActivationDelayMs);
    handled.push_back(ms(count - report));
    REQUIRE(road.dunmere->send(kGone));
    REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 20000));
    // Out of step with corrimal's timers: the next report falls elsewhere in their periods.
    std::this_thread::sleep_for(std::chrono::milliseconds(400 + 37 * (round % 7)));
  }
  std::printf("controller alarm 1145 to the alarm-mask command on the bus: median %.1f ms, p99 %.1f ms (%d rounds)\n",
              percentile(whole, 0.5), percentile(whole, 0.99), kRounds);
  std::printf("  less the slot's %.0f ms activation delay: median %.1f ms, p99 %.1f ms, lowest %.1f ms\n",
              kActivationDelayMs, percentile(own, 0.5), percentile(own, 0.99), percentile(own, 0.0));
  std::printf("  of it, the report to corrimal's first command for it (21306): median %.1f ms, p99 %.1f ms\n",
              percentile(handled, 0.5), percentile(handled, 0.99));
}

int main(int argc, char** argv) { return corrimalbench::runAsUser(argc, argv); }
