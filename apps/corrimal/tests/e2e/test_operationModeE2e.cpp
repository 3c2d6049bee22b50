// End to end with sim-dunmere: the run screen's mode key picture, mode picture and pressure
// markers on sim-vt follow the operation mode that the controller reports, whether the operator's
// mode key asked for it or the controller changed it by itself.
#include <doctest/doctest.h>

#include <linux/can.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "apps/corrimal/tests/e2e/corrimalVtTree.h"

using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

constexpr uint16_t kRunScreen = 1015;

// What the run screen shows for a mode on a VT with touch screen: the mode key's picture (27116),
// the mode picture (27160; 8-pixel look-alikes where the controller regulates by PID only), and
// whether the target-pressure marker 3069 and the short pressure bar 3052 show.
struct TModeLook {
  int mode;
  std::set<int64_t> keyPictures;
  std::set<int64_t> modePictures;
  bool marker;
  bool shortBar;
};
const TModeLook kLooks[] = {
    {1, {20023}, {20174}, false, false},         {2, {20022, 20024}, {20172}, false, true},
    {3, {20022}, {20172}, true, false},          {4, {20023}, {20174}, false, false},
    {5, {20023}, {20174}, false, false},         {6, {20022}, {20172}, true, false},
    {8, {20022}, {20172}, true, false},          {10, {20022}, {20172, 20173}, true, false},
    {11, {20022}, {20172, 20173}, false, false},
};
const TModeLook* lookOf(int mode) {
  for (const TModeLook& l : kLooks)
    if (l.mode == mode) return &l;
  return nullptr;
}

bool shows(TRoad& road, const TModeLook& l) {
  return l.keyPictures.count(road.vtValue(27116)) != 0 && l.modePictures.count(road.vtValue(27160)) != 0 &&
         corrimale2e::vtHidden(road, 3069) != l.marker && corrimale2e::vtHidden(road, 3052) != l.shortBar;
}

// The operation modes corrimal asked the controller for (request 1104), in order.
std::vector<int> modeRequests(const TRoad& road) {
  std::vector<int> modes;
  std::istringstream lines(road.requests());
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, 5, "1104 ") == 0 && line.size() >= 7) modes.push_back(std::stoi(line.substr(5, 2), nullptr, 16));
  return modes;
}

// A released soft key of the run screen as the VT reports it, sent on the bus.
bool injectKey(TRoad& road, uint16_t key) {
  const uint8_t target = road.corrimalAddress();
  if (target == 0xFE) return false;
  std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open("can0");
  if (!socket) return false;
  can_frame frame{};
  frame.can_id = CAN_EFF_FLAG | (5u << 26) | (0xE6u << 16) | (static_cast<uint32_t>(target) << 8) | corrimale2e::kVtAddress;
  frame.can_dlc = 8;
  const uint8_t data[8] = {0, 0, static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8),
                           static_cast<uint8_t>(kRunScreen & 0xFF), static_cast<uint8_t>(kRunScreen >> 8), 51, 0xFF};
  std::memcpy(frame.data, data, 8);
  return socket->write(frame) == libbase::TCanResult::Ok;
}

// The mode key: through the VT where the shown soft keys hold it, else as the VT would send it.
bool pressModeKey(TRoad& road) { return road.vtDo("softkey 5050 click") || injectKey(road, 5050); }

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("the run screen's mode key and mode pictures follow the controller's operation mode") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256"});
  // The controller changes to mode 2 by itself once the operator stepped the target pressure.
  std::string script = "push\n";
  for (int i = 0; i < 11; ++i) script += "wait 1111 1\n";
  script += "send 1103 02\n";
  road.startDunmere(script);
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 90000));
  REQUIRE(road.vtDo("softkey 5009 click"));
  REQUIRE(waitUntil([&] { return road.shownMask() == kRunScreen; }, 20000));

  // Each press of the mode key asks for the next mode; the controller takes it and reports it,
  // and the run screen shows that mode. Pressed until a pressure mode is in force.
  auto press = [&] {
    const size_t before = modeRequests(road).size();
    REQUIRE(pressModeKey(road));
    REQUIRE(waitUntil([&] { return modeRequests(road).size() > before; }, 20000));
    const int mode = modeRequests(road).back();
    CAPTURE(mode);
    const TModeLook* look = lookOf(mode);
    REQUIRE(look != nullptr);
    CHECK(waitUntil([&] { return shows(road, *look); }, 20000));
    return mode;
  };
  std::set<int> seen;
  int mode = 0;
  for (int i = 0; i < 3 && !lookOf(mode = press())->marker; ++i) seen.insert(mode);
  seen.insert(mode);
  REQUIRE(lookOf(mode)->marker);

  // The controller's own change: the pictures follow without a key of the operator's.
  REQUIRE((road.vtDo("softkey 5067 click") || injectKey(road, 5067)));
  CHECK(waitUntil([&] { return shows(road, *lookOf(2)); }, 30000));
  // From mode 2 the key asks for 3, from 3 for 10, from 10 for a duty-cycle mode.
  CHECK(press() == 3);
  CHECK(press() == 10);
  seen.insert(press());
  // Duty-cycle and pressure pictures were both shown.
  CHECK(seen.count(10) == 1);
  CHECK(seen.size() >= 2);
}

}  // TEST_SUITE
