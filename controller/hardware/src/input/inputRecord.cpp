// Input-event records: decoding and encoding in the 16- and 24-byte layouts.
#include "controller/hardware/src/input/inputRecord.h"

#include <cstring>

namespace Ardmoor {

namespace {

static_assert(kInputRecordSize == kInputRecordSize32 || kInputRecordSize == kInputRecordSize64,
              "an input-event record of a layout this reader does not know");

bool knownSize(size_t size) { return size == kInputRecordSize32 || size == kInputRecordSize64; }

}  // namespace

bool decodeInputRecord(const uint8_t* bytes, size_t size, InputRecord& record) {
  if (bytes == nullptr || !knownSize(size)) return false;
  // type, code and value are the last eight bytes in both layouts.
  const uint8_t* fields = bytes + size - 8;
  std::memcpy(&record.type, fields, 2);
  std::memcpy(&record.code, fields + 2, 2);
  std::memcpy(&record.value, fields + 4, 4);
  return true;
}

std::vector<uint8_t> encodeInputRecord(const InputRecord& record, size_t size) {
  if (!knownSize(size)) return {};
  std::vector<uint8_t> bytes(size, 0);
  uint8_t* fields = bytes.data() + size - 8;
  std::memcpy(fields, &record.type, 2);
  std::memcpy(fields + 2, &record.code, 2);
  std::memcpy(fields + 4, &record.value, 4);
  return bytes;
}

}  // namespace Ardmoor
