// Benchmark of corrimal's start completion on the paced simulated bus (250 kbit/s) beside
// glenrick, sim-vt (480 x 480, 256 colours) and sim-dunmere: from the VT's End of Object Pool
// response (the pool is on the VT, event 88) to "ApplscrInit done()" (the VT is announced as
// ready right after, event 30): the VT commands corrimal sent in between, their bus time (one
// 8-byte frame each) and the ratio of the elapsed time to it (goal below 2). Three runs.
//   corrimal_start_bench; the Release build's figures are the ones to quote. As root, start it
//   through tests/unprivileged.sh.
// link: corrimalpool isoecu isobase base linuxbase rtkernel
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "bench/corrimalBenchMain.h"

using Clock = std::chrono::steady_clock;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {
constexpr double kFrameMs = 131.0 * 1000.0 / 250000.0;  // an 8-byte extended frame without stuff bits
}

TEST_CASE("start completion") {
  for (int run = 0; run < 3; ++run) {
    TRoad road;
    road.startStacks();
    road.startVt({"--mask", "480", "--graphic", "256"});
    road.startDunmere("push\nwait 1188 2\n");
    road.startCorrimal();
    REQUIRE(road.waitOut("End of applscrFinalizePool()", 120000));
    Clock::time_point done{};
    REQUIRE(waitUntil(
        [&] {
          if (road.out().find("ApplscrInit done()") == std::string::npos) return false;
          done = Clock::now();
          return true;
        },
        120000));
    const uint8_t corrimal = road.corrimalAddress();
    const std::vector<simvtrig::TBusFrame> all = road.bus.frames();
    Clock::time_point uploaded{};
    bool haveUpload = false;
    size_t commands = 0;
    for (const simvtrig::TBusFrame& f : all) {
      if (!haveUpload) {
        if (f.pgn == 0xE600 && f.source == corrimale2e::kVtAddress && !f.data.empty() && f.data[0] == 18) {
          uploaded = f.at;
          haveUpload = true;
        }
        continue;
      }
      if (f.at > done) break;
      if (f.pgn == 0xE700 && f.source == corrimal && !f.data.empty() && f.data[0] != 0xFF) ++commands;
    }
    REQUIRE(haveUpload);
    const double elapsed = std::chrono::duration<double, std::milli>(done - uploaded).count();
    const double bus = static_cast<double>(commands) * kFrameMs;
    std::printf("run %d: %zu VT commands, %.0f ms from End of Object Pool to \"ApplscrInit done()\", bus time %.1f ms, "
                "ratio %.1f (goal below 2)\n",
                run + 1, commands, elapsed, bus, bus > 0 ? elapsed / bus : 0.0);
  }
}

int main(int argc, char** argv) { return corrimalbench::runAsUser(argc, argv); }
