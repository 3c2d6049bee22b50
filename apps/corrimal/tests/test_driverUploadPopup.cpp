// The start screen's driver-update pop-up on the terminal's own pool: it stands only while an
// upload of one file or more runs on a boom, whatever order the controller's progress reports,
// its loss and its return come in, and it goes with the loss of the controller service.
#include <doctest/doctest.h>

#include <cstring>

#include "apps/corrimal/applscr/applscrControllerLink.h"
#include "apps/corrimal/applscr/applscrFinalizePool.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/UtWidget/src/popup/UtWidgetPopup.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

// The application on the terminal's pool as the VT client makes it for a 480-pixel VT of 256
// colours, finalised and on the VT, with the controller there.
struct TPopupRig : corrimaltest::TAppRig {
  TPopupRig() {
    corrimaltest::controller();
    op_ctrlSetPoolDescriptors(kCorrimalPoolDescriptors, kCorrimalPoolDescriptorCount);
    DorezuDezez::TVtCapabilityRecord vt;
    vt.vtVersion = 4;
    vt.softKeyWidth = vt.softKeyHeight = 64;
    vt.virtualSoftKeys = 64;
    vt.physicalSoftKeys = 10;
    vt.fontSizes = 0xFFFF;
    vt.graphicType = 2;
    vt.maskWidth = vt.maskHeight = 480;
    uint8_t record[16];
    std::memcpy(record, &vt, sizeof record);
    const uint32_t name[2] = {0, 0};
    PreCreateObjPool(0, record, name);
    REQUIRE(op_ctrlGetObjectPool() != nullptr);
    REQUIRE(applscrFinalizePool());
    op_ctrlGetObjectPool()->SetState(ObjectPool::kStateOnVt);
    eventClearAll();
    applscrState().screensReady = true;
    REQUIRE(applscrDriverUpdatePopup() != nullptr);
    popup = applscrDriverUpdatePopup()->getObjectId();
    link().commands.clear();
  }
  ~TPopupRig() {
    applscrDeletePoolObjects();
    op_ctrlReset();
    op_ctrlSetPoolDescriptors(nullptr, 0);
  }

  // The controller's summed upload record of a boom (one network), as its reader thread hands it over.
  void report(uint8_t boom, uint8_t done, uint8_t total, bool complete) {
    Dunmere::TDriverUploadProgress r;
    r.boom = boom;
    Dunmere::TUploadProgress network;
    network.filesUploaded = done;
    network.filesTotal = total;
    network.bytesSent = done * 1000u;
    network.bytesTotal = total * 1000u;
    network.finished = complete;
    r.networks.push_back(network);
    corrimaltest::feed(Dunmere::Msg::DriverUploadProgress, r.encode());
  }
  // The 100 ms tick's refresh, which sends what the pop-up holds.
  void tick() { applscrRefreshPoolObjects(false); }

  // What the VT was told of the pop-up last: 1 shown, 0 hidden, -1 nothing.
  int shown() const { return corrimaltest::recordingLink()->lastShown(popup); }

  uint16_t popup = 0;
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the controller's start report of no files shows no driver-update pop-up") {
  TPopupRig rig;
  // Each start and each bus reset of the controller: 0 of 0 files, not complete, then complete.
  rig.report(0, 0, 0, false);
  rig.pump();
  rig.tick();
  CHECK(rig.shown() == -1);
  CHECK_FALSE(applscrState().flowMuteSet);
  rig.report(0, 0, 0, true);
  rig.pump();
  rig.tick();
  CHECK(rig.shown() == -1);
  // The start report whose completion the controller never sends (it dies in between).
  rig.report(0, 0, 0, false);
  rig.pump();
  applscrControllerLost();
  rig.tick();
  CHECK(rig.shown() == -1);
}

TEST_CASE("the driver-update pop-up goes with the controller's loss and a report handled after it shows nothing") {
  TPopupRig rig;
  rig.report(0, 1, 3, false);
  rig.pump();
  rig.tick();
  REQUIRE(rig.shown() == 1);
  CHECK(applscrState().flowMuteSet);

  // The report came before the loss but is handled after it: the loss stands.
  rig.report(0, 2, 3, false);
  applscrControllerLost();
  rig.tick();
  CHECK(rig.shown() == 0);
  CHECK_FALSE(applscrState().flowMuteSet);
  rig.pump();
  rig.tick();
  CHECK(rig.shown() == 0);

  // The controller comes back: its start report shows nothing, a new upload shows it again, and
  // its completion hides it.
  applscrControllerBack();
  rig.report(0, 0, 0, false);
  rig.pump();
  rig.tick();
  CHECK(rig.shown() == 0);
  rig.report(0, 0, 2, false);
  rig.pump();
  rig.tick();
  CHECK(rig.shown() == 1);
  rig.report(0, 2, 2, true);
  rig.pump();
  rig.tick();
  CHECK(rig.shown() == 0);
  CHECK_FALSE(applscrState().flowMuteSet);
}

TEST_CASE("the driver-update pop-up stands while any boom uploads and goes when the last one completes") {
  TPopupRig rig;
  rig.report(0, 1, 4, false);
  rig.pump();
  rig.tick();
  REQUIRE(rig.shown() == 1);
  // The controller reports every boom after each change: the idle one last.
  rig.report(0, 2, 4, false);
  rig.report(1, 0, 0, true);
  rig.pump();
  rig.tick();
  CHECK(rig.shown() == 1);
  rig.report(1, 0, 0, false);  // its start report of no files
  rig.report(0, 4, 4, true);
  rig.pump();
  rig.tick();
  CHECK(rig.shown() == 0);
}

}  // TEST_SUITE
