// Fuzz target: one object record at a time, through the Unpack of its class.
//
// Input: one byte that selects the class (by its place among the types the pool knows), then the
// record; its type byte is set to the class's, so every input reaches a class's own reading.
//
// A record the class takes must have the length its type's record-length function gives, and
// must pack to a record that the class reads and packs back unchanged.
// link: objpool base linuxbase rtkernel
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/records/objectTypes.h"

namespace {

using fuzzsupport::expect;

const std::vector<const TIsoObjectType*>& types() {
  static const std::vector<const TIsoObjectType*> known = [] {
    std::vector<const TIsoObjectType*> list;
    for (uint32_t type = 0; type < 256; ++type)
      if (const TIsoObjectType* entry = isoobjTypeEntry(type)) list.push_back(entry);
    return list;
  }();
  return known;
}

// Reads the record with a fresh object of the class; the packed record, or empty when refused.
std::vector<uint8_t> readAndPack(const TIsoObjectType& entry, const std::vector<uint8_t>& record) {
  std::unique_ptr<isobaseObj> object(entry.create(nullptr, 1));
  const uint8_t* end = object->Unpack(record.data(), record.size());
  if (end == nullptr) return {};
  expect(static_cast<size_t>(end - record.data()) == entry.recordLength(record.data(), record.size()),
         "Unpack and the record length disagree");
  std::vector<uint8_t> packed(object->GetPackedSize());
  uint8_t* packedEnd = object->Pack(packed.data());
  if (packedEnd == nullptr) return {};
  expect(packedEnd == packed.data() + packed.size(), "Pack and the packed size disagree");
  return packed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const TIsoObjectType& entry = *types()[data[0] % types().size()];
  std::vector<uint8_t> record(data + 1, data + size);
  if (record.size() >= 3) record[2] = entry.type;
  const std::vector<uint8_t> once = readAndPack(entry, record);
  if (once.empty()) return 0;
  const std::vector<uint8_t> twice = readAndPack(entry, once);
  expect(twice == once, "a packed record does not read back to itself");
  return 0;
}
