// End to end with real Ardmoor and sim-propclient: the run screen's pressure keys as the VT sends
// them step the controller's target by 100 mbar, Ardmoor stores and reports it, and the new
// target reaches the proprietary client through corrimal.
#include <doctest/doctest.h>

#include <linux/can.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

// A Soft Key Activation from the VT to corrimal, as sim-vt sends it for a key of the run screen.
bool injectSoftKey(TRoad& road, uint16_t key, uint8_t code, uint16_t mask = 1015) {
  const uint8_t target = road.corrimalAddress();
  if (target == 0xFE) return false;
  std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open("can0");
  if (!socket) return false;
  can_frame frame{};
  frame.can_id = CAN_EFF_FLAG | (5u << 26) | (0xE6u << 16) | (static_cast<uint32_t>(target) << 8) | corrimale2e::kVtAddress;
  frame.can_dlc = 8;
  const uint8_t data[8] = {0, code, static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8),
                           static_cast<uint8_t>(mask & 0xFF), static_cast<uint8_t>(mask >> 8), 3, 0xFF};
  std::memcpy(frame.data, data, 8);
  return socket->write(frame) == libbase::TCanResult::Ok;
}

int64_t number(const std::string& text) {
  return text.empty() ? -1 : std::strtoll(text.c_str(), nullptr, 10);
}

// The pool is drawn for a 200-pixel mask and scaled to the VT's 480: positions reach the VT
// multiplied by 2.4 and truncated.
constexpr float kMaskScale = 480.0f / 200.0f;

// The x of the target-pressure marker 3069 in the class bar's container 3055, in the pool's own
// pixels, from sim-vt's shadow ("3069@x,y" in the container's children); -1 while it is not there.
int64_t markerX(TRoad& road) {
  const std::vector<std::string> answer = road.vtAsk("dump 3055");
  if (answer.empty()) return -1;
  const size_t at = answer[0].find(" 3069@");
  if (at == std::string::npos) return -1;
  const long shown = std::strtol(answer[0].c_str() + at + 6, nullptr, 10);
  for (int x = 0; x <= 200; ++x)
    if (static_cast<long>(static_cast<float>(x) * kMaskScale) == shown) return x;
  return -1;
}

// Waits for the marker to stand at a place the test accepts; the time it took in ms, -1 when it
// never did.
template <typename Accept>
int64_t waitMarker(TRoad& road, Accept accept, int64_t& x) {
  const auto start = std::chrono::steady_clock::now();
  const bool seen = waitUntil([&] { x = markerX(road); return accept(x); }, 20000);
  return seen ? std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() : -1;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("the run screen's pressure keys step Ardmoor's target by 100 mbar and the client sees the new target") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256"});
  road.startArdmoor();
  road.startPropClient();
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 90000));
  const std::string stored = road.folder / "ardmoor/.velmora/storage/ardmoor/config/PersistentArdmoor_A_TargetPressure";

  // The class bar has its full scale: the marker stands right of the bar's start at 3000 mbar.
  int64_t start = -1;
  REQUIRE(waitMarker(road, [](int64_t x) { return x > 40; }, start) >= 0);
  CHECK(start <= 40 + 140);

  // Ardmoor starts at 3000 mbar: a press is consumed, the release steps up.
  REQUIRE(injectSoftKey(road, 5067, 1));
  REQUIRE(injectSoftKey(road, 5067, 0));
  const auto pressed = std::chrono::steady_clock::now();
  REQUIRE(waitUntil([&] { return number(readText(stored)) >= 3090; }, 20000));
  const int64_t up = number(readText(stored));
  MESSAGE("key to stored target " << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count()
                                  << " ms: " << up << " mbar");
  CHECK(up >= 3095);
  CHECK(up <= 3105);
  // Ardmoor reports the target; corrimal hands it to the client in its target-pressure message.
  CHECK(waitUntil([&] { return road.propClientSaw(0x03, static_cast<uint8_t>(up & 0xFF)); }, 20000));
  // The recomputed tip pressure moves the marker along the bar, no further than its end.
  int64_t atUp = -1;
  const int64_t moved = waitMarker(road, [&](int64_t x) { return x > start; }, atUp);
  CHECK(moved >= 0);
  CHECK(atUp <= 40 + 140);
  // Timing on the shared machine is only reported: the goal is half a second.
  MESSAGE("target report to marker " << moved << " ms: x " << start << " -> " << atUp);
  WARN(moved <= 500);

  // A second step up starts from the reported target, then one down goes back.
  REQUIRE(injectSoftKey(road, 5067, 0));
  REQUIRE(waitUntil([&] { return number(readText(stored)) >= up + 90; }, 20000));
  const int64_t twice = number(readText(stored));
  CHECK(twice <= up + 105);
  REQUIRE(waitUntil([&] { return road.propClientSaw(0x03, static_cast<uint8_t>(twice & 0xFF)); }, 20000));
  REQUIRE(injectSoftKey(road, 5066, 0));
  CHECK(waitUntil([&] { const int64_t v = number(readText(stored)); return v >= twice - 105 && v <= twice - 95; }, 20000));
  // Back on the first step's target: the marker goes back to where that target put it.
  const int64_t back = number(readText(stored));
  if (back == up) {
    int64_t atBack = -1;
    CHECK(waitMarker(road, [&](int64_t x) { return x == atUp; }, atBack) >= 0);
  }
}

}  // TEST_SUITE
