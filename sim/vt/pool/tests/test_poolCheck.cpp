// The pool check over a table of broken pools with the exact End of Object Pool codes, the child rules, and the object-pool library's every-type sample read as a VT reads it.
#include <doctest/doctest.h>

#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"
#include "sim/vt/pool/tests/vtPoolBuilder.h"
#include "sim/vt/pool/vtPoolCheck.h"

using namespace SimVt;
using namespace vtbuild;

namespace {

using P = TSmallPool;

TPoolVerdict check(const Bytes& stream, uint8_t version = 4, bool strict = true) {
  TCheckOptions options;
  options.vtVersion = version;
  options.strictChildren = strict;
  TObjectPool pool;
  REQUIRE((!stream.empty() && stream[0] == 17));  // the transfer code the test streams carry
  return loadPool(stream.data() + 1, stream.size() - 1, options, pool);
}

// The small pool with its Working Set under another id.
Bytes withWorkingSetId(uint16_t id) {
  std::vector<Bytes> records = P().records();
  records[0] = workingSet(id, P::kMask, {{P::kText, 0, 0}});
  return join(records);
}

// The small pool with one record replaced (by id) or added.
Bytes with(uint16_t id, const Bytes& record) {
  std::vector<Bytes> records = P().records();
  bool replaced = false;
  for (Bytes& r : records)
    if (r[0] == (id & 0xFF) && r[1] == (id >> 8)) {
      r = record;
      replaced = true;
    }
  if (!replaced) records.push_back(record);
  return join(records);
}

Bytes without(uint16_t id) {
  std::vector<Bytes> records;
  for (const Bytes& r : P().records())
    if (!(r[0] == (id & 0xFF) && r[1] == (id >> 8))) records.push_back(r);
  return join(records);
}

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("the pool check: a table of broken pools gives the End of Object Pool codes a VT reports") {
  struct Case {
    const char* what;
    Bytes stream;
    uint8_t version;
    uint8_t poolError;  // 0: accepted
    uint16_t faulty;
    uint16_t parent;
  };
  const Bytes good = P().stream();
  Bytes cutLast = good;
  cutLast.pop_back();
  Bytes cutHeader = good;
  cutHeader.push_back(0x34);
  cutHeader.push_back(0x12);
  const Bytes longString = join({workingSet(1, 2), dataMask(2, 0xFFFF, 1, {}),
                                 Rec(3, 11).u16(10).u16(10).u8(1).u16(0xFFFF).u8(0).u16(0xFFFF).u8(0).u16(200).text("abc")});
  std::vector<Bytes> inKey = P().records();
  inKey.push_back(container(600, 40, 40, false, {{P::kInput, 0, 0}}));
  for (Bytes& r : inKey)
    if (r[0] == (P::kKey2 & 0xFF) && r[1] == (P::kKey2 >> 8)) r = key(P::kKey2, 1, 2, {{600, 0, 0}});
  const Case cases[] = {
      {"the small pool", good, 4, 0, 0xFFFF, 0xFFFF},
      {"the small pool on a version-2 VT", good, 2, 0, 0xFFFF, 0xFFFF},
      {"last record one byte short", cutLast, 4, PoolFault::kOther, P::kMacro, 0xFFFF},
      {"a record header cut after its id", cutHeader, 4, PoolFault::kOther, 0x1234, 0xFFFF},
      {"a string whose length runs past the data", longString, 4, PoolFault::kOther, 3, 0xFFFF},
      {"an unknown type", with(900, Rec(900, 60).u8(0)), 4, PoolFault::kOther, 900, 0xFFFF},
      {"an Output List on a version-3 VT", with(900, Rec(900, 37).u16(10).u16(10).u16(0xFFFF).u8(0).u8(0).u8(0)), 3,
       PoolFault::kNotSupported, 900, 0xFFFF},
      {"an Output List on a version-4 VT", with(900, Rec(900, 37).u16(10).u16(10).u16(0xFFFF).u8(0).u8(0).u8(0)), 4, 0,
       0xFFFF, 0xFFFF},
      {"an Animation on a version-5 VT", with(900, Rec(900, 44).u16(1).u16(1).u16(1).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0)),
       5, PoolFault::kNotSupported, 900, 0xFFFF},
      {"a duplicate id", join({workingSet(1, 2), dataMask(2, 0xFFFF, 1, {}), numberVariable(2, 1)}), 4, PoolFault::kOther,
       2, 0xFFFF},
      {"a dangling fill reference", with(P::kRect, rectangle(P::kRect, 10, 10, P::kLine, 999)), 4,
       PoolFault::kMissingObject, 999, P::kRect},
      {"a missing child", with(P::kMask2, dataMask(P::kMask2, 0xFFFF, 2, {{777, 0, 0}})), 4, PoolFault::kMissingObject, 777,
       P::kMask2},
      {"a font reference to line attributes", with(P::kText, outputString(P::kText, 10, 10, P::kLine, "x")), 4,
       PoolFault::kOther, P::kLine, P::kText},
      {"no Working Set", without(P::kWs), 4, PoolFault::kOther, 0xFFFF, 0xFFFF},
      {"a second Working Set", with(2, workingSet(2, P::kMask)), 4, PoolFault::kOther, 2, 0xFFFF},
      {"the active mask missing", with(P::kWs, workingSet(P::kWs, 105)), 4, PoolFault::kMissingObject, 105, P::kWs},
      {"the active mask not a mask", with(P::kWs, workingSet(P::kWs, P::kRect)), 4, PoolFault::kOther, P::kRect, P::kWs},
      {"a macro reference to a missing macro", with(P::kRect, rectangle(P::kRect, 10, 10, P::kLine, P::kFill, {{3, 9}})),
       4, PoolFault::kMissingObject, 9, P::kRect},
      {"a soft-key mask holding an output string", with(P::kSoftKeys, softKeyMask(P::kSoftKeys, {P::kKey, P::kText})), 4,
       PoolFault::kOther, P::kText, P::kSoftKeys},
      {"a key in a data mask", with(P::kMask2, dataMask(P::kMask2, 0xFFFF, 2, {{P::kKey, 0, 0}})), 4, PoolFault::kOther,
       P::kKey, P::kMask2},
      {"an input field in a container in a key", join(inKey), 4, PoolFault::kOther, P::kInput, 600},
      {"a first record with id 17, the transfer code's value", withWorkingSetId(17), 4, 0, 0, 0},
      {"a value out of range", with(P::kFill, Rec(P::kFill, 25).u8(7).u8(1).u16(0xFFFF).u8(0)), 4, PoolFault::kOther,
       P::kFill, 0xFFFF},
      {"picture data shorter than its rows", with(900, picture(900, 8, 8, 2, 0, 0, {0xFF})), 4, PoolFault::kOther, 900,
       0xFFFF},
      {"run-length data longer than the picture", with(900, picture(900, 8, 8, 2, 0, 4, {3, 0xFF})), 4, PoolFault::kOther,
       900, 0xFFFF},
      {"a macro holding Delete Object Pool", with(P::kMacro, macro(P::kMacro, {178, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})),
       4, PoolFault::kOther, P::kMacro, 0xFFFF},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const TPoolVerdict v = check(c.stream, c.version);
    CAPTURE(v.reason);
    if (c.poolError == 0) {
      CHECK(v.ok());
      continue;
    }
    CHECK(v.errorCodes == PoolError::kErrorsInPool);
    CHECK(v.poolErrorCodes == c.poolError);
    CHECK(v.faultyId == c.faulty);
    CHECK(v.parentId == c.parent);
  }
}

TEST_CASE("the loose child rule lets a key stand in a data mask and keeps refusing a variable as a child") {
  const Bytes keyInMask = with(P::kMask2, dataMask(P::kMask2, 0xFFFF, 2, {{P::kKey, 0, 0}}));
  CHECK(check(keyInMask, 4, false).ok());
  const TPoolVerdict v = check(with(P::kMask2, dataMask(P::kMask2, 0xFFFF, 2, {{P::kVariable, 0, 0}})), 4, false);
  CHECK(v.poolErrorCodes == PoolFault::kOther);
  CHECK(v.faultyId == P::kVariable);
  CHECK(v.parentId == P::kMask2);
}

TEST_CASE("a hostile record: counts past the end are refused without reading beyond the data") {
  // Every prefix of the small pool's stream, each in a buffer of exactly its size (for ASan).
  const Bytes stream = P().stream();
  for (size_t n = 1; n < stream.size(); ++n) {
    const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
    const TPoolVerdict v = check(cut);
    if (!v.ok()) CHECK(v.errorCodes == PoolError::kErrorsInPool);
  }
  // A picture announcing 4 GB of data and a polygon announcing 255 points in a few bytes.
  CHECK(check(with(900, Rec(900, 20).u16(8).u16(8).u16(8).u8(0).u8(0).u8(0).u32(0xFFFFFFFF).u8(0))).faultyId == 900);
  CHECK(check(with(900, Rec(900, 16).u16(8).u16(8).u16(0xFFFF).u16(0xFFFF).u8(0).u8(255).u8(0))).faultyId == 900);
}

TEST_CASE("the object-pool library's every-type sample: clean once its Graphics Context and Colour Map are left out") {
  constexpr uint16_t base = 100;
  const std::vector<Bytes> records = pooltest::everyTypeRecords(base);
  const uint16_t colourMap = base + 25, graphicsContext = base + 26;
  auto pick = [&](bool keepColourMap, bool keepContext) {
    std::vector<Bytes> out;
    for (const Bytes& r : records) {
      const uint16_t id = static_cast<uint16_t>(r[0] | r[1] << 8);
      if ((id == colourMap && !keepColourMap) || (id == graphicsContext && !keepContext)) continue;
      out.push_back(r);
    }
    return join(out);
  };
  // The sample puts keys into masks and designators, which only the loose rule takes.
  CHECK(check(pick(false, false), 4, false).ok());
  const TPoolVerdict strict = check(pick(false, false), 4, true);
  CHECK(strict.faultyId == base + 3);  // the Key
  CHECK(strict.parentId == base + 2);  // in the Data Mask's Container
  // Its 31-byte Graphics Context read in the 34-byte layout: the zoom is out of range.
  const TPoolVerdict context = check(pick(false, true), 4, false);
  CHECK(context.poolErrorCodes == PoolFault::kOther);
  CHECK(context.faultyId == graphicsContext);
  // With both, the Colour Map comes first and reads as a Key Group with reserved options.
  CHECK(check(pick(true, true), 4, false).faultyId == colourMap);
  // On a version-3 VT the first version-4 record stops it.
  CHECK(check(pick(false, false), 3, false).poolErrorCodes == PoolFault::kNotSupported);
}

}  // TEST_SUITE
