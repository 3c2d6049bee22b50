// Icons against sim-vt: icon widgets sized from the VT's mask go up with the pool as Picture Graphics of the variant that fits, coded as stored, and the VT's shadow equals the local pool.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

// A row of icons an eighth of the mask wide (the next-page key's icon, the two switch icons, a
// transparent status icon) and the wide logo below them, each in its own widget.
void iconsOnVt(const std::string& maskSize, uint16_t expectedSide) {
  icontest::designFactory();
  std::vector<UtWidgetIcon*> icons;
  TWidgetRig* self = nullptr;
  TWidgetRig rig(
      [&](ObjectPool& pool) {
        (new UtObjStyleGuide(pool))->setup();
        const uint16_t W = pool.getVtInfo().dataMaskWidth;
        const uint16_t side = static_cast<uint16_t>(W / 8);
        const UtIconId ids[] = {kIconNextPage, kIconSwitchOff, kIconSwitchOn, static_cast<UtIconId>(181),
                                kIconLogoLight};
        int16_t x = 4;
        for (UtIconId id : ids) {
          const bool logo = id == kIconLogoLight;
          const uint16_t width = logo ? static_cast<uint16_t>(W * 3 / 4) : side;
          const uint16_t height = logo ? static_cast<uint16_t>(W / 5) : side;
          auto& icon = self->make<UtWidgetIcon>(pool, "Home", "icon" + std::to_string(id), width, height, id, 4, false);
          icon.addToParentById(widgetrig::kDataMask, logo ? 4 : x, logo ? static_cast<int16_t>(side + 8) : 4, kNoId);
          icon.refresh(true);
          icons.push_back(&icon);
          x = static_cast<int16_t>(x + width + 4);
        }
      },
      {"--mask", maskSize});
  self = &rig;
  rig.waitOnVt();
  CHECK(rig.syncedDiff() == "");
  REQUIRE(icons.size() == 5);
  const isoobjPictureGraphic* key = icons[0]->getPicture();
  CHECK(key->GetActualWidth() == expectedSide);
  CHECK((key->GetOptions() & isoobjPictureGraphic::kRunLength) != 0);
  for (const UtWidgetIcon* icon : icons) {
    CAPTURE(icon->getName());
    const isoobjPictureGraphic* p = icon->getPicture();
    // Every picture fits its widget.
    CHECK(p->GetWidth() <= icon->getWidth());
    CHECK(p->GetHeight() <= icon->getHeight());
    CHECK(p->GetRawDataSize() > 0);
  }
  CHECK((icons[3]->getPicture()->GetOptions() & 1) == 1);  // the status icon is transparent
  CHECK(rig.picture("icons-" + maskSize) != "");
  // Nothing changes after the upload: a refresh sends nothing.
  const size_t before = rig.vt->output().size();
  for (UtWidgetIcon* icon : icons) CHECK(icon->refresh(true));
  REQUIRE(rig.sync());
  CHECK(icontest::count(rig.vt->output().substr(before), "rx 80 fc=") -
            icontest::count(rig.vt->output().substr(before), "rx 80 fc=255 ") ==
        2);  // the two markers
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("icon widgets on a 480-pixel VT carry the variant that fits an eighth of the mask") { iconsOnVt("480", 54); }
  TEST_CASE("icon widgets on a 240-pixel VT carry the variant that fits an eighth of the mask") { iconsOnVt("240", 30); }
}
