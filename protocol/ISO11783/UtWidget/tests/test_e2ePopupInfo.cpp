// The information pop-up against sim-vt: a pop-up centred on the data mask with a header, OK button and the explanation as its bottom line; a new explanation is one command and the VT's shadow equals the local objects.
#include <doctest/doctest.h>

#include <string>

#include "protocol/ISO11783/UtWidget/src/popupInfo/UtWidgetPopupInfo.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"

using namespace UtObjPool;
using icontest::count;
using widgetrig::TWidgetRig;

namespace {

size_t commands(const std::string& log) { return count(log, "rx 80 fc=") - count(log, "rx 80 fc=255 "); }

void popupOnVt(const std::string& mask) {
  UtWidgetPopupInfo* popup = nullptr;
  TWidgetRig* self = nullptr;
  TWidgetRig rig(
      [&](ObjectPool& pool) {
        (new UtObjStyleGuide(pool))->setup();
        const uint16_t W = pool.getVtInfo().dataMaskWidth;
        using P = UtWidgetPopupBase;
        popup = &self->make<UtWidgetPopupInfo>(pool, "Info", "nozzleCheck",
                                               P::kHeader | P::kExplanation | P::kInfo | P::kOk,
                                               TIsoSize(static_cast<uint16_t>(W * 3 / 4), static_cast<uint16_t>(W / 2)));
        REQUIRE(popup->getExplanation() != nullptr);
        popup->setHeader("Nozzle check");
        popup->setExplanation("Press OK");
        REQUIRE(popup->showIn(widgetrig::kDataMask, -1, -1));
        popup->show();
        popup->refresh(true);
      },
      {"--mask", mask});
  self = &rig;
  rig.waitOnVt();
  REQUIRE(popup != nullptr);
  CHECK(rig.syncedDiff() == "");
  CHECK(rig.picture("popup-info-" + mask) != "");

  const size_t before = rig.vt->output().size();
  popup->setExplanation("All set");
  CHECK(rig.settle(*popup));
  CHECK(rig.settle(*popup));
  CHECK(rig.syncedDiff() == "");
  const std::string log = rig.vt->output().substr(before);
  CHECK(count(log, "rx 80 fc=179 Change String Value object=" +
                       std::to_string(popup->getExplanation()->getStringVariableId()) + " ") == 1);
  CHECK(commands(log) == 3);  // and the two markers of the sync
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("an information pop-up with its bottom line on a 480-pixel VT") { popupOnVt("480"); }
  TEST_CASE("an information pop-up with its bottom line on a 240-pixel VT") { popupOnVt("240"); }
}
