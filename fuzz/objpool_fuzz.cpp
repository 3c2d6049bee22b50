// Fuzz target: whole binary object pools as a stored pool or a language pool brings them: unpack,
// reference checks, scaling and packing.
//
// Input: the pool's byte stream (the transfer code, then the records).
//
// What unpacks must pack back to a stream that unpacks and packs to itself, as long as the record
// walker that counts records agrees with the unpacker.
// link: objpool base linuxbase rtkernel
#include <cstdint>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

namespace {

using fuzzsupport::expect;

// Unpacks and merges; the packed stream, or empty when the stream does not unpack.
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& stream, bool scale) {
  ObjectPool pool(0, 100, true);
  pool.SetVtInfo(pooltest::fullVt());
  const uint16_t count = isoobjUnpackObjects(&pool, stream.data(), stream.size(), stream.data() + stream.size() / 2);
  if (count == 0) return {};
  expect(isoobjCountObjects(nullptr, stream.data(), stream.size()) == count, "the walker and the unpacker disagree");
  if (scale) pool.ScalePool(200, 60, 32);
  pool.MergeNewObjects();
  for (isobaseObj* object : pool.Objects()) {
    object->CheckReferences(0);
    object->Validate(1, kIsoNoObject);
    object->Resolve();
  }
  std::vector<uint8_t> packed;
  expect(isoobjPackPool(&pool, packed, true), "an unpacked pool does not pack");
  expect(packed.size() == isoobjGetPoolSize(&pool, true), "the pool size is not the packed size");
  return packed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  // Pool errors are logged as warnings, seven lines each: quiet, so the unpacker gets the time.
  Cdebug& log = Cdebug::getInstance();
  log.disableAll();
  for (const char* category : {"cObjPool", "cIsoObj", "cIsoBaseObj", "cIsoMacro", "cQueue", "cIsoobjInputNumber"})
    for (int32_t level = LEV_DEBUG; level <= LEV_FATAL; ++level) log.setRuleLevel(category, level, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> stream(data, data + size);
  const std::vector<uint8_t> once = roundTrip(stream, (size & 1) != 0);
  if (once.empty()) return 0;
  const std::vector<uint8_t> twice = roundTrip(once, false);
  expect(twice == once, "a packed pool does not pack back to itself");
  return 0;
}
