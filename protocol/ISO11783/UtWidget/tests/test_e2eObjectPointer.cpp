// Object pointers against sim-vt: menu rows that show one of several prepared items, redirected after the upload with one command, a tracked item's own change sent with its row, and the VT's shadow equal to the local pool after each.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"
#include "protocol/ISO11783/UtWidget/src/objectpointer/UtWidgetCustomObjectPointer.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

TEST_SUITE("e2e") {
  TEST_CASE("object-pointer rows switch between prepared items with one command each") {
    icontest::designFactory();
    UtWidgetCustomObjectPointer* bare = nullptr;   // 0 x 0: the pointer placed in the mask itself
    UtWidgetCustomObjectPointer* boxed = nullptr;  // in a Container of its own
    UtWidgetIcon *off = nullptr, *on = nullptr;
    UtWidgetCustomRectangle* bar = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig(
        [&](ObjectPool& pool) {
          (new UtObjStyleGuide(pool))->setup();
          off = &self->make<UtWidgetIcon>(pool, "Menu", "off", 60, 60, kIconSwitchOff, 4, false);
          on = &self->make<UtWidgetIcon>(pool, "Menu", "on", 60, 60, kIconSwitchOn, 4, false);
          bar = &self->make<UtWidgetCustomRectangle>(pool, "Menu", "bar", 200, 40, ISO_COLOUR{12}, TCornerList{},
                                                     TStateStyle(), 1);
          bare = &self->make<UtWidgetCustomObjectPointer>(pool, "Menu", "row0", 0, 0);
          REQUIRE(pool.getObject<isobaseChild>(widgetrig::kDataMask)->AddChild(bare->getObjectId(), 20, 20, kNoId));
          boxed = &self->make<UtWidgetCustomObjectPointer>(pool, "Menu", "row1", 220, 60);
          boxed->addToParentById(widgetrig::kDataMask, 20, 100, kNoId);
          bare->showWidget(off, false);
          boxed->showWidget(on, true);
          for (UtWidgetBase* w : std::vector<UtWidgetBase*>{off, on, bar, bare, boxed}) w->refresh(true);
        },
        {"--mask", "480"});
    self = &rig;
    rig.waitOnVt();
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("pointer-built") != "");

    size_t before = rig.vt->output().size();
    bare->showWidget(on, false);
    boxed->showWidget(bar, true);
    bar->setHighlightColour(9);
    CHECK(bare->refresh(true));
    CHECK(boxed->refresh(true));
    CHECK(rig.syncedDiff() == "");
    const std::string log = rig.vt->output().substr(before);
    // Two Change Numeric Value for the pointers, one Change Fill Attributes colour for the bar, and
    // the two markers of the sync.
    CHECK(icontest::count(log, "rx 80 fc=168 ") == 2 + 2);
    CHECK(icontest::count(log, "rx 80 fc=175 ") == 1);
    CHECK(bare->getPointer()->GetValue() == on->getObjectId());
    CHECK(rig.picture("pointer-switched") != "");

    before = rig.vt->output().size();
    CHECK(bare->refresh(true));
    CHECK(boxed->refresh(true));
    REQUIRE(rig.sync());
    CHECK(icontest::count(rig.vt->output().substr(before), "rx 80 fc=168 ") == 2);  // the markers only

    bare->clear();
    CHECK(bare->refresh(true));
    CHECK(rig.syncedDiff() == "");
  }
}
