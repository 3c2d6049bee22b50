// Fuzz target: the scan stream of the board's converter as its driver reads it: each buffered
// read delivers up to 80 bytes, of which the first 16-bit value is the pressure count; the first
// input byte of a round picks the read's result (data, failure or time-out).
//
// Input: rounds of one result byte, one length byte and that many scan bytes (at most 80).
// link: ctrlhw ctrlbase ipc base linuxbase rtkernel
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/iio/iioDevice.h"
#include "controller/hardware/src/sensors/embeddedADC.h"
#include "fuzz/fuzzSupport.h"
#include "platform/linux/base/src/files/deviceRoot.h"

namespace {

using Ardmoor::EmbeddedADC;
using fuzzsupport::expect;

EmbeddedADC* gAdc = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& folder = fuzzsupport::setUp();
  // An empty device tree: the converter's own thread never reads, the rounds come from here.
  filefunc::setDeviceRootForTest(folder);
  gAdc = new EmbeddedADC(nullptr);
  // The supervision's warnings would make the debug log's writer the fuzzed path.
  Cdebug::getInstance().setRuleLevel("cEmbeddedADC", LEV_WARNING, false);
  Cdebug::getInstance().disableAll();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gAdc->resetAlarms();
  int lastGood = -1;
  size_t at = 0;
  while (at + 2 <= size) {
    const int result = data[at] % 3;
    const size_t length = data[at + 1] % (IIODevice::kReadSize + 1);
    at += 2;
    uint8_t buffer[IIODevice::kReadSize];
    std::memset(buffer, 0, sizeof(buffer));
    const size_t taken = std::min(length, size - at);
    if (result == 0) std::memcpy(buffer, data + at, taken);
    at += taken;
    uint16_t sample = 0;
    std::memcpy(&sample, buffer, sizeof(sample));
    gAdc->processReading(result, sample);
    if (result == 0 && sample > EmbeddedADC::kMissingThreshold) lastGood = sample;
    const int32_t count = gAdc->getPressureCount();
    expect(count >= 0 && count <= 65535, "a pressure count outside 16 bits");
    if (lastGood >= 0) expect(count == lastGood, "the pressure count is not the last good reading");
    // Events and records are taken as the platform takes them: one event per notification.
    for (int32_t event = gAdc->popEvent(); event != 0; event = gAdc->popEvent()) {
      expect(event == EmbeddedADC::kEventPressureCount || event == EmbeddedADC::kEventSensorMissing,
             "an event code the converter does not have");
      if (event == EmbeddedADC::kEventSensorMissing) gAdc->popError();
    }
  }
  expect(gAdc->popError().isEmpty(), "an alarm record was handed out twice");
  return 0;
}
