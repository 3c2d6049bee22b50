// The soft key with icon: the variant that fits the key's content box, centred; unknown and empty icons; a key built too late; the icon refreshed with the key whatever the key's own result; both content keys in a pool without free ids.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/softkeyIcon/UtWidgetSoftkeyIcon.h"
#include "protocol/ISO11783/UtWidget/src/softkeyText/UtWidgetSoftkeyText.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"

using namespace UtObjPool;
using namespace widgetunit;
using icontest::count;
using icontest::logOf;

namespace {

// A unit VT whose soft keys are w x h, with the standard style guide.
struct TKeyVt : TUnitVt {
  TKeyVt(uint8_t w, uint8_t h) {
    TIsoVtInfo info = pool.getVtInfo();
    info.softKeyWidth = w;
    info.softKeyHeight = h;
    pool.SetVtInfo(info);
    (new UtObjStyleGuide(pool))->setup();
  }
};

// The icon widget within reach, so a test can give it a change of its own to send.
struct TOpenKey : UtWidgetSoftkeyIcon {
  using UtWidgetSoftkeyIcon::UtWidgetSoftkeyIcon;
  UtWidgetIcon& icon() { return m_icon; }
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the key shows the largest variant that fits its content box, centred in it") {
    icontest::designFactory();
    // The next-page icon comes at 30, 36, 54, 72 and 90 pixels square.
    const struct {
      uint8_t w, h;
      uint16_t side;
      TIsoPos at;
    } cases[] = {
        {80, 80, 72, TIsoPos(4, 4)},   {60, 60, 54, TIsoPos(3, 3)},  {53, 53, 36, TIsoPos(9, 9)},
        {60, 32, 30, TIsoPos(15, 1)},  {120, 40, 36, TIsoPos(42, 2)}, {90, 90, 90, TIsoPos(0, 0)},
    };
    for (const auto& c : cases) {
      CAPTURE(c.w);
      CAPTURE(c.h);
      TKeyVt vt(c.w, c.h);
      UtWidgetSoftkeyIcon key(vt.pool, "Menu", "skNextPage", kIconNextPage, 255);
      const UtWidgetIcon& icon = key.getIcon();
      CHECK(icon.getName() == "skNextPage_Icon");
      CHECK(icon.getMaskName() == "Menu");
      CHECK(vt.pool.getObject<isoobjKey>(key.getKeyId())->GetKeyCode() == 255);
      CHECK(icon.getSize() == TIsoSize(c.w, c.h));
      CHECK(key.getInnerObject()->GetChildPosition(icon.getObjectId()) == TIsoPos(0, 0));
      const isoobjPictureGraphic* p = icon.getPicture();
      REQUIRE(p != nullptr);
      CHECK(icon.getIconId() == kIconNextPage);
      CHECK(p->GetActualWidth() == c.side);
      CHECK(p->GetWidth() == c.side);  // not scaled
      CHECK(icon.getMainObject()->GetChildPosition(icon.getPictureId()) == c.at);
    }
  }

  TEST_CASE("no icon for id 0 and for an unknown id, each said twice for the twice applied icon") {
    icontest::designFactory();
    TKeyVt vt(60, 60);
    std::string log = logOf([&] {
      UtWidgetSoftkeyIcon key(vt.pool, "Menu", "skNone", kIconNone, 3);
      CHECK(key.getIcon().getIconId() == kIconNone);
      CHECK(key.getIcon().getPicture()->GetRawDataSize() == 0);
    });
    CHECK(log.find("Invalid iconId") == std::string::npos);
    log = logOf([&] {
      UtWidgetSoftkeyIcon key(vt.pool, "Menu", "skUnknown", static_cast<UtIconId>(3), 3);
      CHECK(key.getIcon().getIconId() == kIconNone);
      CHECK(key.getIcon().getPicture()->GetRawDataSize() == 0);
    });
    CHECK(count(log, "Invalid iconId 3\n") == 2);
    CHECK(count(log, "Unknown icon id: 3\n") == 2);
  }

  TEST_CASE("a key built after the upload has no picture and says so twice") {
    icontest::designFactory();
    TKeyVt vt(60, 60);
    vt.upload();
    const std::string log = logOf([&] {
      UtWidgetSoftkeyIcon key(vt.pool, "Menu", "late", kIconNextPage, 4);
      CHECK(key.getIcon().getIconId() == kIconNone);
      CHECK(key.getIcon().getPicture()->GetRawDataSize() == 0);
    });
    CHECK(count(log, "This method shall only be called during object pool creation") == 2);
  }

  TEST_CASE("the icon is committed and sent with the key, even when the key's own send failed") {
    icontest::designFactory();
    TKeyVt vt(60, 60);
    TOpenKey key(vt.pool, "Menu", "sk", kIconNextPage, 4);
    // A background widget that is not ready to send makes the key's own send fail.
    UtWidgetBase background(vt.pool, "Menu", "bg");
    background.createMainObject(10, 10, true);
    key.setBackgroundWidgetIfNone(&background);
    CHECK(key.refresh(true));  // built: both commit
    vt.upload();
    size_t from = vt.mark();
    CHECK(key.refresh(true));
    CHECK(vt.since(from).empty());

    // The queue holds commands and was not drained since the background's last send.
    vt.link->lowCount = 5;
    vt.link->lowDrains = 7;
    CHECK(background.refresh(true));
    background.hide();
    UtWidgetIcon& icon = key.icon();
    icon.hide();
    from = vt.mark();
    CHECK_FALSE(key.sendChanges());
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(icon.getObjectId(), false)});

    // The other way round: the key sends, the icon is not ready, and the result is false.
    vt.link->lowCount = 0;
    CHECK(background.refresh(true));
    vt.link->lowCount = 5;
    ++vt.link->lowDrains;
    CHECK(icon.refresh(true));  // the icon's last send now was at this drain count
    icon.show();
    key.hide();
    from = vt.mark();
    CHECK_FALSE(key.sendChanges());
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(key.getPointerId(), key.getBlankKeyId())});
    vt.link->lowCount = 0;
    from = vt.mark();
    CHECK(key.sendChanges());
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(icon.getObjectId(), true)});
  }

  TEST_CASE("keys with an icon or a caption in a pool without free ids make nothing under 65535") {
    icontest::designFactory();
    TKeyVt vt(60, 60);
    while (vt.pool.GetFreeObjectId() != kNoId) {
    }
    logOf([&] {
      UtWidgetSoftkeyIcon icon(vt.pool, "Menu", "skNextPage", kIconNextPage, 255);
      UtWidgetSoftkeyText text(vt.pool, "Menu", "skExit", "Exit", 1);
      CHECK(icon.getKeyId() == kNoId);
      CHECK(icon.getIcon().getPicture() == nullptr);
      CHECK(text.getKeyId() == kNoId);
      CHECK(vt.pool.getObject<isobaseObj>(kNoId) == nullptr);
      icon.hide();
      text.getCaption().setValue("Quit");
      CHECK(icon.refresh(true));
      CHECK(text.refresh(true));
    });
    CHECK(vt.pool.getObject<isobaseObj>(kNoId) == nullptr);
  }
}
