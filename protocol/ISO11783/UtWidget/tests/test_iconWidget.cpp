// The icon widget: the variant it asks for, scaling and alignment of its picture, empty and refused icons, pictures from BMP files, the pool-state rule and a pool without free ids.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/ecu/tests/isowsTestSupport.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"

using namespace UtObjPool;
using namespace widgetunit;
using icontest::count;
using icontest::logOf;

namespace {

TIsoPos pictureAt(const UtWidgetIcon& w) { return w.getMainObject()->GetChildPosition(w.getPictureId()); }

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the icon widget shows the largest variant that fits, scaled and aligned as asked") {
    icontest::designFactory();
    const struct {
      uint16_t w, h;
      uint32_t alignment;
      bool scale;
      uint16_t actual, width, height;
      TIsoPos at;
    } cases[] = {
        {40, 40, 4, false, 36, 36, 36, TIsoPos(2, 2)},
        {40, 40, 4, true, 36, 40, 40, TIsoPos(0, 0)},
        {20, 20, 0, false, 30, 30, 30, TIsoPos(0, 0)},  // the smallest is larger: it overhangs
        {20, 20, 0, true, 30, 20, 20, TIsoPos(0, 0)},
        {100, 40, 5, true, 36, 40, 40, TIsoPos(60, 0)},
        {100, 40, 8, false, 36, 36, 36, TIsoPos(64, 4)},
        {61, 61, 4, false, 54, 54, 54, TIsoPos(4, 4)},  // an odd half rounds up
        {60, 60, 9, false, 54, 54, 54, TIsoPos(0, 0)},  // an unknown code: top left
    };
    for (const auto& c : cases) {
      CAPTURE(c.w);
      CAPTURE(c.h);
      CAPTURE(c.alignment);
      CAPTURE(c.scale);
      TUnitVt vt;
      UtWidgetIcon w(vt.pool, "Menu", "icon", c.w, c.h, kIconNextPage, c.alignment, c.scale);
      const isoobjPictureGraphic* p = w.getPicture();
      REQUIRE(p != nullptr);
      CHECK(w.getIconId() == kIconNextPage);
      CHECK(p->GetActualWidth() == c.actual);
      CHECK(p->GetActualHeight() == c.actual);
      CHECK(p->GetWidth() == c.width);
      CHECK(p->GetHeight() == c.height);
      CHECK(pictureAt(w) == c.at);
      CHECK(w.getSize() == TIsoSize(c.w, c.h));
    }
  }

  TEST_CASE("the picture carries the icon's data, format and transparency, and only those option bits") {
    icontest::designFactory();
    TUnitVt vt;
    UtWidgetIcon w(vt.pool, "Menu", "icon", 24, 24, static_cast<UtIconId>(181), 0, false);  // transparent, colour 8
    const isoobjPictureGraphic* p = w.getPicture();
    const UtIcon icon = UtIconFactory::instance()->getIcon(static_cast<UtIconId>(181), 24, 24);
    CHECK(p->GetFormat() == 2);
    CHECK(p->GetOptions() == (icon.isRunLengthEncoded() ? 5 : 1));
    CHECK(p->GetTransparencyColour() == 8);
    REQUIRE(p->GetRawDataSize() == icon.getDataSize());
    CHECK(std::equal(icon.getData(), icon.getData() + icon.getDataSize(), p->GetRawData()));
    // An opaque icon after it clears the transparent bit and leaves the colour.
    w.setIconId(kIconNextPage, 0, false);
    CHECK((p->GetOptions() & 1) == 0);
    CHECK(p->GetTransparencyColour() == 8);
    // An icon for another room than the widget's.
    w.setIconId(kIconNextPage, TIsoSize(90, 90), 0, false);
    CHECK(p->GetActualWidth() == 90);
  }

  TEST_CASE("an unknown icon or one whose data does not fit its size empties the picture") {
    icontest::designFactory();
    TUnitVt vt;
    UtWidgetIcon w(vt.pool, "Menu", "icon", 40, 40, kIconNextPage, 4, false);
    const isoobjPictureGraphic* p = w.getPicture();
    const auto empty = [&] {
      return p->GetWidth() == 0 && p->GetActualWidth() == 0 && p->GetActualHeight() == 0 && p->GetHeight() == 0 &&
             p->GetFormat() == 0 && p->GetOptions() == 0 && p->GetTransparencyColour() == 1 &&
             p->GetRawDataSize() == 0;
    };
    REQUIRE_FALSE(empty());
    std::string log = logOf([&] { w.setIconId(kIconNone, 4, false); });
    CHECK(empty());
    CHECK(w.getIconId() == kIconNone);
    CHECK(log.find("Invalid iconId") == std::string::npos);
    CHECK(log.find("Unknown icon id") == std::string::npos);
    CHECK(pictureAt(w) == TIsoPos(2, 2));  // the picture keeps its place

    w.setIconId(kIconNextPage, 4, false);
    log = logOf([&] { w.setIconId(static_cast<UtIconId>(3), 4, false); });
    CHECK(empty());
    CHECK(count(log, "Invalid iconId 3\n") == 1);
    CHECK(count(log, "Unknown icon id: 3\n") == 1);

    // Data of the wrong length, raw or coded, is refused with one line and shows nothing.
    const uint8_t raw[5] = {1, 2, 3, 4, 5};
    const uint8_t coded[4] = {3, 1, 3, 2};  // 6 pixels
    const uint8_t zero[6] = {0, 9, 2, 1, 2, 2};
    const TIsoBitmapRecord bad[] = {{2, 3, 2, false, 5, raw}, {2, 2, 2, true, 4, coded}, {2, 2, 2, true, 6, zero},
                                    {2, 2, 2, true, 3, coded}, {2, 3, 7, false, 5, raw}};
    for (const TIsoBitmapRecord& record : bad) {
      w.setIconId(kIconNextPage, 4, false);
      REQUIRE_FALSE(empty());
      log = logOf([&] { w.setIcon(UtIcon(&record, 0, false), static_cast<UtIconId>(77), 4, false); });
      CHECK(empty());
      CHECK(w.getIconId() == kIconNone);
      CHECK(count(log, "\n") == 1);
      CHECK(log.find("Bitmap refused, its data does not match its size: icon 77") != std::string::npos);
    }
    // The same sizes with fitting data are taken.
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    const TIsoBitmapRecord good = {2, 3, 2, false, 6, six};
    w.setIcon(UtIcon(&good, 0, false), static_cast<UtIconId>(77), 4, false);
    CHECK(p->GetActualHeight() == 3);
    CHECK(w.getIconId() == static_cast<UtIconId>(77));
  }

  TEST_CASE("a picture from a BMP file, or the fallback icon when the file cannot be read") {
    icontest::designFactory();
    TestFolder folder;
    isowstest::TBmp bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.pixels = {1, 2, 3, 4, 5, 6};
    const std::string file = folder.file("marker.bmp");
    isowstest::writeBytes(file, bmp.bytes());
    TUnitVt vt;
    UtWidgetIcon w(vt.pool, "Menu", "marker", 40, 40, file, kIconNextPage, 4, false);
    const isoobjPictureGraphic* p = w.getPicture();
    CHECK(w.getIconId() == kIconNone);
    CHECK(p->GetActualWidth() == 3);
    CHECK(p->GetActualHeight() == 2);
    CHECK(p->GetFormat() == 2);
    CHECK(p->GetOptions() == 0);  // raw and opaque
    REQUIRE(p->GetRawDataSize() == 6);
    CHECK(std::vector<uint8_t>(p->GetRawData(), p->GetRawData() + 6) == bmp.pixels);
    CHECK(pictureAt(w) == TIsoPos(19, 19));

    // A file that cannot be read: the fallback icon, or an empty picture without a warning for 0.
    std::string log = logOf([&] { w.setIconBitmap(folder.file("missing.bmp"), kIconNextPage, 4, false); });
    CHECK(w.getIconId() == kIconNextPage);
    CHECK(p->GetActualWidth() == 36);
    const std::string broken = folder.file("broken.bmp");
    isowstest::writeBytes(broken, {'B', 'M', 0, 0});
    log = logOf([&] {
      UtWidgetIcon none(vt.pool, "Menu", "none", 40, 40, broken, kIconNone, 4, false);
      CHECK(none.getPicture()->GetRawDataSize() == 0);
      CHECK(none.getIconId() == kIconNone);
    });
    CHECK(log.find("Invalid iconId") == std::string::npos);
  }

  TEST_CASE("icons are set only while the pool is being built") {
    icontest::designFactory();
    TUnitVt vt;
    UtWidgetIcon w(vt.pool, "Menu", "icon", 40, 40, kIconNextPage, 4, false);
    w.refresh(true);  // the owner's refresh while the pool is built: the upload carries it all
    vt.upload();
    const size_t from = vt.mark();
    const std::string log = logOf([&] {
      w.setIconId(kIconSwitchOn, 4, false);
      w.setIconId(kIconNone, 4, true);
      w.setIconBitmap("/nonexistent/picture.bmp", kIconSwitchOff, 4, false);
    });
    CHECK(count(log, "This method shall only be called during object pool creation") == 3);
    CHECK(w.getIconId() == kIconNextPage);
    CHECK(w.getPicture()->GetActualWidth() == 36);
    CHECK(w.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{});
  }

  TEST_CASE("a pool without a free id gets no picture under id 65535") {
    icontest::designFactory();
    TUnitVt vt;
    while (vt.pool.GetFreeObjectId() != kNoId) {
    }
    const std::string log = logOf([&] {
      UtWidgetIcon w(vt.pool, "Menu", "icon", 40, 40, kIconNextPage, 4, false);
      CHECK(w.getPicture() == nullptr);
      CHECK(w.getPictureId() == kNoId);
      CHECK(w.getIconId() == kIconNone);
    });
    CHECK(vt.pool.getObject<isobaseObj>(kNoId) == nullptr);
    CHECK(log.find("No free object id left in the pool: icon picture not created") != std::string::npos);
  }
}
