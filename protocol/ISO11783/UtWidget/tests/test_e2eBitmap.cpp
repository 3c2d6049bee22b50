// The bit-status bitmap and the bitmap swap against sim-vt: one command per changed byte, a new bit count through a sub pool, and the swap's pointer only after the hidden bitmap.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/bitmap/UtWidgetCustomBitmap.h"
#include "protocol/ISO11783/UtWidget/src/bitmapswap/UtWidgetCustomBitmapSwap.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

BitArray bitsOf(std::initializer_list<uint32_t> set) {
  BitArray bits;
  for (uint32_t i : set) bits.set(i, true);
  return bits;
}

// Every other bit of the first n.
BitArray alternate(uint32_t n, uint32_t phase) {
  BitArray bits;
  for (uint32_t i = phase; i < n; i += 2) bits.set(i, true);
  return bits;
}

// Where in the log the VT took a Change Numeric Value for the object (npos: never).
std::vector<size_t> numericValuesFor(const std::string& log, uint16_t id) {
  const std::string text = "fc=168 Change Numeric Value object=" + std::to_string(id) + " ";
  std::vector<size_t> at;
  for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) at.push_back(p);
  return at;
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("a bitmap on the VT sends one command per changed byte and a new count through a sub pool") {
    UtWidgetCustomBitmap* row = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      row = &self->make<UtWidgetCustomBitmap>(pool, "Bits", "row", 460, 30, ISO_COLOUR{2}, ISO_COLOUR{0}, 64);
      row->addToParentById(widgetrig::kDataMask, 10, 10, kNoId);
      row->setBitCount(10, bitsOf({0, 2, 4, 5, 9}));
      row->refresh(true);
    });
    self = &rig;
    rig.onTick = [&] { row->refresh(true); };
    rig.waitOnVt();
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("bitmap-10") != "");

    // Bits 5 and 9 cleared, 1 set: bytes 0, 1 and 2 change; bit 4 stays.
    size_t before = rig.vt->output().size();
    row->setBits(bitsOf({0, 1, 2, 4}));
    REQUIRE(rig.settle(*row));
    CHECK(rig.syncedDiff() == "");
    std::string log = rig.vt->output().substr(before);
    const auto& p = row->getPointerIds();
    CHECK(numericValuesFor(log, p[0]).size() == 1);
    CHECK(numericValuesFor(log, p[1]).size() == 1);
    CHECK(numericValuesFor(log, p[2]).size() == 1);
    before = rig.vt->output().size();
    row->setBits(bitsOf({0, 1, 2, 4, 12}));  // past the count: nothing to send
    CHECK(rig.syncedDiff() == "");
    CHECK(numericValuesFor(rig.vt->output().substr(before), p[0]).empty());

    // 40 bits: the changed objects go up as a sub pool, then every pointer once.
    before = rig.vt->output().size();
    row->setBitCount(40, alternate(40, 0));
    REQUIRE(row->getAwaitedSubPool() != 0);
    REQUIRE(rig.runUntil([&] { return row->getAwaitedSubPool() == 0; }));
    REQUIRE(rig.settle(*row));
    CHECK(rig.syncedDiff() == "");
    log = rig.vt->output().substr(before);
    const size_t endOfPool = log.find("fc=18 End of Object Pool");
    REQUIRE(endOfPool != std::string::npos);
    for (uint32_t i = 0; i < row->getMainObject()->GetChildCount(); ++i) {
      CAPTURE(i);
      const std::vector<size_t> at = numericValuesFor(log, p[i]);
      REQUIRE(at.size() == 1);
      CHECK(at[0] > endOfPool);
    }
    CHECK(rig.picture("bitmap-40") != "");
  }

  TEST_CASE("a bitmap swap shows a change in one step after the hidden bitmap was sent") {
    UtWidgetCustomBitmapSwap* swap = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      swap = &self->make<UtWidgetCustomBitmapSwap>(pool, "Bits", "swap", 460, 30, ISO_COLOUR{12}, ISO_COLOUR{0}, 64);
      swap->addToParentById(widgetrig::kDataMask, 10, 60, kNoId);
      swap->setBitCount(24, alternate(24, 0));
      swap->refresh(true);
    });
    self = &rig;
    rig.onTick = [&] { swap->refresh(true); };
    rig.waitOnVt();
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("swap-built") != "");

    // The bits given while building are on the VT; each change differs from the hidden picture.
    CHECK(swap->getCurrentBitmap().getBits() == alternate(24, 0));
    const BitArray changes[] = {alternate(24, 1), bitsOf({5, 6, 7}), alternate(24, 0)};
    for (const BitArray& bits : changes) {
      CAPTURE(bits.toHexString());
      UtWidgetCustomBitmap& hidden = swap->getOtherBitmap();
      const size_t before = rig.vt->output().size();
      swap->setBits(bits);
      REQUIRE(rig.settle(*swap));
      CHECK(rig.syncedDiff() == "");
      CHECK(&swap->getCurrentBitmap() == &hidden);
      const std::string log = rig.vt->output().substr(before);
      const std::vector<size_t> switched = numericValuesFor(log, swap->getPointerId());
      REQUIRE(switched.size() == 1);
      // Every byte of the hidden bitmap went before the switch.
      size_t sent = 0;
      for (uint16_t id : hidden.getPointerIds()) {
        for (size_t at : numericValuesFor(log, id)) {
          CHECK(at < switched[0]);
          ++sent;
        }
      }
      CHECK(sent > 0);
    }
    CHECK(rig.picture("swap-changed") != "");
  }
}
