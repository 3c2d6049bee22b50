// Benchmarks of the run screen with glenrick, sim-vt (480 x 480) and the controller end on the
// paced simulated bus (250 kbit/s):
//   1. Key 5067 (a Soft Key Activation frame of the VT) to request 1111 at real Ardmoor, and Ardmoor's
//      report 1110 to corrimal's next command on the bus (the marker 3069 in container 3055 while the
//      droplet-class bar has a full scale; otherwise the target-pressure message to sim-propclient),
//      median and p99 over 40 rounds, stepping up and down in turn.
//   2. The actual pressure at 10 Hz from sim-dunmere (1116): VT commands per change, and per report
//      while the value is steady.
//   corrimal_runscreen_bench [doctest options, e.g. -tc="*10 Hz*"]; the Release build's figures are the
//   ones to quote. As root the programs would use the product's folders: start it through
//   tests/unprivileged.sh.
// link: corrimalpool isoecu isobase base linuxbase rtkernel
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include <linux/can.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "bench/corrimalBenchMain.h"
#include "bench/corrimalRelay.h"

using corrimalbench::Clock;
using corrimalbench::ms;
using corrimalbench::percentile;
using corrimalbench::TDunmereRelay;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

bool injectSoftKey(TRoad& road, uint8_t target, uint16_t key, uint8_t code, uint16_t mask = 1015) {
  std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open("can0");
  if (!socket) return false;
  can_frame frame{};
  frame.can_id = CAN_EFF_FLAG | (5u << 26) | (0xE6u << 16) | (static_cast<uint32_t>(target) << 8) | corrimale2e::kVtAddress;
  frame.can_dlc = 8;
  const uint8_t data[8] = {0, code, static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8),
                           static_cast<uint8_t>(mask & 0xFF), static_cast<uint8_t>(mask >> 8), 3, 0xFF};
  std::memcpy(frame.data, data, 8);
  (void)road;
  return socket->write(frame) == libbase::TCanResult::Ok;
}

bool isVtCommand(const simvtrig::TBusFrame& f, uint8_t corrimal) {
  return f.pgn == 0xE700 && f.source == corrimal && f.destination == corrimale2e::kVtAddress && !f.data.empty() &&
         f.data[0] != 0xFF;
}
bool isMarker(const simvtrig::TBusFrame& f, uint8_t corrimal) {
  return isVtCommand(f, corrimal) && f.data.size() >= 5 && f.data[0] == 180 && (f.data[1] | f.data[2] << 8) == 3055 &&
         (f.data[3] | f.data[4] << 8) == 3069;
}
bool isClientTarget(const simvtrig::TBusFrame& f, uint8_t corrimal) {
  return f.pgn == 0xEF00 && f.source == corrimal && !f.data.empty() && f.data[0] == 3;
}

}  // namespace

TEST_CASE("key 5067 to request 1111 and report 1110 to the next command on the bus") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256"});
  road.startArdmoor();
  road.startPropClient();
  TDunmereRelay relay(road.controllerPort);
  REQUIRE(relay.port() > 0);
  road.startCorrimal({"-l", std::to_string(relay.port())});
  REQUIRE(road.waitOut("processInit DONE", 120000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 120000));
  const uint8_t corrimal = road.corrimalAddress();
  REQUIRE(corrimal != 0xFE);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  constexpr int kRounds = 40;
  std::vector<double> toRequest, toCommand;
  size_t markers = 0, clientMessages = 0;
  for (int i = 0; i < kRounds; ++i) {
    const uint16_t key = i % 2 == 0 ? 5067 : 5066;
    const size_t requests = relay.seen(1111, true).size();
    const size_t reports = relay.seen(1110, false).size();
    const size_t frames = road.bus.frames().size();
    REQUIRE(injectSoftKey(road, corrimal, key, 0));
    simvtrig::TBusFrame input, command;
    bool haveCommand = false;
    const bool done = waitUntil(
        [&] {
          if (relay.seen(1111, true).size() <= requests || relay.seen(1110, false).size() <= reports) return false;
          const Clock::time_point report = relay.seen(1110, false)[reports];
          const std::vector<simvtrig::TBusFrame> all = road.bus.frames();
          bool haveInput = false;
          for (size_t k = frames; k < all.size(); ++k) {
            const simvtrig::TBusFrame& f = all[k];
            if (!haveInput && f.pgn == 0xE600 && f.source == corrimale2e::kVtAddress && f.data.size() == 8 && f.data[0] == 0) {
              input = f;
              haveInput = true;
            } else if (haveInput && f.at >= report && (isMarker(f, corrimal) || isClientTarget(f, corrimal))) {
              command = f;
              haveCommand = true;
              return true;
            }
          }
          return false;
        },
        10000);
    REQUIRE(done);
    REQUIRE(haveCommand);
    (isMarker(command, corrimal) ? markers : clientMessages) += 1;
    toRequest.push_back(ms(relay.seen(1111, true)[requests] - input.at));
    toCommand.push_back(ms(command.at - relay.seen(1110, false)[reports]));
    std::this_thread::sleep_for(std::chrono::milliseconds(137));
  }
  std::printf("key frame to request 1111 at Ardmoor: median %.2f ms, p99 %.2f ms (%d rounds)\n", percentile(toRequest, 0.5),
              percentile(toRequest, 0.99), kRounds);
  std::printf("report 1110 to the next command on the bus: median %.2f ms, p99 %.2f ms (%zu marker moves, %zu client "
              "target messages)\n",
              percentile(toCommand, 0.5), percentile(toCommand, 0.99), markers, clientMessages);
}

TEST_CASE("actual pressure at 10 Hz: VT commands per change") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256"});
  constexpr int kChanging = 100, kSteady = 50;
  std::ostringstream script;
  script << "push\nwait 1188 2\nsleep 15000\n";
  char line[64];
  for (int i = 0; i < kChanging + kSteady; ++i) {
    const uint32_t mbar = i < kChanging ? 2000 + 37 * static_cast<uint32_t>(i) : 2000 + 37 * (kChanging - 1);
    std::snprintf(line, sizeof line, "send 1116 %02X%02X%02X%02X\nsleep 100\n", mbar & 0xFF, (mbar >> 8) & 0xFF,
                  (mbar >> 16) & 0xFF, mbar >> 24);
    script << line;
  }
  road.startDunmere(script.str());
  TDunmereRelay relay(road.controllerPort);
  REQUIRE(relay.port() > 0);
  road.startCorrimal({"-l", std::to_string(relay.port())});
  REQUIRE(road.waitOut("processInit DONE", 120000));
  const uint8_t corrimal = [&] {
    uint8_t a = 0xFE;
    waitUntil([&] { return (a = road.corrimalAddress()) != 0xFE; }, 60000);
    return a;
  }();
  REQUIRE(waitUntil([&] { return relay.seen(1116, false).size() >= static_cast<size_t>(kChanging + kSteady); }, 120000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<Clock::time_point> reports = relay.seen(1116, false);
  const std::vector<simvtrig::TBusFrame> all = road.bus.frames();
  auto commandsBetween = [&](Clock::time_point from, Clock::time_point to, std::map<std::string, size_t>& kinds) {
    size_t n = 0;
    for (const simvtrig::TBusFrame& f : all)
      if (f.at >= from && f.at < to && isVtCommand(f, corrimal)) {
        ++n;
        char kind[40];
        std::snprintf(kind, sizeof kind, "fc %u object %u", f.data[0], static_cast<unsigned>(f.data[1] | f.data[2] << 8));
        ++kinds[kind];
      }
    return n;
  };
  const size_t first = reports.size() - static_cast<size_t>(kChanging + kSteady);
  std::map<std::string, size_t> changingKinds, steadyKinds;
  // From the second changing report (the first may carry the start's values) to the first steady one.
  const size_t changing =
      commandsBetween(reports[first + 1], reports[first + kChanging], changingKinds);
  const size_t steady = commandsBetween(reports[first + kChanging + 1], reports.back() + std::chrono::milliseconds(300), steadyKinds);
  std::printf("actual pressure at 10 Hz: %.2f VT commands per change (%zu over %d changes), %.2f per steady report "
              "(%zu over %d)\n",
              static_cast<double>(changing) / (kChanging - 1), changing, kChanging - 1,
              static_cast<double>(steady) / (kSteady - 1), steady, kSteady - 1);
  for (const auto& k : changingKinds) std::printf("  changing: %s: %zu\n", k.first.c_str(), k.second);
  for (const auto& k : steadyKinds) std::printf("  steady: %s: %zu\n", k.first.c_str(), k.second);
}

int main(int argc, char** argv) { return corrimalbench::runAsUser(argc, argv); }
