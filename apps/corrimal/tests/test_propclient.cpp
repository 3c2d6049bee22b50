// The proprietary client's events: the values of the client in charge forwarded to Ardmoor by
// their requests, another client's ignored, the speed source on connection and disconnection,
// and the configuration file's settings.
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrPropClient.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "apps/corrimal/tests/corrimalPropRig.h"
#include "apps/corrimal/tests/corrimalRequests.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"

using corrimaltest::controller;
using corrimaltest::kClient;
using corrimaltest::kStranger;
using corrimaltest::request32;
using corrimaltest::requestByte;
using corrimaltest::settledRequests;
using corrimaltest::TAppRig;
using corrimaltest::TPropRig;

TEST_SUITE("app") {

TEST_CASE("the client in charge's messages become their requests and another client's do nothing") {
  TAppRig rig;
  TPropRig prop;
  prop.connect();
  // The server posts the connection from its own thread.
  CHECK(corrimaltest::waitUntil([&] {
    rig.pump();
    return applscrState().proprietaryClientAddress == kClient;
  }));
  CHECK(datastoreGetUint8(26) == 7);
  // Operation mode, turn compensation, manual PWM, actual pressure, angular rate and a speed source.
  prop.send(TPropRig::capabilities(0x40 | 0x80 | 0x100 | 0x10 | 0x20 | 0x400));
  rig.pump();
  CHECK(datastoreGetUint8(26) == 4);  // the client sends the speed
  CHECK(datastoreGetUint16(99) == 0);
  rig.pump();  // the regulation base's change and its own mode request
  settledRequests();

  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"mode 5 asks for mode 1", {107, 5}, {requestByte(1104, 1)}},
      {"mode 0 asks for nothing", {107, 0}, {}},
      {"mode 2 asks for the automatic choice", {107, 2}, {requestByte(1104, 10)}},
      {"turn compensation", {108, 1}, {requestByte(1108, 1)}},
      {"manual PWM in 0.1 percent", {109, 0xD2, 0x04}, {request32(1119, 123)}},
      {"actual pressure", {105, 0xB8, 0x0B, 0, 0}, {request32(1159, 3000)}},
      {"angular rate", {106, 0x10, 0x27, 0, 0}, {request32(1158, 10000)}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    controller().clear();
    prop.send(c.message);
    rig.pump();
    CHECK(corrimaltest::joined(settledRequests()) == corrimaltest::joined(c.requests));
  }

  // The speed of the client reaches the tractor data as the external speed.
  prop.send({113, 0xE8, 0x03, 0, 1});
  rig.pump();

  // Events that name another address (a second control unit) act on nothing.
  controller().clear();
  for (uint32_t event : {EV_isobusPropPulsaraClientManualPwm, EV_isobusPropPulsaraClientOpMode,
                         EV_isobusPropPulsaraClientTurnCompActive, EV_isobusPropPulsaraClientActualPressure,
                         EV_isobusPropPulsaraClientBackgroundSpray, EV_isobusPropPulsaraClientRateSegments})
    eventPost(2, event, kStranger);
  // The stranger's own message is refused by the server and posts nothing either.
  prop.send({109, 0x10, 0x00}, kStranger);
  rig.pump();
  CHECK(settledRequests().empty());

  // A disconnection of another address changes nothing.
  applscrState().boomConfigRejected = true;
  eventPost(2, EV_isobusPropPulsaraClientDisconnected, kStranger);
  rig.pump();
  CHECK(datastoreGetUint8(26) == 4);
  CHECK(applscrState().boomConfigRejected);

  // The client in charge leaves: the automatic speed source returns, and its late events do nothing.
  prop.host.receive(kClient, {208, 255});
  REQUIRE(corrimaltest::waitUntil([] { return !pulsaraServerObj().isClientConnected(kClient); }));
  // The server posts the disconnection from its own thread, after the client counts as gone.
  CHECK(corrimaltest::waitUntil([&] {
    rig.pump();
    return datastoreGetUint8(26) == 7;
  }));
  CHECK_FALSE(applscrState().boomConfigRejected);
  settledRequests();  // the leave itself asks for the work mode again (the alarms weigh it)
  controller().clear();
  eventPost(2, EV_isobusPropPulsaraClientManualPwm, kClient);
  rig.pump();
  CHECK(corrimaltest::joined(settledRequests()) == "");
}

TEST_CASE("a client without a capability forwards nothing for it and a second announcement leaves the source") {
  TAppRig rig;
  TPropRig prop;
  prop.connect();
  prop.send(TPropRig::capabilities(0x1 | 0x400, 0, 0x01));
  rig.pump();
  CHECK(datastoreGetUint8(26) == 4);
  CHECK(datastoreGetUint16(99) == 1);  // option bit 0: the regulation base
  datastoreSetUint8(26, 5);            // someone else's choice since
  eventPost(2, EV_isobusPropPulsaraClientCapabilities, kClient);
  rig.pump();
  CHECK(datastoreGetUint8(26) == 4);
  rig.pump();
  settledRequests();
  controller().clear();
  for (const std::vector<uint8_t>& m : std::vector<std::vector<uint8_t>>{{107, 5}, {108, 1}, {109, 0x10, 0}, {105, 1, 0, 0, 0}})
    prop.send(m);
  rig.pump();
  CHECK(corrimaltest::joined(settledRequests()) == "");
}

TEST_CASE("the configuration file's settings reach their flags items and requests") {
  TAppRig rig;
  TPropRig prop;
  controller().clear();
  eventPost(2, EV_pulsaraConfigfileSolenoidNotOpenMode, 1);
  eventPost(2, EV_pulsaraConfigfileEnableSpotSpray, 1);
  eventPost(2, EV_pulsaraConfigfileOnlyUsePID, 1);
  eventPost(2, EV_pulsaraConfigfileEnableDebugLog, 1);
  eventPost(2, EV_pulsaraConfigfileFileMerged, 0);  // before the screens: no sound
  rig.pump();
  CHECK(settledRequests() == std::vector<std::string>{requestByte(1161, 1)});
  CHECK(datastoreGetBool(147) == 1);
  CHECK(pulsaraServerObj().getCapOptions() == 0x80);
  CHECK(applscrState().onlyUsePid);
  CHECK(applscrState().debugLogPageEnabled);
  CHECK(rig.link().commands.empty());
  eventPost(2, EV_pulsaraConfigfileEnableSpotSpray, 0);
  eventPost(2, EV_pulsaraConfigfileOnlyUsePID, 0);
  rig.pump();
  CHECK(datastoreGetBool(147) == 0);
  CHECK_FALSE(applscrState().onlyUsePid);
}

TEST_CASE("spot spraying switched off by the configuration file takes its option back from the client") {
  TAppRig rig;
  TPropRig prop;
  prop.connect();
  rig.pump();
  // The option byte of the last capabilities message the server sent the client; -1 before one.
  const auto announced = [&] {
    const auto sent = prop.host.sentTo(kClient, 6);
    return sent.empty() || sent.back().pg.data.size() < 4 ? -1 : static_cast<int>(sent.back().pg.data[3]);
  };
  eventPost(2, EV_pulsaraConfigfileEnableSpotSpray, 1);
  rig.pump();
  CHECK(corrimaltest::waitUntil([&] { return announced() == 0x80; }, 3000));
  eventPost(2, EV_pulsaraConfigfileEnableSpotSpray, 0);
  rig.pump();
  CHECK(corrimaltest::waitUntil([&] { return announced() == 0; }, 3000));
  CHECK(pulsaraServerObj().getCapOptions() == 0);
}

}  // TEST_SUITE
