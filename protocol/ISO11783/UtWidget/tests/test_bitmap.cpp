// The bit-status bitmap: the block layouts that fill the width, the pattern objects, one command per changed byte, the wait for a sub pool, and a full or refusing command queue.
#include <doctest/doctest.h>

#include <algorithm>
#include <map>

#include "base/src/debuglog/cdebug.h"
#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/bitmap/UtWidgetCustomBitmap.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

BitArray bitsOf(std::initializer_list<uint32_t> set) {
  BitArray bits;
  for (uint32_t i : set) bits.set(i, true);
  return bits;
}

struct TChild {
  uint16_t id;
  TIsoPos at;
  bool operator==(const TChild& o) const { return id == o.id && at == o.at; }
};
std::vector<TChild> childrenOf(isoobjContainer* c) {
  std::vector<TChild> out;
  for (uint32_t i = 0; i < c->GetChildCount(); ++i) {
    TIsoPos at;
    const uint16_t id = c->GetChildAt(i, &at);
    out.push_back({id, at});
  }
  return out;
}

uint16_t pointerValue(ObjectPool& pool, uint16_t id) {
  auto* p = pool.getObject<isoobjObjPointer>(id);
  REQUIRE(p != nullptr);
  return p->GetValue();
}

std::map<uint32_t, int> typesOf(ObjectPool& pool) {
  std::map<uint32_t, int> count;
  for (isobaseObj* o : pool.NewObjects()) ++count[o->getObjectType()];
  return count;
}

}  // namespace

namespace doctest {
template <>
struct StringMaker<TChild> {
  static String convert(const TChild& c) {
    return (std::to_string(c.id) + "@" + std::to_string(c.at.x) + "," + std::to_string(c.at.y)).c_str();
  }
};
}  // namespace doctest

TEST_SUITE("widgets") {
  TEST_CASE("the row fills its width: gaps, block width and the wide bits in the middle") {
    struct Case {
      uint16_t width;
      uint32_t bits;
      uint16_t sw, bw, wb, we, ib, ie;
      uint16_t narrowCell, wideCell;
    };
    const Case cases[] = {
        {100, 10, 2, 10, 4, 6, 8, 16, 8, 9},          // two bits one dot wider, gaps of 2
        {480, 48, 0, 10, 48, 48, 48, 48, 10, 11},     // 48 bits: no gaps, no rest, all narrow
        {100, 200, 0, 0, 50, 150, 56, 160, 0, 1},     // wider row than dots: the middle 100 get one dot
        {480, 16, 2, 30, 7, 9, 8, 16, 28, 29},        // 482 = 16 x 30 + 2
    };
    for (const Case& c : cases) {
      CAPTURE(c.width);
      CAPTURE(c.bits);
      TUnitVt vt;
      UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", c.width, 20, 4, 0, 256);
      bitmap.setBitCount(c.bits, BitArray());
      CHECK(bitmap.getGapWidth() == c.sw);
      CHECK(bitmap.getBlockWidth() == c.bw);
      CHECK(bitmap.getWideBegin() == c.wb);
      CHECK(bitmap.getWideEnd() == c.we);
      CHECK(bitmap.getInjectBegin() == c.ib);
      CHECK(bitmap.getInjectEnd() == c.ie);
      CHECK(bitmap.hasGaps() == (c.sw != 0));
      // The last bit ends exactly at the width plus one gap.
      CHECK(bitmap.getOffsets()[c.bits] == c.width + c.sw);
      CHECK(bitmap.getOffsets().size() == c.bits + 2);
      CHECK(vt.pool.getObject<isoobjRectangle>(bitmap.getCellId())->GetWidth() == c.narrowCell);
      CHECK(vt.pool.getObject<isoobjRectangle>(bitmap.getWideCellId())->GetWidth() == c.wideCell);
      CHECK(vt.pool.getObject<isoobjRectangle>(bitmap.getCellId())->GetHeight() == 20);
    }
    TUnitVt vt;
    UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 100, 20, 4, 0, 256);
    bitmap.setBitCount(10, BitArray());
    CHECK(bitmap.getOffsets() == std::vector<int16_t>{0, 10, 20, 30, 40, 51, 62, 72, 82, 92, 102, 112});
    // One pointer per byte of each segment, at the x of the segment's first bit.
    CHECK(childrenOf(bitmap.getMainObject()) ==
          std::vector<TChild>{{bitmap.getPointerIds()[0], TIsoPos(0, 0)},
                              {bitmap.getPointerIds()[1], TIsoPos(40, 0)},
                              {bitmap.getPointerIds()[2], TIsoPos(62, 0)}});
    // Bits 4 and 5 sit at 8 and 9 of the padded layout, bits 6 to 9 at 16 to 19.
    const BitArray padded = bitmap.injectBits(bitsOf({0, 4, 5, 6, 9}));
    CHECK(padded == bitsOf({0, 8, 9, 16, 19}));
  }

  TEST_CASE("the objects of a row: two cells, their attributes, 510 patterns and a pointer per byte") {
    TUnitVt vt;
    const size_t before = vt.pool.GetNewObjectTotal();
    UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 100, 20, 4, 0, 400);
    std::map<uint32_t, int> types = typesOf(vt.pool);
    CHECK(vt.pool.GetNewObjectTotal() - before == 2 + 1 + 1 + 510 + 52 + 1);
    CHECK(types[14] == 2);          // Rectangles
    CHECK(types[24] == 1);          // Line Attributes
    CHECK(types[25] == 1);          // Fill Attributes
    CHECK(types[3] == 510 + 1);     // Containers, the main object with them
    CHECK(types[27] == 52);         // Object Pointers
    CHECK(bitmap.getPointerIds().size() == 52);
    // A copy shows its own bits with the source's objects.
    UtWidgetCustomBitmap copy(bitmap, "M", "copy");
    CHECK(vt.pool.GetNewObjectTotal() - before == 567 + 53);
    CHECK(copy.getPatternIds() == bitmap.getPatternIds());
    CHECK(copy.getCellId() == bitmap.getCellId());
    CHECK(copy.getWidth() == 100);
    CHECK(copy.getBitCount() == 0);
  }

  TEST_CASE("each byte points at the pattern of its value in its segment, an empty byte at nothing") {
    TUnitVt vt;
    UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 100, 20, 4, 0, 256);
    // Bits 0, 2 (byte 0: 5), 4, 5 (wide byte: 3), 9 (byte 2: 8).
    bitmap.setBitCount(10, bitsOf({0, 2, 4, 5, 9}));
    const auto& p = bitmap.getPointerIds();
    CHECK(pointerValue(vt.pool, p[0]) == bitmap.getPatternIds()[4]);
    CHECK(pointerValue(vt.pool, p[1]) == bitmap.getWidePatternIds()[2]);
    CHECK(pointerValue(vt.pool, p[2]) == bitmap.getPatternIds()[7]);
    // The pattern of 5: narrow cells at bits 0 and 2; of 3 in wide cells: at 0 and 11.
    auto* five = vt.pool.getObject<isoobjContainer>(bitmap.getPatternIds()[4]);
    auto* wideThree = vt.pool.getObject<isoobjContainer>(bitmap.getWidePatternIds()[2]);
    CHECK(childrenOf(five) == std::vector<TChild>{{bitmap.getCellId(), TIsoPos(0, 0)}, {bitmap.getCellId(), TIsoPos(20, 0)}});
    CHECK(childrenOf(wideThree) ==
          std::vector<TChild>{{bitmap.getWideCellId(), TIsoPos(0, 0)}, {bitmap.getWideCellId(), TIsoPos(11, 0)}});
    CHECK(five->GetWidth() == 80);
    CHECK(wideThree->GetWidth() == 88);
    CHECK(vt.pool.getObject<isoobjContainer>(bitmap.getPatternIds()[254])->GetChildCount() == 8);

    bitmap.setBits(bitsOf({1}));
    bitmap.showBitStatus(true);
    CHECK(pointerValue(vt.pool, p[0]) == bitmap.getPatternIds()[1]);
    CHECK(pointerValue(vt.pool, p[1]) == kNoId);
    CHECK(pointerValue(vt.pool, p[2]) == kNoId);
    // Bits past the count are cut off.
    CHECK(bitmap.cutBits(bitsOf({3, 12})) == bitsOf({3}));
  }

  TEST_CASE("the cell colours: hollow cells, no outline, and merged cells without gaps") {
    struct Case {
      ISO_COLOUR fill, line;
      uint32_t bits;
      uint8_t fillType, lineWidth;
      ISO_COLOUR fillColour, lineColour;
    };
    const Case cases[] = {
        {4, 0, 10, 2, 1, 4, 0},           // gaps: the outline colour
        {4, 0, 48, 2, 1, 4, 4},           // no gaps: the outline takes the fill colour
        {65535, 9, 10, 0, 1, 0, 9},       // hollow cells drawn by their outline
        {4, 65535, 10, 2, 0, 4, 0},       // no outline
    };
    for (const Case& c : cases) {
      CAPTURE(c.fill);
      CAPTURE(c.bits);
      TUnitVt vt;
      UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 480, 20, c.fill, c.line, 64);
      bitmap.setBitCount(c.bits, BitArray());
      auto* cell = vt.pool.getObject<isoobjRectangle>(bitmap.getCellId());
      auto* fill = vt.pool.getObject<isoobjFillAttrib>(cell->GetFillAttributes());
      auto* line = vt.pool.getObject<isoobjLineAttrib>(bitmap.getLineAttributesId());
      REQUIRE(fill != nullptr);
      REQUIRE(line != nullptr);
      CHECK(fill->getFillType() == c.fillType);
      CHECK(fill->getFillColour() == c.fillColour);
      CHECK(line->getLineWidth() == c.lineWidth);
      CHECK(line->getLineColour() == c.lineColour);
    }
  }

  TEST_CASE("on the VT a show sends one numeric value per changed byte and nothing for the same bits") {
    TUnitVt vt;
    UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 480, 20, 4, 0, 64);
    bitmap.setBitCount(48, bitsOf({0, 9}));
    bitmap.refresh(true);
    vt.upload();
    const auto& p = bitmap.getPointerIds();
    const auto& pat = bitmap.getPatternIds();
    size_t from = vt.mark();
    CHECK(bitmap.refresh(true));
    CHECK(vt.since(from).empty());
    // Byte 0 unchanged, byte 1 from 2 to 0, byte 5 from 0 to 0x81.
    bitmap.setBits(bitsOf({0, 40, 47}));
    CHECK(bitmap.needsUpdate());
    from = vt.mark();
    CHECK(bitmap.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(p[1], 0xFFFF), numericValue(p[5], pat[0x80])});
    CHECK(pointerValue(vt.pool, p[5]) == pat[0x80]);
    CHECK_FALSE(bitmap.needsUpdate());
    from = vt.mark();
    CHECK(bitmap.refresh(true));
    CHECK(vt.since(from).empty());
    // The same count again changes nothing, not even the bits.
    bitmap.setBitCount(48, bitsOf({1}));
    CHECK(bitmap.getBits() == bitsOf({0, 40, 47}));
  }

  TEST_CASE("a full queue or a refused command keeps the bytes for a later show and reports false") {
    TUnitVt vt;
    UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 480, 20, 4, 0, 64);
    bitmap.setBitCount(48, BitArray());
    bitmap.refresh(true);
    vt.upload();
    const auto& p = bitmap.getPointerIds();
    bitmap.setBits(bitsOf({0, 8}));
    // Fewer than 50 entries free beyond those in use.
    vt.link->lowFree = 60;
    vt.link->lowCount = 20;
    ++vt.link->lowDrains;
    Cdebug::getInstance().setRuleLevel("cUtWidBitmap", LEV_INFO, true);
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    size_t from = vt.mark();
    CHECK_FALSE(bitmap.refresh(true));
    const std::string log = capture.finish();
    Cdebug::getInstance().setRuleLevel("cUtWidBitmap", LEV_INFO, false);
    CHECK(vt.since(from).empty());
    CHECK(log.find("Command buffer full") != std::string::npos);
    CHECK(pointerValue(vt.pool, p[0]) == kNoId);
    vt.link->lowFree = 1000;
    vt.link->lowCount = 0;
    // Refused: the byte stays different and the local pointer as the VT has it.
    vt.link->refuseSends = true;
    CHECK_FALSE(bitmap.refresh(true));
    CHECK(pointerValue(vt.pool, p[0]) == kNoId);
    CHECK(bitmap.needsUpdate());
    vt.link->refuseSends = false;
    from = vt.mark();
    CHECK(bitmap.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(p[0], bitmap.getPatternIds()[0]),
                                               numericValue(p[1], bitmap.getPatternIds()[0])});
  }

  TEST_CASE("a new count after the upload waits for its sub pool, then sends every pointer once") {
    TUnitVt vt;
    UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 480, 20, 4, 0, 64);
    bitmap.setBitCount(10, BitArray());
    bitmap.refresh(true);
    vt.upload();
    bitmap.setBitCount(20, bitsOf({3}));
    // The main object, its pointers, the cells, the line attributes and every pattern go up again.
    const std::vector<uint16_t>& pending = vt.pool.GetPendingUploadIds();
    CHECK(pending.front() == bitmap.getObjectId());
    CHECK(std::count(pending.begin(), pending.end(), bitmap.getPatternIds()[200]) == 1);
    CHECK(std::count(pending.begin(), pending.end(), bitmap.getCellId()) == 1);
    const uint32_t number = bitmap.getAwaitedSubPool();
    REQUIRE(number != 0);
    bitmap.setBits(bitsOf({3, 12}));
    size_t from = vt.mark();
    CHECK_FALSE(bitmap.refresh(true));
    CHECK(vt.since(from).empty());
    // The sub pool goes out (the VT client empties the list) and arrives.
    vt.pool.ClearPendingUploadIds();
    vt.pool.EmitSignal(number + 1);
    CHECK(bitmap.getAwaitedSubPool() == number);
    vt.pool.EmitSignal(number);
    CHECK(bitmap.getAwaitedSubPool() == 0);
    from = vt.mark();
    CHECK(bitmap.refresh(true));
    const auto& p = bitmap.getPointerIds();
    // 20 bits with gaps: 482 / 20 = 24 rest 2; narrow 0..8, wide 9..10 at 16, narrow 11..19 at 24.
    REQUIRE(bitmap.getWideBegin() == 9);
    CHECK(vt.since(from).size() == 5);
    CHECK(vt.since(from)[0] == numericValue(p[0], bitmap.getPatternIds()[7]));
    from = vt.mark();
    CHECK(bitmap.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("after the bit count falls the shown row is the new layout and a refresh sends nothing more") {
    TUnitVt vt;
    UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 480, 20, 4, 0, 64);
    BitArray all;
    all.setRange(0, 48, true);
    bitmap.setBitCount(48, all);
    bitmap.refresh(true);
    vt.upload();
    bitmap.setBitCount(10, all);
    const uint32_t number = bitmap.getAwaitedSubPool();
    REQUIRE(number != 0);
    vt.pool.ClearPendingUploadIds();
    vt.pool.EmitSignal(number);
    size_t from = vt.mark();
    CHECK(bitmap.refresh(true));
    // 10 bits: narrow 0..3, wide 4..5 at 8, narrow 6..9 at 16: three pointers.
    CHECK(vt.since(from).size() == 3);
    CHECK_FALSE(bitmap.needsUpdate());
    from = vt.mark();
    for (int i = 0; i < 3; ++i) CHECK(bitmap.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("bit counts out of range are cut to the capacity or raised to one, with a log line") {
    TUnitVt vt;
    UtWidgetCustomBitmap bitmap(vt.pool, "M", "row", 480, 20, 4, 0, 30);
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    bitmap.setBitCount(31, BitArray());
    const uint32_t high = bitmap.getBitCount();
    bitmap.setBitCount(0, BitArray());
    const std::string log = capture.finish();
    CHECK(high == 30);
    CHECK(bitmap.getBitCount() == 1);
    CHECK(log.find("nBits too high! nBits 31 > maxBits 30") != std::string::npos);
    CHECK(log.find("nBits is zero! It must be at least 1") != std::string::npos);
    CHECK(bitmap.getMainObject()->GetChildCount() == 1);
  }
}
