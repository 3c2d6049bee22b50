// Set-up requests and resets as request sequences, the gain presets' items, the nozzle spacing
// and sections a client dictates, and the flow mute of a driver upload.
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrSetup.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "apps/corrimal/tests/corrimalPropRig.h"
#include "apps/corrimal/tests/corrimalRequests.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventQueue.h"

using corrimaltest::controller;
using corrimaltest::joined;
using corrimaltest::kClient;
using corrimaltest::request32;
using corrimaltest::requestByte;
using corrimaltest::settledRequests;
using corrimaltest::TAppRig;
using corrimaltest::TPropRig;

TEST_SUITE("app") {

TEST_CASE("the factory reset sends its defaults in order and restores items presets and favourites") {
  TAppRig rig;
  applscrPrepareNozzleStrings();
  datastoreSetUint16(84, 1);
  datastoreSetUint16(61, 20);
  datastoreSetBool(40, 0);
  datastoreSetUint16(35, 3);
  datastoreSetUint16(36, 5);
  applscrFavoriteNozzles().setString("SOMETHING-ELSE", 3);
  applscrSelectedNozzle().setString("SOMETHING-ELSE", 0);
  applscrState().selectedFavoriteIndex = 3;
  applscrState().controllerOperationMode = 3;
  controller().clear();
  applscrFactoryReset();
  // On the VT: slot 0 drawn as the active one and slot 3 no longer, the selection screen on its
  // default series, the run screen's droplet keys and class bar for the new nozzle.
  const auto& vt = rig.link();
  CHECK(vt.lastShown(3430) == 1);
  CHECK(vt.lastShown(3435) == 0);
  CHECK(vt.lastShown(3433) == 0);
  CHECK(vt.lastShown(3438) == 1);
  CHECK(vt.lastNumber(27170) == 20102);
  CHECK(vt.lastNumber(27110) != -1);
  bool classBar = false;
  for (const auto& c : vt.commands) classBar = classBar || (c.code == IsoVtCode::kChangeAttribute && c.object == 14210);
  CHECK(classBar);
  CHECK(datastoreGetUint16(35) == 1);
  CHECK(datastoreGetUint16(36) == 8);
  std::vector<std::string> sent = settledRequests();
  // The default nozzle made active again tells the controller its pressure range, then its
  // pressure limits for the full class range follow (values of the pressure model in force).
  REQUIRE(sent.size() == 10);
  CHECK(sent[8].compare(0, 5, "1127 ") == 0);
  CHECK(sent[9].compare(0, 5, "1114 ") == 0);
  sent.resize(8);
  CHECK(joined(sent) ==
        joined({request32(1023, 50), request32(1026, 10000), request32(1029, 300), request32(1032, 1000),
                requestByte(1104, 1), "1017 000500", "1020 00FFFF03", "1184 E8030000A00F0000"}));
  CHECK(datastoreGetUint16(84) == 0);
  CHECK(rig.link().lastNumber(21039) == 0);
  for (uint32_t p = 0; p < 5; ++p) {
    CAPTURE(p);
    CHECK(datastoreGetUint16(applscrGainPresetItem(p, 0)) == 4);
    CHECK(datastoreGetUint16(applscrGainPresetItem(p, 1)) == 12);
    CHECK(datastoreGetUint16(applscrGainPresetItem(p, 2)) == 2);
  }
  CHECK(datastoreGetBool(40) == 1);
  const std::string nozzle = applscrDefaultNozzle();
  for (unsigned i = 0; i < 5; ++i) CHECK(applscrFavoriteNozzles().getString(i) == nozzle);
  CHECK(applscrSelectedNozzle().getString(0) == nozzle);
}

TEST_CASE("the driver-parameter reset sends its defaults in order and shows the reset items") {
  TAppRig rig;
  datastoreSetUint16(30, 9000);
  datastoreSetUint16(31, 50);
  datastoreSetBool(44, 1);
  controller().clear();
  applscrResetDriverParameters();
  CHECK(joined(settledRequests()) ==
        joined({request32(1050, 20000), request32(1053, 38), request32(1056, 10), request32(1059, 5),
                request32(1062, 128), request32(1065, 350), request32(1068, 850), request32(1071, 20),
                request32(1074, 11000), request32(1077, 15000), request32(1080, 400), request32(1083, 1200),
                request32(1101, 1)}));
  CHECK(datastoreGetUint16(30) == 6000);
  CHECK(rig.link().lastNumber(21065) == 10);
  CHECK(rig.link().lastNumber(21391) == 0);
  CHECK(rig.link().lastNumber(21064) >= 0);
}

TEST_CASE("gain presets name their items and anything out of range names the first") {
  CHECK(applscrGainPresetItem(0, 0) == 59);
  CHECK(applscrGainPresetItem(4, 2) == 73);
  CHECK(applscrGainPresetItem(2, 1) == 66);
  CHECK(applscrGainPresetItem(5, 0) == 59);
  CHECK(applscrGainPresetItem(0, 3) == 59);
}

TEST_CASE("a client's boom geometry sets the nozzle spacing in tenths and one without section status keeps the sections") {
  TAppRig rig;
  TPropRig prop;
  prop.connect();
  prop.send(TPropRig::capabilities(0x8));
  rig.pump();
  rig.pump();
  applscrState().screensReady = true;
  struct Case {
    uint32_t geometry;
    const char* request;
  };
  const Case cases[] = {{495, "1023 32000000"}, {494, "1023 31000000"}, {0, ""}};
  for (const Case& c : cases) {
    CAPTURE(c.geometry);
    settledRequests();
    controller().clear();
    rig.link().commands.clear();
    prop.send({104, static_cast<uint8_t>(c.geometry), static_cast<uint8_t>(c.geometry >> 8), 0, 0});
    rig.pump();
    CHECK(joined(settledRequests()) == c.request);
    CHECK(rig.link().commands.size() >= 2);  // 3302 hidden and 3303 shown, also for 0
  }
  controller().clear();
  eventPost(2, EV_isobusPropPulsaraClientBoomConfig, kClient);
  rig.pump();
  CHECK(joined(settledRequests()) == "");
}

TEST_CASE("the flow mute holds only while the driver upload runs") {
  TAppRig rig;
  applscrMuteFlowEvent(true);
  CHECK(applscrState().flowMuteSet);
  applscrMuteFlowEvent(false);
  CHECK_FALSE(applscrState().flowMuteSet);
}

}  // TEST_SUITE
