// One record of a Linux input-event device, and its byte layout as the running kernel delivers it.
#pragma once

#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ardmoor {

// The record's meaningful fields; the time stamp in front of them is not used.
struct InputRecord {
  uint16_t type = 0;  // 0 EV_SYN, 4 EV_MSC in this system
  uint16_t code = 0;
  int32_t value = 0;
};

// A record is a time stamp of two longs followed by type, code and value, in the machine's own
// byte order: 16 bytes on the 32-bit ARM target, 24 bytes on a 64-bit machine. The reader takes
// the size the running kernel uses, so the same code reads the target's devices and, on a
// development machine, its own; the fake devices of the tests write this size too.
constexpr size_t kInputRecordSize = sizeof(struct input_event);
constexpr size_t kInputRecordSize32 = 16;
constexpr size_t kInputRecordSize64 = 24;

// Decodes one record of the 16- or 24-byte layout; false for any other size.
bool decodeInputRecord(const uint8_t* bytes, size_t size, InputRecord& record);
// The bytes of one record of the given layout (time stamp zero); empty for another size.
std::vector<uint8_t> encodeInputRecord(const InputRecord& record, size_t size = kInputRecordSize);

}  // namespace Ardmoor
