// Module drivers built without their threads: what they decode stays theirs, with no bus anywhere.
#include <doctest/doctest.h>

#include <chrono>
#include <initializer_list>
#include <thread>
#include <vector>

#include "controller/hardware/src/modules/boomInterfaceModule.h"
#include "controller/hardware/src/modules/inputOutputModule.h"
#include "controller/hardware/tests/observerProbe.h"

using namespace Ardmoor;

namespace {

can_frame frame(std::initializer_list<uint8_t> bytes) {
  can_frame f{};
  for (uint8_t b : bytes) f.data[f.can_dlc++] = b;
  return f;
}

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("module drivers without their threads keep what they decoded where there is no bus") {
    ObserverProbe probe;
    InputOutputModule iom(&probe, "can1", 0xA2, 0xC0, kWithoutThread);
    BoomInterfaceModule bim(&probe, "can1", 2, 3, kWithoutThread);
    CHECK(iom.handleFrame(frame({0x00, 0x00, 0x05, 0xDC})) == (0x100 | InputOutputModule::IOMdataRequest));
    bim.handleFrame(frame({0x25, 0x81, 0x05}));
    // A driver's thread fails its requests on a machine without the bus and, every 50 or 100 ms,
    // counts the module as lost and forgets its values.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CHECK(iom.getPressureCount() == 1500);
    CHECK(iom.popEvent() == InputOutputModule::EventPressure);
    CHECK(iom.popEvent() == 0);
    CHECK(iom.popError().isEmpty());
    std::vector<bool> states;
    CHECK(bim.getSectionStates(states));
    CHECK(states == std::vector<bool>{true, false, true});
    CHECK(bim.popError().isEmpty());
  }
}
