// Soft keys with an icon and with a caption against sim-vt: the icon's variant fits the VT's key, a hide or a new caption is one command, and the VT's shadow equals the local objects after every step.
#include <doctest/doctest.h>

#include <string>

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/softkeyIcon/UtWidgetSoftkeyIcon.h"
#include "protocol/ISO11783/UtWidget/src/softkeyText/UtWidgetSoftkeyText.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"

using namespace UtObjPool;
using icontest::count;
using widgetrig::TWidgetRig;

namespace {

size_t commands(const std::string& log) { return count(log, "rx 80 fc=") - count(log, "rx 80 fc=255 "); }

void keysOnVt(const std::string& mask, const std::string& keySize, uint16_t iconSide) {
  icontest::designFactory();
  UtWidgetSoftkeyIcon* next = nullptr;
  UtWidgetSoftkeyText* exit = nullptr;
  TWidgetRig* self = nullptr;
  TWidgetRig rig(
      [&](ObjectPool& pool) {
        (new UtObjStyleGuide(pool))->setup();
        auto* keys = makeObject<isoobjSoftkeyMask>(pool, "soft-key mask", ISO_COLOUR{1});
        next = &self->make<UtWidgetSoftkeyIcon>(pool, "Menu", "skNextPage", kIconNextPage, 255);
        exit = &self->make<UtWidgetSoftkeyText>(pool, "Menu", "skExit", "Exit", 1);
        for (UtWidgetSoftkey* key : {static_cast<UtWidgetSoftkey*>(next), static_cast<UtWidgetSoftkey*>(exit)}) {
          keys->AddChild(key->getObjectId(), 0, 0, kNoId);
          key->refresh(true);
        }
        uint8_t errors = 0;
        pool.getObject<isoobjDataMask>(widgetrig::kDataMask)->SetSoftKeyMask(keys->getObjectId(), errors, 0);
      },
      {"--mask", mask, "--softkey", keySize});
  self = &rig;
  rig.waitOnVt();
  REQUIRE(next != nullptr);
  CHECK(rig.syncedDiff() == "");
  const isoobjPictureGraphic* p = next->getIcon().getPicture();
  CHECK(p->GetActualWidth() == iconSide);
  CHECK(p->GetWidth() <= next->getInnerWidth());
  CHECK(p->GetHeight() <= next->getInnerHeight());
  CHECK((p->GetOptions() & isoobjPictureGraphic::kRunLength) != 0);
  CHECK(rig.picture("softkey-icons-" + mask) != "");

  // Hiding the icon key and renaming the other: one command each; nothing more at the next round.
  size_t before = rig.vt->output().size();
  next->hide();
  exit->getCaption().setValue("Stop");
  CHECK(rig.settle(*next));
  CHECK(rig.settle(*exit));
  CHECK(rig.settle(*next));
  CHECK(rig.settle(*exit));
  CHECK(rig.syncedDiff() == "");
  std::string log = rig.vt->output().substr(before);
  CHECK(count(log, "fc=168 Change Numeric Value object=" + std::to_string(next->getPointerId()) + " ") == 1);
  CHECK(count(log, "rx 80 fc=179 Change String Value object=" + std::to_string(exit->getCaption().getStringVariableId()) +
                   " length=4 text='Stop'") == 1);
  CHECK(commands(log) == 4);  // and the two markers of the sync
  before = rig.vt->output().size();
  next->show();
  CHECK(rig.settle(*next));
  CHECK(rig.syncedDiff() == "");
  log = rig.vt->output().substr(before);
  CHECK(commands(log) == 3);
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("soft keys with icon and caption on a 480-pixel VT with 80-pixel keys") { keysOnVt("480", "80x80", 72); }
  TEST_CASE("soft keys with icon and caption on a 240-pixel VT with 40-pixel keys") { keysOnVt("240", "40x40", 36); }
}
