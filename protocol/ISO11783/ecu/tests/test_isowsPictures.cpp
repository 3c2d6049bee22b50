// Picture Graphic, Output Line and Output Rectangle objects added to a pool: placement, centring, replacement and the failures that leave nothing behind.
#include <doctest/doctest.h>

#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"
#include "protocol/ISO11783/ecu/tests/isowsTestSupport.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "tests/support/testFolder.h"

using namespace isowstest;
using namespace IsoWsObjFunctions;

namespace {

// A 20 x 10 picture at 8 bits, every pixel of colour 5.
struct TRecord {
  std::vector<uint8_t> pixels;
  TIsoBitmapRecord record;
  TRecord(uint16_t w = 20, uint16_t h = 10, bool runLength = false) : pixels(static_cast<size_t>(w) * h, 5) {
    record = TIsoBitmapRecord{w, h, 2, runLength, static_cast<uint32_t>(pixels.size()), pixels.data()};
  }
};

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("createPictureGraphic centres the displayed size in the parent, scaling the height with a given width") {
    struct TCase {
      uint16_t cx, cy, width;
      std::vector<int> placedAt;  // x, y
      uint16_t shownWidth;
    };
    const TCase cases[] = {
        {kIsoNoObject, kIsoNoObject, 40, {10, 6}, 40},  // 40 x 20 in the middle of 60 x 32
        {kIsoNoObject, kIsoNoObject, 0, {20, 11}, 20},  // its own 20 x 10
        {30, kIsoNoObject, 0, {20, 11}, 20},
        {5, 4, 0, {-5, -1}, 20},  // the centre given: the picture may start outside the parent
    };
    for (const TCase& c : cases) {
      CAPTURE(c.width);
      TPoolRig rig;
      TRecord r;
      uint16_t id = 0;
      REQUIRE(createPictureGraphic(rig.get(), &r.record, c.cx, c.cy, 3000, false, kIsoNoObject, 1, &id, c.width));
      REQUIRE(rig.children().size() == 1);
      CHECK(rig.children()[0] == std::vector<int>{id, c.placedAt[0], c.placedAt[1]});
      const auto* picture = rig.object<isoobjPictureGraphic>(id);
      REQUIRE(picture != nullptr);
      CHECK(picture->GetWidth() == c.shownWidth);
      CHECK(picture->GetActualWidth() == 20);
      CHECK(picture->GetActualHeight() == 10);
    }
  }

  TEST_CASE("addPicture copies the record, takes its run-length flag and places in front, before an id or at the end") {
    TPoolRig rig;
    TRecord plain, packed(4, 2, true);
    uint16_t a = 0, b = 0, c = 0, d = 0;
    REQUIRE(addPicture(rig.get(), &plain.record, 1, 2, 3000, false, kIsoNoObject, 7, &a));
    REQUIRE(addPicture(rig.get(), &packed.record, 3, 4, 3000, true, kIsoNoObject, 7, &b));
    REQUIRE(addPicture(rig.get(), &plain.record, 5, 6, 3000, false, a, 7, &c));
    REQUIRE(addPicture(rig.get(), &plain.record, 7, 8, 3000, false, 4321, 7, &d));  // no such child: at the end
    CHECK(rig.children() == std::vector<std::vector<int>>{{b, 3, 4}, {c, 5, 6}, {a, 1, 2}, {d, 7, 8}});

    const auto* first = rig.object<isoobjPictureGraphic>(a);
    const auto* second = rig.object<isoobjPictureGraphic>(b);
    REQUIRE(first != nullptr);
    REQUIRE(second != nullptr);
    CHECK(first->GetOptions() == 1);   // transparent
    CHECK(second->GetOptions() == 5);  // transparent, run-length
    CHECK(first->GetTransparencyColour() == 7);
    CHECK(first->GetFormat() == 2);
    plain.pixels[0] = 99;  // the picture holds its own copy
    REQUIRE(first->GetRawDataSize() == 200);
    CHECK(first->GetRawData()[0] == 5);
  }

  TEST_CASE("pictures that cannot be made or placed: false, with what was made reported") {
    TRecord r;
    SUBCASE("no record") {
      TPoolRig rig;
      uint16_t id = 0;
      CHECK_FALSE(addPicture(rig.get(), nullptr, 0, 0, 3000, false, kIsoNoObject, 1, &id));
      CHECK(id == kIsoNoObject);
      CHECK_FALSE(createPictureGraphic(rig.get(), nullptr, 0, 0, 3000, false, kIsoNoObject, 1, &id));
      CHECK(rig.pool->GetNewObjectTotal() == 0);
    }
    SUBCASE("no free id: nothing is registered under 65535") {
      TPoolRig rig;
      rig.exhaustIds();
      uint16_t id = 0;
      CHECK_FALSE(addPicture(rig.get(), &r.record, 0, 0, 3000, false, kIsoNoObject, 1, &id));
      CHECK(id == kIsoNoObject);
      CHECK(rig.pool->GetNewObjectTotal() == 0);
      CHECK(rig.children().empty());
    }
    SUBCASE("a parent that is not there: the picture stays, unplaced, and its id is given") {
      TPoolRig rig;
      uint16_t id = kIsoNoObject;
      CHECK_FALSE(createPictureGraphic(rig.get(), &r.record, kIsoNoObject, kIsoNoObject, 3999, false, kIsoNoObject, 1,
                                       &id));
      CHECK(id != kIsoNoObject);
      CHECK(rig.object<isoobjPictureGraphic>(id) != nullptr);
    }
    SUBCASE("files: a missing one makes nothing, a good one a picture of its pixels") {
      TPoolRig rig;
      TestFolder folder;
      uint16_t id = 0;
      CHECK_FALSE(loadPictureGraphic(rig.get(), folder.file("none.bmp"), 30, 16, 3000, false, kIsoNoObject, 1, &id));
      CHECK(id == kIsoNoObject);
      TBmp bmp;
      bmp.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
      writeBytes(folder.file("p.bmp"), bmp.bytes());
      REQUIRE(addPictureFromFile(rig.get(), folder.file("p.bmp"), 2, 3, 3000, false, kIsoNoObject, 1, &id));
      const auto* picture = rig.object<isoobjPictureGraphic>(id);
      REQUIRE(picture != nullptr);
      CHECK(Bytes(picture->GetRawData(), picture->GetRawData() + picture->GetRawDataSize()) == bmp.pixels);
    }
  }

  TEST_CASE("replacePicture puts new data under the old id, keeping its options and, for width 0, its displayed width") {
    TPoolRig rig;
    TRecord first;
    uint16_t id = 0;
    REQUIRE(addPicture(rig.get(), &first.record, 0, 0, 3000, false, kIsoNoObject, 1, &id, 30));
    rig.pool->MergeNewObjects();
    rig.pool->CreateNewObjectList(10);
    TRecord second(8, 4, true);
    REQUIRE(replacePicture(rig.get(), id, &second.record, 9, 0));
    const auto* picture = rig.object<isoobjPictureGraphic>(id);
    REQUIRE(picture != nullptr);
    CHECK(picture->GetActualWidth() == 8);
    CHECK(picture->GetWidth() == 30);
    CHECK(picture->GetOptions() == 5);
    CHECK(picture->GetTransparencyColour() == 9);
    CHECK(rig.children().size() == 1);  // still referred to once
    CHECK_FALSE(replacePicture(rig.get(), 3000, &second.record, 9, 0));  // a container is no picture
    CHECK_FALSE(replacePicture(rig.get(), 4444, &second.record, 9, 0));
    TestFolder folder;
    CHECK_FALSE(replacePictureFromFile(rig.get(), id, folder.file("none.bmp"), 1, 0));
  }

  TEST_CASE("addLine and addRectangle make their own attributes unless given some, and place the shape") {
    TPoolRig rig;
    REQUIRE(addLine(rig.get(), 2, 3, 40, 0, 3000, false, kIsoNoObject, kIsoNoObject, 2, 12));
    REQUIRE(addRectangle(rig.get(), 0, 0, 60, 32, 3000, true, kIsoNoObject, kIsoNoObject, 1, 0, kIsoNoObject));
    const auto children = rig.children();
    REQUIRE(children.size() == 2);
    const auto* rectangle = rig.object<isoobjRectangle>(static_cast<uint16_t>(children[0][0]));
    const auto* line = rig.object<isoobjLine>(static_cast<uint16_t>(children[1][0]));
    REQUIRE(rectangle != nullptr);
    REQUIRE(line != nullptr);
    CHECK(children[1] == std::vector<int>{children[1][0], 2, 3});
    CHECK(line->GetWidth() == 40);
    const auto* lineAttributes = rig.object<isoobjLineAttrib>(line->GetLineAttributes());
    REQUIRE(lineAttributes != nullptr);
    CHECK(lineAttributes->getLineWidth() == 2);
    CHECK(lineAttributes->getLineColour() == 12);
    CHECK(lineAttributes->getLineArt() == isoobjLineAttrib::kSolid);
    const auto* border = rig.object<isoobjLineAttrib>(rectangle->GetLineAttributes());
    const auto* fill = rig.object<isoobjFillAttrib>(rectangle->GetFillAttributes());
    REQUIRE(border != nullptr);
    REQUIRE(fill != nullptr);
    CHECK(border->getLineColour() == 0);
    CHECK(fill->getFillType() == 0);

    // Given attributes are referred to, not made; a parent of 65535 leaves the shape unplaced.
    const size_t before = rig.pool->GetNewObjectTotal();
    REQUIRE(addRectangle(rig.get(), 0, 0, 5, 5, kIsoNoObject, false, kIsoNoObject, line->GetLineAttributes(), 1, 0,
                         rectangle->GetFillAttributes()));
    CHECK(rig.pool->GetNewObjectTotal() == before + 1);
    CHECK(rig.children().size() == 2);
    CHECK_FALSE(addLine(rig.get(), 0, 0, 5, 5, 3999, false, kIsoNoObject, kIsoNoObject, 1, 0));

    TPoolRig full;
    full.exhaustIds();
    CHECK_FALSE(addLine(full.get(), 0, 0, 5, 5, 3000, false, kIsoNoObject, kIsoNoObject, 1, 0));
    CHECK_FALSE(addRectangle(full.get(), 0, 0, 5, 5, 3000, false, kIsoNoObject, kIsoNoObject, 1, 0, kIsoNoObject));
    CHECK(full.pool->GetNewObjectTotal() == 0);
  }
}
