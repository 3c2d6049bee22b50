// Drawing objects: rectangle, polygon and meter events, polygon rescaling and scaling, command scaling, and the picture's height, 8-bit conversion, colours and scaling.
#include <doctest/doctest.h>

#include <vector>

#include "protocol/ISO11783/objpool/src/helpers/isoColourPalette.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputMeter.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

namespace {
uint8_t send(ObjectPool& pool, TIsoEventBase&& event) {
  pool.HandleEvent(event);
  return event.GetErrorBits();
}
int notifications(ObjectPool& pool) {
  int count = 0;
  while (TIsoEventBase* note = pool.GetNotification()) {
    ++count;
    delete note;
  }
  return count;
}
TIsoEventItemGeometry polygonScale(uint16_t id, uint16_t width, uint16_t height) {
  return TIsoEventItemGeometry(kEvChangePolygonScale, id, kIsoAnyType, 0, TIsoPos(), TIsoSize(width, height));
}
TIsoEventItemGeometry polygonPoint(uint16_t id, uint8_t index, int16_t x, int16_t y) {
  return TIsoEventItemGeometry(kEvChangePolygonPoint, id, kIsoAnyType, index, TIsoPos(x, y), TIsoSize());
}
IsoPoolCodec::TIsoCommand changeAttribute(uint16_t id, uint8_t attribute, uint32_t value) {
  IsoPoolCodec::TIsoCommand command;
  command.functionCode = IsoPoolCodec::kChangeAttribute;
  command.changeAttribute.objectId = id;
  command.changeAttribute.attributeId = attribute;
  for (int i = 0; i < 4; ++i) command.changeAttribute.value[i] = static_cast<uint8_t>(value >> (8 * i));
  return command;
}
uint32_t attributeValue(const IsoPoolCodec::TIsoCommand& command) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(command.changeAttribute.value[i]) << (8 * i);
  return value;
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("a polygon rescales its points to a new box and keeps them on a plain size change") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* polygon = new isoobjPolygon(&pool, 1, 100, 40, 5, 0, kIsoNoObject);
    polygon->AddPointXY(50, 25);
    polygon->AddPointXY(99, 40);
    polygon->AddPointXY(-3, 0);
    auto* flat = new isoobjPolygon(&pool, 2, 0, 40, 5, 0, kIsoNoObject);
    flat->AddPointXY(7, 20);
    pool.MergeNewObjects();
    CHECK(send(pool, polygonScale(1, 150, 40)) == 0);
    CHECK(polygon->GetPoints()[0] == TIsoPos(75, 25));
    CHECK(polygon->GetPoints()[1] == TIsoPos(149, 40));  // 148.5 rounds up
    CHECK(polygon->GetPoints()[2] == TIsoPos(-5, 0));    // -4.5 mirrors 4.5
    CHECK(polygon->GetWidth() == 150);
    CHECK(notifications(pool) == 1);
    CHECK(send(pool, polygonScale(1, 150, 40)) == 0);  // the same size: nothing
    CHECK(notifications(pool) == 0);
    CHECK(send(pool, polygonScale(2, 30, 80)) == 0);
    CHECK(flat->GetPoints()[0] == TIsoPos(7, 40));  // x kept: the old width was 0
    CHECK(send(pool, TIsoEventSize(kEvChangeSize, 1, kIsoAnyType, 300, 80)) == 0);
    CHECK(polygon->GetPoints()[0] == TIsoPos(75, 25));
    CHECK(polygon->GetHeight() == 80);
  }

  TEST_CASE("a polygon point change needs an index inside the points") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* polygon = new isoobjPolygon(&pool, 1, 100, 40, 5, 0, kIsoNoObject);
    polygon->AddPointXY(1, 2);
    pool.MergeNewObjects();
    CHECK(send(pool, polygonPoint(1, 1, 9, 9)) == kErrInvalidAttribute);
    CHECK(polygon->GetPoints().size() == 1);
    CHECK(send(pool, polygonPoint(1, 0, 9, 8)) == 0);
    CHECK(polygon->GetPoints()[0] == TIsoPos(9, 8));
    CHECK_FALSE(polygon->SetPointXY(1, 0, 0));
    CHECK(polygon->SetPointXY(0, 3, 4));
  }

  TEST_CASE("shape attributes are checked by kind and the VT version") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* rectangle = new isoobjRectangle(&pool, 1, 40, 20, 5, 0, 6);
    auto* polygon = new isoobjPolygon(&pool, 2, 40, 20, 5, 0, 6);
    auto* meter = new isoobjOutputMeter(&pool, 3, 80, 0, 100, 0, 5, kIsoNoObject, 10, 91, 270, 1, 2, 3);
    pool.MergeNewObjects();
    struct Case {
      uint16_t id;
      uint8_t attribute;
      uint32_t value;
      uint8_t errors;
    };
    for (const Case c : {Case{1, 1, 0xFFFF, kErrInvalidValue}, Case{1, 5, 0xFFFF, 0}, Case{1, 4, 16, kErrInvalidValue},
                         Case{1, 4, 15, 0}, Case{1, 6, 0, kErrInvalidAttribute}, Case{2, 3, 0xFFFF, kErrInvalidValue},
                         Case{2, 5, 4, kErrInvalidValue}, Case{2, 5, 3, 0}, Case{2, 1, 77, 0},
                         Case{3, 7, 181, kErrInvalidValue}, Case{3, 8, 180, 0}, Case{3, 5, 16, kErrInvalidValue},
                         Case{3, 12, 0, kErrInvalidAttribute}}) {
      CAPTURE(c.id);
      CAPTURE(int(c.attribute));
      CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, c.id, kIsoAnyType, c.attribute, c.value)) == c.errors);
    }
    CHECK(rectangle->GetFillAttributes() == 0xFFFF);
    CHECK(rectangle->GetLineSuppression() == 15);
    CHECK(polygon->GetPolygonType() == 3);
    CHECK(polygon->GetWidth() == 77);
    CHECK(meter->GetStartAngle() == 45);  // 91 degrees
    CHECK(meter->GetEndAngle() == 180);
    pool.SetVtInfo(fullVt(1));
    for (uint16_t id : {1, 2, 3})
      CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, id, kIsoAnyType, 1, 60)) == kErrInvalidAttribute);
  }

  TEST_CASE("a meter is square: a size change takes only the width and its value stays in 16 bits") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    new isoobjNumberVariable(&pool, 30, 70000);
    auto* meter = new isoobjOutputMeter(&pool, 1, 80, 0, 100, 0, 5, kIsoNoObject, 10, 0, 180, 1, 2, 3);
    auto* linked = new isoobjOutputMeter(&pool, 2, 80, 0, 100, 0, 5, 30, 10, 0, 180, 1, 2, 3);
    pool.MergeNewObjects();
    CHECK(send(pool, TIsoEventSize(kEvChangeSize, 1, kIsoAnyType, 80, 120)) == 0);
    CHECK(notifications(pool) == 0);
    CHECK(meter->GetHeight() == 80);
    CHECK(send(pool, TIsoEventSize(kEvChangeSize, 1, kIsoAnyType, 60, 120)) == 0);
    CHECK(meter->GetHeight() == 60);
    CHECK(linked->GetValue() == static_cast<uint16_t>(70000));
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 1, kIsoAnyType, 65536)) == kErrInvalidAttribute);
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 1, kIsoAnyType, 65535)) == 0);
    CHECK(meter->GetValue() == 65535);
    CHECK(send(pool, TIsoEventSize(kEvChangeValue, 1, kIsoAnyType, 1, 1)) == kErrInvalidObject);
  }

  TEST_CASE("shapes scale their sizes and polygon points keep their sign") {
    isoobjPolygon polygon(nullptr, 1, 101, 40, 5, 0, kIsoNoObject);
    polygon.AddPointXY(-3, 7);
    polygon.AddPointXY(32767, -32768);
    REQUIRE(polygon.ScaleBy(0.5f));
    CHECK(polygon.GetWidth() == 50);
    CHECK(polygon.GetPoints()[0] == TIsoPos(-1, 3));
    CHECK(polygon.GetPoints()[1] == TIsoPos(16383, -16384));
    isoobjRectangle rectangle(nullptr, 2, 101, 41, 5, 0, 6);
    REQUIRE(rectangle.ScaleBy(2.5f));
    CHECK(rectangle.GetWidth() == 252);
    CHECK(rectangle.GetHeight() == 102);
    isoobjOutputMeter meter(nullptr, 3, 81, 0, 100, 0, 5, kIsoNoObject, 10, 0, 180, 1, 2, 3);
    REQUIRE(meter.ScaleBy(0.5f));
    CHECK(meter.GetWidth() == 40);
  }

  TEST_CASE("commands to rectangles and polygons get their sizes scaled and offset") {
    isoobjRectangle rectangle(nullptr, 1, 40, 20, 5, 0, 6);
    isoobjPolygon polygon(nullptr, 2, 40, 20, 5, 0, kIsoNoObject);
    const TIsoPos offset(3, 4);
    IsoPoolCodec::TIsoCommand size;
    size.functionCode = IsoPoolCodec::kChangeSize;
    size.changeSize.width = 100;
    size.changeSize.height = 50;
    rectangle.ScaleCommand(1.5f, offset, size);
    CHECK(size.changeSize.width == 153);
    CHECK(size.changeSize.height == 79);
    struct Case {
      isobaseObj* object;
      uint8_t attribute;
      uint32_t value;
      uint32_t scaled;
    };
    // Rectangle: 2 width, 3 height; polygon: 1 width, 2 height; the whole 32-bit value counts.
    for (const Case c : {Case{&rectangle, 2, 100, 153}, Case{&rectangle, 3, 100, 154}, Case{&rectangle, 4, 100, 100},
                         Case{&rectangle, 1, 100, 100}, Case{&polygon, 1, 100, 153}, Case{&polygon, 2, 100, 154},
                         Case{&polygon, 3, 100, 100}, Case{&polygon, 1, 0x10000, 0x18003}}) {
      IsoPoolCodec::TIsoCommand command = changeAttribute(1, c.attribute, c.value);
      c.object->ScaleCommand(1.5f, offset, command);
      CAPTURE(c.object->getObjectType());
      CAPTURE(int(c.attribute));
      CHECK(attributeValue(command) == c.scaled);
    }
    IsoPoolCodec::TIsoCommand other;
    other.functionCode = IsoPoolCodec::kChangeNumericValue;
    other.changeNumericValue.value = 100;
    polygon.ScaleCommand(2.0f, offset, other);
    CHECK(other.changeNumericValue.value == 100);
  }

  TEST_CASE("a picture's height follows its width rounded to the nearest") {
    struct Case {
      uint16_t actualWidth;
      uint16_t actualHeight;
      uint16_t width;
      uint16_t height;
    };
    for (const Case c : {Case{3, 2, 4, 3}, Case{3, 2, 2, 1}, Case{200, 66, 100, 33}, Case{3, 2, 0, 2}, Case{0, 5, 9, 0},
                         Case{0, 5, 0, 0}, Case{65535, 65535, 65534, 65534}}) {
      isoobjPictureGraphic picture(nullptr, 1, c.actualWidth, c.actualHeight, 0, nullptr, 0, 0, 1, c.width);
      CAPTURE(c.actualWidth);
      CAPTURE(c.width);
      CHECK(picture.GetHeight() == c.height);
    }
    isoobjPictureGraphic picture(nullptr, 1, 3, 2, 0, nullptr, 0, 0, 1, 0);
    picture.SetWidth(4);
    CHECK(picture.GetHeight() == 3);
    picture.SetActualSize(200, 66);
    CHECK(picture.GetHeight() == 1);  // (66 x 4 + 100) / 200
  }

  TEST_CASE("picture attribute changes keep the run-length flag and need no VT version") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt(1));
    const uint8_t data[] = {3, 1};
    auto* picture = new isoobjPictureGraphic(&pool, 1, 3, 2, 2, data, 2, 5, 1, 0);
    pool.MergeNewObjects();
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 2, 0)) == 0);
    CHECK(picture->GetOptions() == 4);
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 2, 3)) == 0);
    CHECK(picture->GetOptions() == 7);
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 1, 6)) == 0);
    CHECK(picture->GetHeight() == 4);
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 3, 9)) == 0);
    CHECK(picture->GetTransparencyColour() == 9);
    CHECK(notifications(pool) == 4);
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 4, 0)) == kErrInvalidAttribute);
  }

  TEST_CASE("a monochrome picture converts to one byte per pixel row by row") {
    // 9 x 2: two bytes per row; the second row comes from the third and fourth bytes.
    const uint8_t data[] = {0xA5, 0x80, 0x0F, 0x00};
    isoobjPictureGraphic picture(nullptr, 1, 9, 2, 4, data, 0, 0, 1, 0);
    REQUIRE(picture.ConvertTo8Bit(2));
    CHECK(picture.GetFormat() == 2);
    REQUIRE(picture.GetRawDataSize() == 18);
    const std::vector<uint8_t> pixels(picture.GetRawData(), picture.GetRawData() + 18);
    CHECK(pixels == std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0});
    CHECK(picture.ConvertTo8Bit(2));
    CHECK_FALSE(picture.ConvertTo8Bit(1));
    // Data shorter than its rows: the missing pixels are 0.
    const uint8_t shortData[] = {0xFF};
    isoobjPictureGraphic cut(nullptr, 2, 9, 2, 1, shortData, 0, 0, 1, 0);
    REQUIRE(cut.ConvertTo8Bit(2));
    CHECK(cut.GetRawData()[7] == 1);
    CHECK(cut.GetRawData()[8] == 0);
    CHECK(cut.GetRawData()[17] == 0);
    // Run-length pairs are not pixels: refused.
    isoobjPictureGraphic encoded(nullptr, 3, 8, 1, 2, data, 0, 4, 1, 0);
    CHECK_FALSE(encoded.ConvertTo8Bit(2));
    CHECK(encoded.GetFormat() == 0);
    isoobjPictureGraphic colours(nullptr, 4, 2, 1, 1, data, 1, 0, 1, 0);
    CHECK_FALSE(colours.ConvertTo8Bit(2));
  }

  TEST_CASE("colours are replaced only in 256-colour data and only in the values of run-length pairs") {
    const uint8_t mono[] = {0xFF};
    isoobjPictureGraphic picture(nullptr, 1, 8, 1, 1, mono, 0, 0, 1, 0);
    CHECK(picture.ReplaceColour(1, 1));
    CHECK_FALSE(picture.ReplaceColour(1, 5));
    REQUIRE(picture.ConvertTo8Bit(2));
    CHECK(picture.ReplaceColour(1, 8));
    CHECK(std::vector<uint8_t>(picture.GetRawData(), picture.GetRawData() + 8) == std::vector<uint8_t>(8, 8));
    const uint8_t pairs[] = {1, 4, 4, 1};
    isoobjPictureGraphic encoded(nullptr, 2, 5, 1, 4, pairs, 2, 4, 1, 0);
    REQUIRE(encoded.ReplaceColour(1, 9));
    CHECK(std::vector<uint8_t>(encoded.GetRawData(), encoded.GetRawData() + 4) == std::vector<uint8_t>{1, 4, 4, 9});
  }

  TEST_CASE("raw data is kept only with both its size and its bytes") {
    const uint8_t data[] = {1, 2, 3};
    isoobjPictureGraphic picture(nullptr, 1, 3, 1, 3, data, 2, 0, 1, 0);
    CHECK(picture.GetRawDataSize() == 3);
    CHECK_FALSE(picture.SetRawData(3, nullptr));
    CHECK(picture.GetRawDataSize() == 0);
    CHECK_FALSE(picture.SetRawData(0, data));
    CHECK(picture.SetRawData(0, nullptr));
    CHECK(picture.SetRawData(2, data));
    CHECK(picture.GetPackedSize() == 19);
  }

  TEST_CASE("pictures scale by whole factors when the pool asks for it") {
    ObjectPool pool(0, 10, true);
    pool.SetPictureScaling(isoobjPictureGraphic::kWholeFactors);
    auto* whole = new isoobjPictureGraphic(&pool, 1, 30, 20, 0, nullptr, 0, 0, 1, 0);
    auto* free = new isoobjPictureGraphic(nullptr, 2, 30, 20, 0, nullptr, 0, 0, 1, 0);
    REQUIRE(whole->ScaleBy(1.8f));
    CHECK(whole->GetWidth() == 30);
    REQUIRE(whole->ScaleBy(2.5f));
    CHECK(whole->GetWidth() == 60);
    CHECK(whole->GetHeight() == 40);
    REQUIRE(whole->ScaleBy(0.9f));
    CHECK(whole->GetWidth() == 0);
    CHECK(whole->GetHeight() == 0);
    REQUIRE(free->ScaleBy(1.5f));
    CHECK(free->GetWidth() == 45);
    CHECK(free->GetHeight() == 30);
    CHECK(free->GetActualWidth() == 30);
    delete free;
  }

  TEST_CASE("the standard palette gives the named colours and the colour cube") {
    struct Case {
      uint32_t index;
      uint32_t rgb;
    };
    for (const Case c : {Case{0, 0x000000}, Case{1, 0xFFFFFF}, Case{2, 0x009900}, Case{7, 0xCCCCCC}, Case{12, 0xFF0000},
                         Case{15, 0x000099}, Case{16, 0x000000}, Case{17, 0x000033}, Case{22, 0x003300},
                         Case{52, 0x330000}, Case{231, 0xFFFFFF}, Case{232, 0x000000}, Case{256, 0}}) {
      CAPTURE(c.index);
      CHECK(isoColourRgb(c.index) == c.rgb);
    }
    CHECK(isoColourRed(12) == 0xFF);
    CHECK(isoColourGreen(2) == 0x99);
    CHECK(isoColourBlue(9) == 0xFF);
    CHECK(isoColourBlue(300) == 0);
    CHECK(isoColourPalette()[14] == 0xFFFF00);
  }
}
