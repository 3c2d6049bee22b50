// Fuzz target: the replies of the boom interface, input/output and angular-rate modules as their
// drivers decode them (any first byte, any DLC).
//
// Input: records of a module byte (0 BIM, 1 IOM, 2 ARS, 3 a new section count), a DLC and 8 data
// bytes. Each input gets drivers of its own, built without their threads and sockets: nothing but
// the decoding runs, and nothing of an earlier input or of a missing bus's loss handling reaches
// it. Section states never exceed the configured count, the pressure count is the last data
// reply's, the rate stays in the message's range.
// link: ctrlhw
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controller/hardware/src/modules/angularRateSimulator.h"
#include "controller/hardware/src/modules/boomInterfaceModule.h"
#include "controller/hardware/src/modules/inputOutputModule.h"
#include "fuzz/fuzzSupport.h"

using namespace Ardmoor;
using fuzzsupport::expect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  BoomInterfaceModule bim(nullptr, "can1", 2, 10, kWithoutThread);
  InputOutputModule iom(nullptr, "can1", 0xA2, 0xC0, kWithoutThread);
  AngularRateSimulator ars(nullptr, "can1", 0xD2, 0xC0, kWithoutThread);
  uint16_t sections = 10;
  while (input.remaining_bytes() > 0) {
    const uint8_t module = input.ConsumeIntegral<uint8_t>() % 4;
    can_frame frame{};
    frame.can_dlc = input.ConsumeIntegral<uint8_t>() % 9;
    for (uint8_t& byte : frame.data) byte = input.ConsumeIntegral<uint8_t>();
    switch (module) {
      case 0: {
        bim.handleFrame(frame);
        std::vector<bool> states;
        if (bim.getSectionStates(states)) expect(states.size() == sections, "section states beyond the count");
        while (bim.popEvent() != 0) {
        }
        break;
      }
      case 1: {
        const int next = iom.handleFrame(frame);
        const uint32_t count = iom.getPressureCount();
        if (next >= 0x100)
          expect(count == static_cast<uint32_t>(frame.data[2] << 8 | frame.data[3]),
                 "the pressure count is not the last reply's");
        for (int32_t event; (event = iom.popEvent()) != 0;) {
          const int32_t expected = count > InputOutputModule::kMissingThreshold ? InputOutputModule::EventPressure
                                                                               : InputOutputModule::EventSensorMissing;
          expect(next >= 0x100 && event == expected, "an event that is not the data reply's");
        }
        break;
      }
      case 2: {
        ars.handleFrame(frame);
        const float rate = ars.getAngularRate();
        expect(std::fabs(rate) <= 655.36f, "a rate outside the message's range");
        break;
      }
      case 3:
        sections = input.ConsumeIntegral<uint16_t>() % 40;
        expect(bim.setNumberOfSections(sections) == (sections > 15 ? sections - 15 : 0), "the section remainder");
        if (sections > 15) sections = 15;
        break;
    }
  }
  return 0;
}
