// Icon placement and the built-in bitmap tables: which entry each VT, room and style gets, the fitted size and place, the shared pictures, and the tables' geometry.
#include <doctest/doctest.h>

#include <set>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmaps.h"
#include "protocol/ISO11783/ecu/src/isows/isowsIcons.h"
#include "protocol/ISO11783/ecu/tests/isowsTestSupport.h"
#include "protocol/ISO11783/objpool/src/helpers/pictureData.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"

using namespace isowstest;

namespace {

// The entries of the icon table whose picture this is.
std::set<int> entriesOf(const isoobjPictureGraphic& picture) {
  std::set<int> out;
  for (uint32_t i = 0; i < kIsowsIconBitmapCount; ++i) {
    const TIsoBitmapRecord* b = isowsGetIconBitmap(i);
    const bool runLength = (picture.GetOptions() & isoobjPictureGraphic::kRunLength) != 0;
    if (b->width == picture.GetActualWidth() && b->height == picture.GetActualHeight() && b->format == picture.GetFormat() &&
        b->runLength == runLength && b->size == picture.GetRawDataSize() &&
        Bytes(b->data, b->data + b->size) == Bytes(picture.GetRawData(), picture.GetRawData() + picture.GetRawDataSize()))
      out.insert(static_cast<int>(i));
  }
  return out;
}

// A pool for icons: a VT of the colours and key size, targets added by the test.
struct TIconRig : TPoolRig {
  TIconRig(uint8_t graphicType, uint8_t keyW, uint8_t keyH, uint16_t scaling, uint32_t style)
      : TPoolRig(graphicType, 480, keyW, keyH) {
    pool->SetPictureScaling(scaling);
    isowsIconResetStyle();
    isowsIconBegin(get(), style);
  }
  ~TIconRig() { isowsIconEnd(); }
  void key(uint16_t id) { REQUIRE(isoobjAddObject(true, get(), new isoobjKey(get(), id, 1, 1))); }
  void container(uint16_t id, uint16_t w, uint16_t h) { new isoobjContainer(get(), id, w, h, false); }
  void button(uint16_t id, uint16_t w, uint16_t h) { new isoobjButton(get(), id, w, h, 0, 1, 1, 0); }
  const isoobjPictureGraphic* picture(uint16_t target) const {
    const auto c = children(target);
    return c.size() == 1 ? object<isoobjPictureGraphic>(static_cast<uint16_t>(c[0][0])) : nullptr;
  }
};

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("icon selection by colours, room and style, fitted and centred in the target") {
    enum TTarget { Key, Container, Button };
    struct TCase {
      const char* what;
      uint8_t graphicType;
      uint32_t style;
      uint16_t scaling;
      TTarget target;
      uint16_t w, h;  // the target's own size, or the VT's key size for a key
      uint32_t icon;
      int entry;
      ISO_COLOUR transparency;
      uint16_t shown;
      int x, y;
    };
    const TCase cases[] = {
        {"home key, 256 colours, style 2, whole factors", 2, 2, 1, Key, 80, 80, 0, 30, 1, 64, 8, 8},
        {"home key, 16 colours", 1, 2, 1, Key, 80, 80, 0, 31, 1, 60, 10, 24},
        {"home key, first set", 2, 0, 1, Key, 80, 80, 0, 25, 1, 64, 8, 8},
        {"whole factors on keys only: a key", 2, 0, 2, Key, 60, 32, 3, 24, 1, 32, 14, 0},
        {"whole factors on keys only: a container scales freely", 2, 0, 2, Container, 48, 48, 3, 24, 1, 48, 0, 0},
        {"run, 256 colours large: 147 transparent", 2, 0, 0, Container, 128, 100, 1, 82, 147, 100, 14, 0},
        {"run, 256 colours small, style 2", 2, 2, 1, Container, 60, 32, 1, 84, 147, 60, 0, 0},
        {"run, 16 colours, room for the large one", 1, 0, 1, Container, 68, 68, 1, 83, 1, 68, 0, 0},
        {"run, 16 colours, a pixel short of it", 1, 0, 1, Container, 68, 67, 1, 81, 1, 64, 2, 1},
        {"boom, 2 colours with room", 0, 0, 1, Button, 58, 53, 2, 73, 1, 58, 0, 0},
        {"open padlock, 256 colours, 24 x 24 room", 2, 0, 1, Button, 30, 30, 4, 56, 1, 24, 3, 3},
        {"open padlock, 256 colours, 23 wide", 2, 0, 1, Button, 23, 30, 4, 55, 1, 20, 1, 5},
        {"closed padlock, 16 colours", 1, 0, 1, Button, 23, 30, 5, 50, 1, 20, 1, 5},
        {"accept, first set small", 2, 0, 1, Button, 22, 40, 6, 0, 1, 18, 2, 11},
        {"accept, first set on 16 colours", 1, 0, 1, Button, 23, 23, 6, 1, 1, 23, 0, 0},
        {"accept, second set large", 2, 2, 1, Container, 64, 64, 6, 3, 147, 64, 0, 0},
        {"escape, second set on 2 colours", 0, 2, 1, Container, 60, 32, 7, 17, 1, 60, 0, 0},
        {"escape, first set", 2, 0, 1, Container, 60, 32, 7, 14, 1, 23, 18, 4},
        {"attention, large", 2, 0, 1, Container, 80, 100, 8, 61, 1, 72, 4, 1},
        {"up, second set on 16 colours", 1, 2, 1, Key, 60, 32, 9, 77, 1, 60, 0, 0},
        {"down, second set large", 2, 2, 1, Key, 64, 64, 10, 20, 1, 64, 0, 0},
        {"enter, first set small", 2, 0, 1, Key, 60, 32, 11, 39, 1, 32, 14, 0},
        {"back, second set small", 2, 2, 1, Key, 60, 32, 12, 11, 1, 60, 0, 0},
        {"banner, 256 colours with room", 2, 0, 0, Container, 395, 143, 13, 70, 1, 395, 0, 0},
        {"banner, 16 colours with room", 1, 0, 0, Container, 395, 143, 13, 69, 1, 395, 0, 0},
        {"banner, one pixel short", 2, 0, 1, Container, 394, 143, 13, 68, 1, 360, 17, 7},
        {"designator picture", 2, 0, 1, Key, 60, 40, 14, 32, 1, 60, 0, 1},
    };
    for (const TCase& c : cases) {
      CAPTURE(c.what);
      const bool key = c.target == Key;
      TIconRig rig(c.graphicType, key ? static_cast<uint8_t>(c.w) : 60, key ? static_cast<uint8_t>(c.h) : 32, c.scaling,
                   c.style);
      if (key) rig.key(4000);
      if (c.target == Container) rig.container(4000, c.w, c.h);
      if (c.target == Button) rig.button(4000, c.w, c.h);
      REQUIRE(isowsIconPlace(4000, c.icon));
      const isoobjPictureGraphic* picture = rig.picture(4000);
      REQUIRE(picture != nullptr);
      CHECK(entriesOf(*picture) == std::set<int>{c.entry});
      CHECK(picture->GetTransparencyColour() == c.transparency);
      CHECK((picture->GetOptions() & 1) == 1);
      CHECK(picture->GetWidth() == c.shown);
      CHECK(rig.children(4000)[0] == std::vector<int>{picture->getObjectId(), c.x, c.y});
      CHECK(picture->IsSoftKeyArea());
    }
  }

  TEST_CASE("targets and icons that give no picture: false and nothing made") {
    {
      TIconRig rig(2, 60, 32, 1, 0);
      rig.key(4000);
      rig.container(4001, 20, 20);  // the 32 x 32 entry's whole factor is 0
      new isoobjPictureGraphic(rig.get(), 4002, 1, 1, 1, Bytes{0}.data(), 2, 0, 0, 0);
      const size_t before = rig.pool->GetNewObjectTotal();
      CHECK_FALSE(isowsIconPlace(4000, 15));
      CHECK_FALSE(isowsIconPlace(4999, 0));  // no such object
      CHECK_FALSE(isowsIconPlace(4001, 3));
      CHECK_FALSE(isowsIconPlace(4002, 3));  // a picture takes no icon
      CHECK(rig.pool->GetNewObjectTotal() == before);
    }
    // A VT without soft keys gives keys no room.
    TIconRig noKeys(2, 0, 0, 0, 0);
    noKeys.key(4000);
    CHECK_FALSE(isowsIconPlace(4000, 0));
  }

  TEST_CASE("one picture per icon and displayed width in a run, a new one after the cache is full or the pool refused") {
    TIconRig rig(2, 60, 32, 0, 0);
    rig.key(4000);
    rig.key(4001);
    rig.key(4002);
    REQUIRE(isowsIconPlace(4000, 9));
    REQUIRE(isowsIconPlace(4001, 9));
    REQUIRE(isowsIconPlace(4002, 10));
    CHECK(rig.children(4000)[0][0] == rig.children(4001)[0][0]);
    CHECK(rig.children(4002)[0][0] != rig.children(4000)[0][0]);

    // Widths 64 to 164 of the 64 x 64 home icon: 101 pictures, of which the cache holds 100.
    for (uint16_t w = 64; w <= 164; ++w) {
      rig.container(static_cast<uint16_t>(5000 + w), w, 1000);
      REQUIRE(isowsIconPlace(static_cast<uint16_t>(5000 + w), 0));
      REQUIRE(rig.picture(static_cast<uint16_t>(5000 + w))->GetWidth() == w);
    }
    rig.container(6000, 64, 1000);
    rig.container(6001, 164, 1000);
    REQUIRE(isowsIconPlace(6000, 0));
    REQUIRE(isowsIconPlace(6001, 0));
    CHECK(rig.children(6000)[0][0] == rig.children(5064)[0][0]);
    CHECK(rig.children(6001)[0][0] != rig.children(5164)[0][0]);

    // A new run starts an empty cache; a picture the pool did not take is not shared later.
    isowsIconEnd();
    isowsIconBegin(rig.get(), 0);
    rig.pool->MergeNewObjects();  // no new-object list: the pool takes nothing
    CHECK_FALSE(isowsIconPlace(4000, 11));
    CHECK(rig.children(4000).size() == 1);
    rig.pool->CreateNewObjectList(10);
    REQUIRE(isowsIconPlace(4001, 11));
    CHECK(rig.object<isoobjPictureGraphic>(static_cast<uint16_t>(rig.children(4001)[1][0])) != nullptr);
    REQUIRE(isowsIconPlace(4002, 9));
    CHECK(rig.children(4002)[1][0] != rig.children(4000)[0][0]);
  }

  TEST_CASE("the first non-zero icon style holds for the rest of the run of the program") {
    TPoolRig rig(2, 480, 60, 32);
    isowsIconResetStyle();
    struct TStep {
      uint32_t style;
      int entry;  // of icon 9 in a 60 x 32 key
    };
    const TStep steps[] = {{0, 43}, {2, 75}, {0, 75}, {5, 75}};
    for (const TStep& s : steps) {
      CAPTURE(s.style);
      isowsIconBegin(rig.get(), s.style);
      const uint16_t id = rig.pool->GetFreeObjectId();
      REQUIRE(isoobjAddObject(true, rig.get(), new isoobjKey(rig.get(), id, 1, 1)));
      REQUIRE(isowsIconPlace(id, 9));
      const auto c = rig.children(id);
      CHECK(entriesOf(*rig.object<isoobjPictureGraphic>(static_cast<uint16_t>(c[0][0]))) == std::set<int>{s.entry});
      isowsIconEnd();
      rig.pool->CreateNewObjectList(10);
    }
    isowsIconResetStyle();
  }

  TEST_CASE("built-in tables: every entry of its size, format and coding, its data exactly the rows it claims") {
    struct TGroup {
      uint16_t w, h;
      uint8_t format;
      bool runLength;
      std::vector<uint32_t> entries;
    };
    const TGroup icons[] = {
        {64, 64, 2, true, {3, 12, 16, 20, 25, 26, 28, 30, 35, 38, 40, 42, 44, 53, 57, 74, 76, 82, 85}},
        {60, 32, 2, true, {2, 11, 15, 19, 27, 29, 34, 75, 84}},
        {60, 32, 0, false, {4, 13, 17, 21, 31, 36, 77, 86}},
        {32, 32, 0, false, {24, 37, 43, 81}},
        {32, 32, 0, true, {39, 41}},
        {24, 24, 2, true, {52, 56}},
        {10, 10, 0, false, {50, 54}},
        {10, 10, 2, true, {51, 55}},
        {18, 18, 0, false, {0}},
        {23, 23, 0, false, {1, 14}},
        {60, 37, 0, false, {32}},
        {15, 28, 0, false, {60}},
        {36, 49, 2, true, {61}},
        {180, 64, 0, false, {68}},
        {395, 143, 0, true, {69}},
        {395, 143, 2, true, {70}},
        {32, 29, 0, false, {72}},
        {58, 53, 0, false, {73}},
        {68, 68, 0, false, {83}},
    };
    const TGroup frames[] = {
        {10, 11, 2, true, {0, 2}}, {11, 11, 2, false, {1, 3}}, {4, 8, 2, false, {4, 10}}, {10, 6, 2, true, {5}},
        {7, 6, 2, false, {6}},     {7, 6, 2, true, {8}},       {11, 13, 2, false, {7}},   {4, 5, 2, true, {9}},
    };
    std::vector<uint32_t> allSymbols;
    for (uint32_t i = 0; i < kIsowsSymbolBitmapCount; ++i) allSymbols.push_back(i);
    const TGroup symbols[] = {{12, 12, 2, true, allSymbols}};

    auto checkEntry = [](const TIsoBitmapRecord* b, const TGroup& g) {
      REQUIRE(b != nullptr);
      CHECK(b->width == g.w);
      CHECK(b->height == g.h);
      CHECK(b->format == g.format);
      CHECK(b->runLength == g.runLength);
      const size_t rows = static_cast<size_t>(isoobjPictureRowBytes(b->width, g.format == 0 ? 1 : g.format == 1 ? 4 : 8, 1)) * b->height;
      if (!b->runLength) {
        CHECK(b->size == rows);
        return;
      }
      std::vector<uint8_t> out(rows + 1);
      CHECK(isoobjDecodeRunLength(out.data(), out.size(), b->data, b->size) == rows);
    };
    for (const TGroup& g : icons)
      for (uint32_t i : g.entries) {
        CAPTURE(i);
        checkEntry(isowsGetIconBitmap(i), g);
      }
    for (const TGroup& g : frames)
      for (uint32_t i : g.entries) {
        CAPTURE(i);
        checkEntry(isowsGetFrameBitmap(i), g);
      }
    for (uint32_t i : symbols[0].entries) {
      CAPTURE(i);
      checkEntry(isowsGetSymbolBitmap(i), symbols[0]);
    }
    CHECK(isowsGetIconBitmap(kIsowsIconBitmapCount) == nullptr);
    CHECK(isowsGetFrameBitmap(kIsowsFrameBitmapCount) == nullptr);
    CHECK(isowsGetSymbolBitmap(kIsowsSymbolBitmapCount) == nullptr);
    // Each used icon is drawn: no entry of the selection table is blank.
    for (const TGroup& g : icons)
      for (uint32_t i : g.entries) {
        const TIsoBitmapRecord* b = isowsGetIconBitmap(i);
        std::vector<uint8_t> rows(static_cast<size_t>(isoobjPictureRowBytes(b->width, g.format == 0 ? 1 : 8, 1)) * b->height);
        if (b->runLength) isoobjDecodeRunLength(rows.data(), rows.size(), b->data, b->size);
        else rows.assign(b->data, b->data + b->size);
        CAPTURE(i);
        CHECK(std::set<uint8_t>(rows.begin(), rows.end()).size() > 1);
      }
  }
}
