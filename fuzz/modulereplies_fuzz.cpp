// Fuzz target: the replies of the boom interface, input/output and angular-rate modules as their
// drivers decode them (any first byte, any DLC).
//
// Input: records of a module byte (0 BIM, 1 IOM, 2 ARS, 3 a new section count), a DLC and 8 data
// bytes. The drivers run without a bus (their sockets do not open); the fuzzed path is only the
// decoding. Section states never exceed the configured count, the pressure count is the last data
// reply's, the rate stays in the message's range.
// link: ctrlhw
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "controller/hardware/src/modules/angularRateSimulator.h"
#include "controller/hardware/src/modules/boomInterfaceModule.h"
#include "controller/hardware/src/modules/inputOutputModule.h"
#include "fuzz/fuzzSupport.h"

using namespace Ardmoor;
using fuzzsupport::expect;

namespace {
std::unique_ptr<BoomInterfaceModule> bim;
std::unique_ptr<InputOutputModule> iom;
std::unique_ptr<AngularRateSimulator> ars;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& folder = fuzzsupport::setUp();
  // A simulator folder without a hub: the sockets fail to open and the drivers' threads idle.
  ::setenv("SIMCAN_DIR", (folder + "/no-bus").c_str(), 1);
  bim.reset(new BoomInterfaceModule(nullptr, "can1", 2, 10));
  iom.reset(new InputOutputModule(nullptr, "can1", 0xA2, 0xC0));
  ars.reset(new AngularRateSimulator(nullptr, "can1", 0xD2, 0xC0));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  uint16_t sections = 10;
  bim->setNumberOfSections(sections);
  while (input.remaining_bytes() > 0) {
    const uint8_t module = input.ConsumeIntegral<uint8_t>() % 4;
    can_frame frame{};
    frame.can_dlc = input.ConsumeIntegral<uint8_t>() % 9;
    for (uint8_t& byte : frame.data) byte = input.ConsumeIntegral<uint8_t>();
    switch (module) {
      case 0: {
        bim->handleFrame(frame);
        std::vector<bool> states;
        if (bim->getSectionStates(states)) expect(states.size() == sections, "section states beyond the count");
        while (bim->popEvent() != 0) {
        }
        break;
      }
      case 1: {
        const int next = iom->handleFrame(frame);
        if (next >= 0x100) {
          expect(iom->getPressureCount() == (frame.data[2] << 8 | frame.data[3]), "the pressure count is not the last reply's");
        }
        while (iom->popEvent() != 0) {
        }
        break;
      }
      case 2: {
        ars->handleFrame(frame);
        const float rate = ars->getAngularRate();
        expect(std::fabs(rate) <= 655.36f, "a rate outside the message's range");
        break;
      }
      case 3:
        sections = input.ConsumeIntegral<uint16_t>() % 40;
        expect(bim->setNumberOfSections(sections) == (sections > 15 ? sections - 15 : 0), "the section remainder");
        if (sections > 15) sections = 15;
        break;
    }
  }
  return 0;
}
