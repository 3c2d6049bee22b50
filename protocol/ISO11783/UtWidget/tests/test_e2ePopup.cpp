// Pop-ups against sim-vt: an OK/Cancel question centred on the data mask and answered by the operator's buttons, and a progress pop-up whose numbers land in the VT's Number Variables; the VT's shadow equals the local objects after every step.
#include <doctest/doctest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "protocol/ISO11783/UtWidget/src/popup/UtWidgetPopup.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

// Captures what the default handlers write to standard output.
struct TStdout {
  std::ostringstream text;
  std::streambuf* old = std::cout.rdbuf(text.rdbuf());
  ~TStdout() { std::cout.rdbuf(old); }
};

// The operator acts on a button at the VT; the application hands the activation to the pop-up.
int operate(TWidgetRig& rig, UtWidgetPopupOkCancel& popup, const UtWidgetButton& button, const std::string& action) {
  const size_t seen = rig.answers(IsoVtCode::kButtonActivation);
  REQUIRE(rig.vt->command("button " + std::to_string(button.getVtButtonId()) + " " + action));
  REQUIRE(rig.runUntil([&] { return rig.answers(IsoVtCode::kButtonActivation) > seen; }));
  const widgetrig::TVtAnswer& a = rig.vtAnswers.back();
  return popup.handleButtonActivation(a.objectId, static_cast<uint8_t>(a.value));
}

uint32_t variable(TWidgetRig& rig, uint16_t id) {
  const isoobjNumberVariable* v = rig.pool().getObject<isoobjNumberVariable>(id);
  REQUIRE(v != nullptr);
  return v->getValue();
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("an OK and Cancel question on sim-vt: centred, shown, answered by the operator") {
    UtWidgetPopupOkCancel* ask = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      (new UtObjStyleGuide(pool))->setup();
      ask = &self->make<UtWidgetPopupOkCancel>(pool, "Home", "AcceptDownload", TIsoSize(360, 200), true);
      REQUIRE(ask->showIn(widgetrig::kDataMask, -1, -1));
      ask->setHeader("Software download");
      ask->setExplanation("Accept the new software?");
      ask->refresh(true);
    });
    self = &rig;
    rig.waitOnVt();
    REQUIRE(ask != nullptr);
    const TIsoVtInfo& vtInfo = rig.pool().getVtInfo();
    const isoobjDataMask* mask = rig.pool().getObject<isoobjDataMask>(widgetrig::kDataMask);
    REQUIRE(mask != nullptr);
    CHECK(mask->GetChildPosition(ask->getObjectId()) ==
          TIsoPos(static_cast<int16_t>((vtInfo.dataMaskWidth - 360) / 2),
                  static_cast<int16_t>((vtInfo.dataMaskHeight - 200) / 2)));
    CHECK_FALSE(ask->isVisible());
    CHECK(rig.syncedDiff() == "");

    ask->show();
    ask->setExplanation("Accept version 2.1?");
    CHECK(rig.settle(*ask));
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("popup-ok-cancel") != "");

    TStdout out;
    CHECK(operate(rig, *ask, *ask->getOkButton(), "press") == 0);
    CHECK(operate(rig, *ask, *ask->getOkButton(), "release") == 1);
    CHECK(out.text.str() == "UtWidgetPopupOkCancel - Ok\n");
    CHECK(operate(rig, *ask, *ask->getCancelButton(), "press") == 0);
    CHECK(operate(rig, *ask, *ask->getCancelButton(), "release") == 2);
    CHECK(out.text.str() == "UtWidgetPopupOkCancel - Ok\nUtWidgetPopupOkCancel - Cancel\n");
    CHECK(rig.settle(*ask));
    CHECK(rig.syncedDiff() == "");

    // Without Cancel, then gone: a refresh with nothing changed sends nothing more.
    ask->hideCancel();
    ask->hide();
    CHECK(rig.settle(*ask));
    CHECK(rig.syncedDiff() == "");
    const size_t quiet = rig.vt->output().size();
    CHECK(rig.settle(*ask));
    CHECK(rig.vt->output().find(" rx 80 fc=", quiet) == std::string::npos);
  }

  TEST_CASE("a progress pop-up on sim-vt: the bar fills and both numbers land in the VT's variables") {
    UtWidgetPopupProgress* progress = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      (new UtObjStyleGuide(pool))->setup();
      progress = &self->make<UtWidgetPopupProgress>(pool, "Home", "FirmwareUpdate", false);
      REQUIRE(progress->showIn(widgetrig::kDataMask, -1, 40));
      progress->setHeader("Nozzle drivers");
      progress->setExplanation("Updating the firmware");
      progress->setTotal(254);  // before the upload: goes up with the pool
      progress->show();
      progress->refresh(true);
    });
    self = &rig;
    rig.waitOnVt();
    REQUIRE(progress != nullptr);
    UtWidgetProgressBar& bar = progress->getProgressBar();
    CHECK(variable(rig, bar.getSecondVariableId()) == 1000000254u);
    CHECK(rig.syncedDiff() == "");

    struct TStep {
      int perMille, current;
    };
    for (const TStep s : {TStep{250, 63}, TStep{500, 127}, TStep{1200, 254}}) {
      CAPTURE(s.perMille);
      progress->setProgress(s.perMille);
      progress->setCurrent(s.current);
      CHECK(rig.settle(*progress));
      CHECK(variable(rig, bar.getFirstVariableId()) == 1000000000u + static_cast<uint32_t>(s.current));
      CHECK(rig.syncedDiff() == "");  // the shadow's Number Variables hold the same numbers
    }
    CHECK(bar.getInnerWidth() == bar.getFullLength());
    progress->setProgress(500);
    progress->setCurrent(127);
    CHECK(rig.settle(*progress));
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("popup-progress") != "");
  }
}
