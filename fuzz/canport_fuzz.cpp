// Fuzz target: records as a raw CAN socket hands them to the multiplexer's CAN port driver, and
// the frame monitor's text and binary output for every frame that gets through.
//
// Input: a sequence of records, each one length byte (0 to 31) followed by that many bytes; a
// record's bytes are also taken as a port-layer frame as callers hand it (any length byte). The
// controller's error state follows the records as the port's reader follows them, and each
// change of it must come with its text.
// link: isobase base linuxbase rtkernel
#include <cstdint>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/can/canMonitor.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"

namespace {

using fuzzsupport::expect;

void checkMonitorOutput(const CanFrame& frame, uint8_t direction, uint32_t timeMs) {
  const size_t length = frame.length > 8 ? 8 : frame.length;
  char line[CAN_MONITOR_LINE_MAX];
  const size_t lineLength = canMonitorFormatLine(frame, direction, timeMs, line, sizeof line);
  expect(lineLength > 0 && lineLength < sizeof line, "monitor line does not fit");
  expect(line[lineLength - 1] == '\n' && std::strlen(line) == lineLength, "monitor line is not one line");
  expect(lineLength >= 21 + 3 * length, "monitor line misses data bytes");

  uint8_t record[CAN_MONITOR_RECORD_MAX];
  const size_t recordLength = canMonitorFormatRecord(frame, direction, timeMs, record, sizeof record);
  expect(recordLength <= sizeof record, "monitor record overruns");
  expect(recordLength == 3u + record[2] + 1u, "record length byte disagrees");
  expect((record[7] & 0x0F) == length, "record flags carry another length");
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < recordLength; ++i) sum = static_cast<uint8_t>(sum + record[i]);
  expect(record[recordLength - 1] == sum, "record checksum is wrong");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  uint32_t timeMs = 0;
  SocketCanErrorState state = SOCKETCAN_STATE_ACTIVE;
  while (at < size) {
    const size_t length = data[at++] & 0x1F;
    const size_t take = length <= size - at ? length : size - at;
    const uint8_t* bytes = data + at;
    at += take;
    timeMs = timeMs * 31u + static_cast<uint32_t>(take);

    CanFrame frame{};
    const SocketCanRecord kind = socketCanDecode(bytes, take, &frame);
    if (kind == SOCKETCAN_DATA) {
      expect(frame.length <= 8, "decoded length above 8");
      expect(frame.id <= (frame.extended ? 0x1FFFFFFFu : 0x7FFu), "identifier keeps flag bits");
      checkMonitorOutput(frame, static_cast<uint8_t>(take & 1), timeMs);
    } else {
      expect(kind == SOCKETCAN_SKIPPED || kind == SOCKETCAN_BUS_OFF || kind == SOCKETCAN_ERROR_PASSIVE ||
                 kind == SOCKETCAN_ERROR_ACTIVE || kind == SOCKETCAN_RESTARTED,
             "unknown record kind");
      expect(take == 16 || kind == SOCKETCAN_SKIPPED, "a short record was not skipped");
    }
    const SocketCanErrorState before = state;
    const char* change = socketCanErrorChange(state, kind);
    expect(state == SOCKETCAN_STATE_ACTIVE || state == SOCKETCAN_STATE_PASSIVE || state == SOCKETCAN_STATE_BUS_OFF,
           "an error state out of its range");
    expect((change != nullptr) == (state != before), "a change of the error state without its text, or the reverse");
    if (kind == SOCKETCAN_BUS_OFF) expect(state == SOCKETCAN_STATE_BUS_OFF, "bus-off did not count");
    if (kind == SOCKETCAN_ERROR_PASSIVE) expect(state == SOCKETCAN_STATE_PASSIVE, "error passive did not count");
    if (kind == SOCKETCAN_ERROR_ACTIVE || kind == SOCKETCAN_RESTARTED)
      expect(state == SOCKETCAN_STATE_ACTIVE, "error active or a restart did not count");

    // The same bytes as a frame a caller hands the layer, length byte and all.
    CanFrame raw{};
    std::memcpy(&raw, bytes, take < sizeof raw ? take : sizeof raw);
    checkMonitorOutput(raw, 1, timeMs);
  }
  return 0;
}
