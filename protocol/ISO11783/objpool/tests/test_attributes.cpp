// Attribute objects: fonts fitted to the VT, line, fill and input attributes, code planes and the graphics context record.
#include <doctest/doctest.h>

#include "protocol/ISO11783/objpool/src/objects/isoobjExtendedInputAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjGraphicsContext.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

namespace {
// The font-size bits of a VT whose largest size is the given code (every smaller one supported).
uint16_t sizesUpTo(int largest) {
  uint16_t bits = 0;
  for (int code = 1; code <= largest; ++code) bits |= code <= 7 ? (1u << (code - 1)) : (1u << code);
  return bits;
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("a proportional font record reads its size byte as a pixel height") {
    struct Case {
      int largest;
      uint8_t sizeByte;
      uint8_t height;
      uint32_t code;
    };
    for (const Case c : {Case{14, 40, 40, 6}, Case{11, 200, 96, 11}, Case{14, 8, 8, 0}}) {
      ObjectPool pool(0, 10, true);
      TIsoVtInfo vt = fullVt();
      vt.fontSizes = sizesUpTo(c.largest);
      pool.SetVtInfo(vt);
      auto& font = *new isoobjFontAttrib(&pool, 1, 0, 0, 0, 0);
      const Bytes record = Rec(1, 23).u8(3).u8(c.sizeByte).u8(0).u8(0x80).u8(0);
      REQUIRE(font.Unpack(record.data(), record.size()) == record.data() + record.size());
      CAPTURE(c.sizeByte);
      CHECK(font.getPixelHeight() == c.height);
      CHECK(font.getFontSize() == c.code);
      CHECK(font.GetCharHeight() == c.height);
      Bytes out(record.size());
      font.Pack(out.data());
      CHECK(out[4] == c.height);
    }
  }

  TEST_CASE("fonts fit a box and follow the VT's sizes and styles") {
    ObjectPool pool(0, 10, true);
    TIsoVtInfo vt = fullVt();
    vt.fontTypeAttributes = 0x81;
    pool.SetVtInfo(vt);
    auto& font = *new isoobjFontAttrib(&pool, 1, 0, 2, 0x83, 0);
    CHECK(font.getFontStyle() == 0x81);  // the VT's styles only
    font.FitSize(libbase::TParam<unsigned short>(20), libbase::TParam<unsigned short>(40), false);
    CHECK(font.getFontSize() == 5);
    CHECK(font.getPixelHeight() == 30);  // proportional: the height asked for
    CHECK(font.GetCharWidth() == 20);
    font.FitSize(libbase::TParam<unsigned short>(), libbase::TParam<unsigned short>(), true);
    CHECK(font.getFontSize() == 14);
    CHECK(font.getPixelHeight() == 192);

    vt.fontSizes = sizesUpTo(4);
    pool.SetVtInfo(vt);
    auto& fixed = *new isoobjFontAttrib(&pool, 2, 0, 6, 0, 0);
    CHECK(fixed.getFontSize() == 3);  // 6 is not there: the next smaller supported size
    CHECK_FALSE(fixed.StepUpSize());  // 3 steps up its own chain, on which nothing larger is there
    CHECK(fixed.StepDownSize());
    CHECK(fixed.getFontSize() == 2);

    // Scaling works on the height; a fixed font scales only when told to.
    vt.fontSizes = sizesUpTo(14);
    pool.SetVtInfo(vt);
    auto& scaled = *new isoobjFontAttrib(&pool, 3, 0, 2, 0, 0);
    CHECK(scaled.ScaleBy(2.0f));
    CHECK(scaled.getFontSize() == 5);
    scaled.SetFixedSize(true);
    scaled.ScaleBy(2.0f);
    CHECK(scaled.getFontSize() == 5);
    CHECK(scaled.ScaleAlways(2.0f));
    CHECK(scaled.getFontSize() == 8);
    CHECK_FALSE(scaled.IsFontScalable());
  }

  TEST_CASE("a font change applies its valid part and the error stops the font's macros") {
    ObjectPool pool(0, 10, true);
    TIsoVtInfo vt = fullVt();
    vt.graphicType = 1;  // 16 colours
    pool.SetVtInfo(vt);
    auto* font = new isoobjFontAttrib(&pool, 1, 1, 2, 0, 0);
    font->AddMacro(kEvChangeFontAttributes, 5);
    auto* macro = new isoobjMacro(&pool, 5);
    IsoPoolCodec::TIsoCommand command;
    command.functionCode = IsoPoolCodec::kEsc;
    macro->AddCommand(command);
    pool.MergeNewObjects();
    int runs = 0;
    isoobjMacro::SetCommandHook([&](uint16_t, IsoPoolCodec::TIsoCommand*, uint32_t) { ++runs; });

    TIsoEventFontAttrib change(kEvChangeFontAttributes, 1, kIsoAnyType, 20, 5, 3, 0);
    pool.HandleEvent(change);
    CHECK(change.GetErrorBits() == (kErrInvalidAttribute | kErrValueInUse));
    CHECK(font->getFontColour() == 1);
    CHECK(font->getFontSize() == 5);
    CHECK(font->getFontType() == 0);
    CHECK(runs == 0);
    std::unique_ptr<TIsoEventBase> note(pool.GetNotification());
    CHECK(note->GetTargetId() == 1);

    TIsoEventFontAttrib valid(kEvChangeFontAttributes, 1, kIsoAnyType, 2, 5, 0, 0);
    pool.HandleEvent(valid);
    CHECK(valid.GetErrorBits() == 0);
    CHECK(runs == 1);
    // By attribute the raw value is stored.
    TIsoEventAttribVal size(kEvChangeAttribute, 1, kIsoAnyType, 2, 7u);
    pool.HandleEvent(size);
    CHECK(font->getFontSize() == 7);
    isoobjMacro::SetCommandHook(nullptr);
  }

  TEST_CASE("line attributes: VT version and range checks and a scaling that keeps a line visible") {
    ObjectPool old(0, 10, true);
    old.SetVtInfo(fullVt(1));
    auto* line = new isoobjLineAttrib(&old, 1, 1, 0xFFFF, 0);
    old.MergeNewObjects();
    TIsoEventAttribVal width(kEvChangeAttribute, 1, kIsoAnyType, 2, 4u);
    old.HandleEvent(width);
    CHECK(width.GetErrorBits() == kErrInvalidAttribute);
    CHECK(line->getLineWidth() == 1);
    TIsoEventLineData bad(kEvChangeLineAttributes, 1, kIsoAnyType, 300, 0, 0, 300, 0x0F0F);
    old.HandleEvent(bad);
    CHECK(bad.GetErrorBits() == kErrInvalidValue);  // the width's bit takes the colour's place
    TIsoEventLineData good(kEvChangeLineAttributes, 1, kIsoAnyType, 3, 0, 0, 1, 0x0F0F);
    old.HandleEvent(good);
    CHECK(line->getLineArt() == 0x0F0F);

    isoobjLineAttrib thin(nullptr, 2, 1, 0xFFFF, 0);
    thin.ScaleBy(0.4f);
    CHECK(thin.getLineWidth() == 1);
    isoobjLineAttrib none(nullptr, 3, 0, 0xFFFF, 0);
    none.ScaleBy(3.0f);
    CHECK(none.getLineWidth() == 0);
    isoobjLineAttrib wide(nullptr, 4, 3, 0xFFFF, 0);
    wide.ScaleBy(2.5f);
    CHECK(wide.getLineWidth() == 7);
  }

  TEST_CASE("fill attributes check their type and colour and pattern picture") {
    ObjectPool pool(0, 10, true);
    TIsoVtInfo vt = fullVt();
    vt.graphicType = 0;  // monochrome: 2 colours
    pool.SetVtInfo(vt);
    auto* fill = new isoobjFillAttrib(&pool, 1, 1, 0, kIsoNoObject);
    pool.MergeNewObjects();
    TIsoEventFillAttrib all(kEvChangeFillAttributes, 1, kIsoAnyType, 4, 2, 77);
    pool.HandleEvent(all);
    CHECK(all.GetErrorBits() == (kErrInvalidAttribute | kErrInvalidValue | kErrValueInUse));
    TIsoEventFillAttrib ok(kEvChangeFillAttributes, 1, kIsoAnyType, 2, 1, kIsoNoObject);
    pool.HandleEvent(ok);
    CHECK(ok.GetErrorBits() == 0);
    CHECK(fill->getFillType() == 2);
    TIsoEventAttribVal type(kEvChangeAttribute, 1, kIsoAnyType, 1, 4u);
    pool.HandleEvent(type);
    CHECK(type.GetErrorBits() == kErrInvalidValue);
  }

  TEST_CASE("input attributes keep a fixed-length blank-padded validation string") {
    ObjectPool pool(0, 10, true);
    auto* attrib = new isoobjInputAttrib(&pool, 1, "0123456789", 5, 0);
    CHECK(std::string(attrib->GetValidationString()) == "01234");
    pool.MergeNewObjects();
    const auto text = [](const char* t) { return reinterpret_cast<const uint8_t*>(t); };
    TIsoEventStringValue three(kEvChangeValue, 1, kIsoAnyType, text("abc"), 3);
    pool.HandleEvent(three);
    CHECK(std::string(attrib->GetValidationString()) == "abc  ");
    TIsoEventStringValue six(kEvChangeValue, 1, kIsoAnyType, text("abcdef"), 6);
    pool.HandleEvent(six);
    CHECK(six.GetErrorBits() == kErrInvalidValue);
    CHECK(std::string(attrib->GetValidationString()) == "abc  ");
    TIsoEventNumericValue number(kEvChangeValue, 1, kIsoAnyType, 5);
    pool.HandleEvent(number);
    CHECK(number.GetErrorBits() == kErrInvalidObject);
    CHECK(number.IsHandled());

    isoobjInputAttrib measured(nullptr, 2, "xy", 0, 1);
    CHECK(measured.GetLength() == 2);
    CHECK(measured.SetValidationString("z", 0));
    CHECK(std::string(measured.GetValidationString()) == "z ");
  }

  TEST_CASE("code-plane records are measured plane by plane and the graphics context keeps its byte layout") {
    Rec record(1, 38);
    record.u8(0).u8(1).u8(0).u8(70);
    for (int i = 0; i < 70; ++i) record.u16(i).u16(i + 1);
    const Bytes bytes = record;
    CHECK(isoobjExtendedInputAttrib::GetRecordLength(bytes.data(), bytes.size()) == 287);
    CHECK(isoobjExtendedInputAttrib::GetRecordLength(bytes.data(), 5) == 0);  // the plane's count is not there
    isoobjExtendedInputAttrib planes(nullptr, 1, 0, 1);
    REQUIRE(planes.Unpack(bytes.data(), bytes.size()) == bytes.data() + 287);
    CHECK(planes.GetCodePlane(0)->ranges.size() == 70);
    planes.SetRangeCount(5, 3);  // no such plane
    planes.SetRangeCount(0, 3);
    CHECK(planes.GetPackedSize() == 5 + 2 + 12);

    isoobjGraphicsContext context(nullptr, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x1234, 0x5678, 0x9ABC, 12, 13, 14);
    Bytes out(31);
    REQUIRE(context.Pack(out.data()) == out.data() + 31);
    CHECK(out[24] == 0x78);
    CHECK(out[25] == 0x56);
    CHECK(out[30] == 14);
    isoobjGraphicsContext back(nullptr, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    CHECK(back.Unpack(out.data(), out.size()) == out.data() + 31);
    CHECK(back.GetLineAttributes() == 0x5678);
    CHECK(back.Unpack(out.data(), 30) == nullptr);
  }
}
