// The double-buffered bitmap: it switches once per change, only after the hidden bitmap was sent, and never for bits past the count.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/src/bitmapswap/UtWidgetCustomBitmapSwap.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

BitArray bitsOf(std::initializer_list<uint32_t> set) {
  BitArray bits;
  for (uint32_t i : set) bits.set(i, true);
  return bits;
}

// A swap of 16 bits over 480 dots, on the VT.
struct TSwap {
  TUnitVt vt;
  UtWidgetCustomBitmapSwap swap{vt.pool, "M", "swap", 480, 20, 4, 0, 64};
  TSwap() {
    swap.setBitCount(16, BitArray());
    swap.refresh(true);
    vt.upload();
  }
  uint16_t shownId() const { return vt.pool.getObject<isoobjObjPointer>(swap.getPointerId())->GetValue(); }
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the swap shows the first bitmap and switches once per change after sending the hidden one") {
    TSwap t;
    UtWidgetCustomBitmap& first = t.swap.getCurrentBitmap();
    UtWidgetCustomBitmap& second = t.swap.getOtherBitmap();
    CHECK(first.getName() == "swap_BitArray0");
    CHECK(second.getName() == "swap_BitArray1");
    CHECK(t.shownId() == first.getObjectId());
    // Both bitmaps draw with the first one's patterns.
    CHECK(second.getPatternIds() == first.getPatternIds());
    size_t from = t.vt.mark();
    CHECK(t.swap.refresh(true));
    CHECK(t.vt.since(from).empty());

    t.swap.setBits(bitsOf({0, 15}));
    from = t.vt.mark();
    CHECK(t.swap.refresh(true));
    // The hidden bitmap's two bytes, then the pointer.
    const auto& p = second.getPointerIds();
    CHECK(t.vt.since(from) == std::vector<Bytes>{numericValue(p[0], second.getPatternIds()[0]),
                                                 numericValue(p[2], second.getPatternIds()[0x3F]),
                                                 numericValue(t.swap.getPointerId(), second.getObjectId())});
    CHECK(&t.swap.getCurrentBitmap() == &second);
    from = t.vt.mark();
    CHECK(t.swap.refresh(true));
    CHECK(t.vt.since(from).empty());
    // Bits past the count never cause a switch.
    t.swap.setBits(bitsOf({0, 15, 16, 40}));
    CHECK(t.swap.getPendingBits() == bitsOf({0, 15}));
    CHECK(t.swap.refresh(true));
    CHECK(&t.swap.getCurrentBitmap() == &second);
    // The next change goes to the first bitmap, which still shows the empty row.
    t.swap.setBits(bitsOf({1}));
    from = t.vt.mark();
    CHECK(t.swap.refresh(true));
    CHECK(t.vt.since(from) == std::vector<Bytes>{numericValue(first.getPointerIds()[0], first.getPatternIds()[1]),
                                                 numericValue(t.swap.getPointerId(), first.getObjectId())});
  }

  TEST_CASE("bits given while the pool is built are in the shown bitmap's objects that the upload carries") {
    TUnitVt vt;
    UtWidgetCustomBitmapSwap swap(vt.pool, "M", "swap", 480, 20, 4, 0, 64);
    swap.setBitCount(16, bitsOf({0, 1}));
    swap.refresh(true);
    UtWidgetCustomBitmap& shown = swap.getCurrentBitmap();
    CHECK(shown.getBits() == bitsOf({0, 1}));
    CHECK(vt.pool.getObject<isoobjObjPointer>(shown.getPointerIds()[0])->GetValue() == shown.getPatternIds()[2]);
    vt.upload();
    size_t from = vt.mark();
    CHECK(swap.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("the swap keeps the shown bitmap while the hidden one cannot be sent") {
    TSwap t;
    UtWidgetCustomBitmap& first = t.swap.getCurrentBitmap();
    t.swap.setBits(bitsOf({3}));
    // The queue short of room: nothing sent, nothing switched.
    t.vt.link->lowFree = 60;
    t.vt.link->lowCount = 20;
    ++t.vt.link->lowDrains;
    size_t from = t.vt.mark();
    CHECK_FALSE(t.swap.refresh(true));
    CHECK(t.vt.since(from).empty());
    CHECK(&t.swap.getCurrentBitmap() == &first);
    CHECK(t.shownId() == first.getObjectId());
    t.vt.link->lowFree = 1000;
    t.vt.link->lowCount = 0;

    // A new count after the upload: both bitmaps wait for the sub pool.
    t.swap.setBitCount(24, bitsOf({3, 20}));
    CHECK(t.swap.getPendingBits() == bitsOf({3, 20}));
    from = t.vt.mark();
    CHECK_FALSE(t.swap.refresh(true));
    CHECK(t.vt.since(from).empty());
    CHECK(&t.swap.getCurrentBitmap() == &first);
    const uint32_t number = first.getAwaitedSubPool();
    REQUIRE(number != 0);
    t.vt.pool.ClearPendingUploadIds();
    t.vt.pool.EmitSignal(number);
    from = t.vt.mark();
    CHECK(t.swap.refresh(true));
    CHECK(&t.swap.getCurrentBitmap() != &first);
    // The hidden bitmap sent every pointer once (five bytes), then the switch.
    CHECK(t.vt.since(from).size() == 6);
    // The first bitmap still has to send all of its pointers when it is prepared next.
    CHECK(first.needsUpdate());
  }

  TEST_CASE("a swap whose bit count fell switches once and then stays still") {
    TUnitVt vt;
    UtWidgetCustomBitmapSwap swap(vt.pool, "M", "swap", 480, 20, 4, 0, 64);
    BitArray all;
    all.setRange(0, 48, true);
    swap.setBitCount(48, all);
    swap.refresh(true);
    vt.upload();
    // Both bitmaps show their last bytes full: the first from the pool, the second after a switch.
    BitArray most = all;
    most.set(0, false);
    swap.setBits(most);
    REQUIRE(swap.refresh(true));
    swap.setBitCount(10, all);
    // Both bitmaps wait for the sub pool of their new layout.
    const uint32_t number = swap.getCurrentBitmap().getAwaitedSubPool();
    REQUIRE(number != 0);
    CHECK(swap.getOtherBitmap().getAwaitedSubPool() == number);
    vt.pool.ClearPendingUploadIds();
    vt.pool.EmitSignal(number);
    CHECK(swap.refresh(true));
    UtWidgetCustomBitmap* shown = &swap.getCurrentBitmap();
    // Nothing changed since: no command and no switch, however often it is refreshed.
    const size_t from = vt.mark();
    for (int i = 0; i < 5; ++i) CHECK(swap.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{});
    CHECK(&swap.getCurrentBitmap() == shown);
  }
}
