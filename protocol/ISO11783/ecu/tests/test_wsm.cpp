// The working-set master against a stand-in daemon that plays the VT: selection, properties, pacing, loss.
#include <doctest/doctest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <tuple>

#include "protocol/ISO11783/ecu/tests/wsmFixture.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

using namespace wsmtest;

namespace {

constexpr uint16_t kVt2 = 6;
constexpr uint8_t kVt2Address = 0x27;
// A second VT: function instance 1, another identity number.
const TIsoName kVt2Name(0x00001D08u, static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21 | 8u);

// The maintenance messages sent to a VT, in order.
std::vector<Isobus::Mux::Message> maintenanceTo(TFakeMuxServer& server, uint16_t vt) {
  std::vector<Isobus::Mux::Message> out;
  for (const auto& m : server.messages())
    if (m.pgn == 0xE700 && m.destinationHandle == vt && !m.data.empty() && m.data[0] == 0xFF) out.push_back(m);
  return out;
}

bool hasNotification(Fixture& f, uint8_t code) {
  const auto n = f.notifications();
  return std::find(n.begin(), n.end(), code) != n.end();
}

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("a VT status selects the VT: announcement then maintenance then the five properties then notification 0") {
  Fixture f;
  CHECK(f.client.getVtAddress() == IsoHandle::kNone);
  uint8_t cmd[8] = {0xA8, 1, 0, 0xFF, 5, 0, 0, 0};
  CHECK_FALSE(f.client.sendParameterGroupToVt(8, cmd, 0));  // no VT yet
  f.status();
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
  REQUIRE(Fixture::waitUntil([&] { return !codesTo(f.server, 0xEA00).empty() && countCode(f.server, 0xFF) >= 1; }));
  const auto msgs = f.server.messages();
  // The announcement leads; maintenance (with the initiating byte) and the language request follow.
  auto firstOf = [&](uint32_t pgn) {
    for (size_t i = 0; i < msgs.size(); ++i)
      if (msgs[i].pgn == pgn) return i;
    return msgs.size();
  };
  REQUIRE(firstOf(0xFE0D) < msgs.size());
  CHECK(msgs[firstOf(0xFE0D)].data[0] == 1);
  CHECK(msgs[firstOf(0xFE0D)].destinationHandle == 0xFFFF);
  REQUIRE(firstOf(0xE700) < msgs.size());
  CHECK(firstOf(0xFE0D) < firstOf(0xE700));
  CHECK(firstOf(0xFE0D) < firstOf(0xEA00));
  CHECK(msgs[firstOf(0xE700)].data == std::vector<uint8_t>{0xFF, 1, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(msgs[firstOf(0xE700)].destinationHandle == kVt);
  CHECK(msgs[firstOf(0xEA00)].data == std::vector<uint8_t>{0x0F, 0xFE, 0x00});

  f.answerProperties();
  REQUIRE(Fixture::waitUntil([&] {
    const auto n = f.notifications();
    return std::find(n.begin(), n.end(), WsmNotifyVtPropertiesComplete) != n.end();
  }));
  TVtCapabilityRecord caps;
  REQUIRE(f.client.getVtCapabilities(caps));
  CHECK(caps.vtVersion == 4);
  CHECK(caps.softKeyWidth == 60);
  CHECK(caps.physicalSoftKeys == 6);
  CHECK(caps.fontSizes == 0x7FFF);
  CHECK(caps.fontTypeAttributes == 0x03);  // bit 7 cleared: no newer server version known
  CHECK(caps.maskWidth == 480);
  TVtLanguageRecord lang;
  REQUIRE(f.client.getVtInfo(lang));
  CHECK(lang.languageCode == ('d' | 'e' << 8));
  CHECK(lang.decimalPoint == 1);
  CHECK(lang.distance == 1);
  CHECK(lang.area == 1);
  TVtStatusRecord st;
  REQUIRE(f.client.getVtState(st));
  CHECK(st.activeWs == kOwn);
  CHECK(f.client.isActiveOnVt());
  CHECK(f.client.findPrimaryVt() == 0);

  // A second maintenance message comes a second later without the initiating byte.
  REQUIRE(Fixture::waitUntil([&] { return countCode(f.server, 0xFF) >= 2; }, 2500));
  std::vector<Isobus::Mux::Message> maint;
  for (const auto& m : f.server.messages())
    if (m.pgn == 0xE700 && m.data[0] == 0xFF) maint.push_back(m);
  CHECK(maint[1].data[1] == 0);
  // A repeated property response is passed on; the request for the VT status mask change gives 2.
  f.vt({0xC7, 0xFF, 2, 0x0F, 0xE0, 0x01, 0xE0, 0x01});
  f.status(0x1001);
  REQUIRE(Fixture::waitUntil([&] { return f.client.getTxQueueFree() == 250; }));
}

TEST_CASE("pacing: one command outstanding and standard before low and 0xC7 at once and a silent VT drops with its queue") {
  Fixture f;
  f.status();
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
  f.answerProperties();
  auto cmd = [](uint8_t code, uint8_t tag) { return std::vector<uint8_t>{code, tag, 0, 0xFF, 0, 0, 0, 0}; };
  auto send = [&](std::vector<uint8_t> d) { return f.client.sendParameterGroupToVt(8, d.data(), 0); };
  auto tagsOf = [&](uint8_t code) {
    std::vector<uint8_t> tags;
    for (const auto& m : f.server.messages())
      if (m.pgn == 0xE700 && m.data[0] == code) tags.push_back(m.data[1]);
    return tags;
  };

  REQUIRE(send(cmd(0xA8, 1)));  // goes out at once
  REQUIRE(Fixture::waitUntil([&] { return tagsOf(0xA8).size() == 1; }));
  f.client.beginLowPriority();
  REQUIRE(send(cmd(0xA0, 2)));
  f.client.beginLowPriority();
  f.client.endLowPriority();
  CHECK(f.client.getLowQueueCount() == 1);
  REQUIRE(send(cmd(0xA0, 3)));  // still low: one end for two begins
  f.client.endLowPriority();
  f.client.endLowPriority();  // one more changes nothing
  REQUIRE(send(cmd(0xA8, 4)));
  REQUIRE(send(cmd(0xC7, 5)));  // not paced: overtakes
  // The master sends a Get Hardware (0xC7) of its own while it learns the VT: wait for ours.
  REQUIRE(Fixture::waitUntil([&] {
    const auto tags = tagsOf(0xC7);
    return std::count(tags.begin(), tags.end(), 5) == 1;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CHECK(tagsOf(0xA8) == std::vector<uint8_t>{1});  // nothing else while the first waits
  CHECK(tagsOf(0xA0).empty());

  f.vt({0xA8, 0xFF, 0xFF, 0, 0, 0, 0, 0});  // response to 1
  REQUIRE(Fixture::waitUntil([&] { return tagsOf(0xA8).size() == 2; }));
  CHECK(tagsOf(0xA8).back() == 4);  // the standard queue first
  CHECK(tagsOf(0xA0).empty());
  f.vt({0xA3, 0xFF, 0xFF, 0, 0, 0, 0, 0});  // unexpected code: the sender goes on
  REQUIRE(Fixture::waitUntil([&] { return tagsOf(0xA0).size() == 1; }));
  CHECK(tagsOf(0xA0) == std::vector<uint8_t>{2});
  // No answer: the next one follows after the response time-out.
  const auto before = std::chrono::steady_clock::now();
  REQUIRE(Fixture::waitUntil([&] { return tagsOf(0xA0).size() == 2; }, 4000));
  CHECK(std::chrono::steady_clock::now() - before >= std::chrono::milliseconds(1000));

  // Queue more, then fall silent: the VT drops after 3 s with notification 1 and the queue goes.
  f.notifications();
  REQUIRE(send(cmd(0xA8, 6)));
  REQUIRE(send(cmd(0xA8, 7)));
  // The drop is told to the application a moment after the VT is gone: wait for both.
  std::vector<uint8_t> told;
  REQUIRE(Fixture::waitUntil([&] {
    for (uint8_t code : f.notifications()) told.push_back(code);
    return f.client.getVtAddress() == IsoHandle::kNone &&
           std::find(told.begin(), told.end(), WsmNotifyVtDropped) != told.end();
  }, 6000));
  CHECK(f.client.getTxQueueCount() == 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto sent = tagsOf(0xA8);
  CHECK(std::find(sent.begin(), sent.end(), 7) == sent.end());
  CHECK_FALSE(send(cmd(0xA8, 8)));
}

TEST_CASE("switchToNextVt with one VT: Delete Object Pool and its response drop the VT and it starts again later") {
  Fixture f;
  f.status();
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
  CHECK(f.client.switchToNextVt());
  REQUIRE(Fixture::waitUntil([&] { return countCode(f.server, 0xB2) == 1; }));
  f.vt({0xB2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  REQUIRE(Fixture::waitUntil([&] {
    const auto n = f.notifications();
    return std::find(n.begin(), n.end(), WsmNotifyVtDropped) != n.end();
  }));
  // Selected again at once, started only on a status 2 s later.
  const size_t announcements = codesTo(f.server, 0xFE0D).size();
  f.status();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(codesTo(f.server, 0xFE0D).size() == announcements);
  REQUIRE(Fixture::waitUntil(
      [&] {
        f.status();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return codesTo(f.server, 0xFE0D).size() > announcements;
      },
      4000));
}

TEST_CASE("VT messages shorter than their fields change nothing") {
  Fixture f;
  f.status();
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
  f.vt({0xC7, 0xFF, 2});
  f.vt({0xC2, 0xFF});
  f.vt({'d'}, 0xFE0F);
  f.server.sendPg(0xE600, kVt, 0xFFFF, {0xFE, kOwnAddress, 0x34});
  f.server.sendPg(0xE700, 9, 0xFFFF, {0x23, 1});
  f.vt({0xC0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // a full one after them, as a marker
  REQUIRE(Fixture::waitUntil([&] {
    TVtCapabilityRecord c;
    return f.client.getVtCapabilities(c) && c.vtVersion == 4;
  }));
  TVtCapabilityRecord caps;
  f.client.getVtCapabilities(caps);
  CHECK(caps.maskWidth == 0);
  CHECK(caps.softKeyWidth == 0);
  TVtStatusRecord st;
  f.client.getVtState(st);
  CHECK(st.dataMask == 0x1000);
  TVtLanguageRecord lang;
  f.client.getVtInfo(lang);
  CHECK(lang.languageCode == 0);
}

TEST_CASE("two VTs: switchToNextVt moves the working set to the other VT after the Delete Object Pool response or its time-out") {
  bool answered = false;
  SUBCASE("answered") { answered = true; }
  SUBCASE("not answered") { answered = false; }
  Fixture f;
  f.entry(kVt2, kVt2Address, kVt2Name);
  REQUIRE(Fixture::waitUntil([&] { return f.client.isClaimed(kVt2); }));
  f.status();
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
  // The second VT becomes known; a hardware response behind its status shows it was handled.
  f.status(0x1000, kVt2);
  f.vt({0xC7, 0xFF, 2, 0x0F, 0xE0, 0x01, 0xE0, 0x01});
  REQUIRE(Fixture::waitUntil([&] {
    TVtCapabilityRecord caps;
    return f.client.getVtCapabilities(caps) && caps.maskWidth == 480;
  }));
  TPump statuses(300, [&] {
    f.status(0x1000, kVt);
    f.status(0x1000, kVt2);
  });
  REQUIRE(Fixture::waitUntil([&] { return !maintenanceTo(f.server, kVt).empty(); }));
  f.notifications();

  REQUIRE(f.client.switchToNextVt());
  REQUIRE(Fixture::waitUntil([&] { return countCode(f.server, 0xB2) == 1; }));
  for (const auto& m : f.server.messages())
    if (m.pgn == 0xE700 && m.data[0] == 0xB2) CHECK(m.destinationHandle == kVt);
  const auto switchedAt = std::chrono::steady_clock::now();
  if (answered) {
    f.vt({0xB2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    CHECK(f.client.getVtAddress() == kVt);  // still waiting for the response
  }
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt2; }, 6000));
  if (!answered) CHECK(std::chrono::steady_clock::now() - switchedAt >= std::chrono::milliseconds(3000));
  CHECK(hasNotification(f, WsmNotifyVtDropped));
  // The other VT's next status starts it: announcement and a maintenance message that initiates.
  REQUIRE(Fixture::waitUntil([&] { return !maintenanceTo(f.server, kVt2).empty(); }));
  CHECK(maintenanceTo(f.server, kVt2).front().data[1] == 1);
  // The first VT hears nothing more, though it keeps sending its status.
  const size_t toFirst = maintenanceTo(f.server, kVt).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  CHECK(maintenanceTo(f.server, kVt).size() == toFirst);
  CHECK(f.client.getVtAddress() == kVt2);
}

TEST_CASE("preferred VT: other VTs wait until its time-out unless it shows up or waiting is off") {
  enum Case { PreferredComes, TimeOut, NoWait } which = PreferredComes;
  SUBCASE("the preferred VT sends status in time") { which = PreferredComes; }
  SUBCASE("the preferred VT stays away") { which = TimeOut; }
  SUBCASE("waiting off") { which = NoWait; }
  TPrefVtEntry preferred;
  preferred.name = kVt2Name;
  preferred.timeout = static_cast<uint32_t>(rtkTimeMs() + 2000);
  TPrefVtEntry other;
  other.name = TIsoName(0x00001D10u, 99u);
  other.flags = 7;
  Fixture f(TPrefVtList{preferred, other});
  if (which == NoWait) f.client.setWaitForPreferredVt(0);
  f.entry(kVt2, kVt2Address, kVt2Name);
  REQUIRE(Fixture::waitUntil([&] { return f.client.isClaimed(kVt2); }));
  TPump statuses(200, [&] { f.status(0x1000, kVt); });

  if (which == NoWait) {
    REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    CHECK(f.client.getVtAddress() == IsoHandle::kNone);
    CHECK(codesTo(f.server, 0xFE0D).empty());
    if (which == PreferredComes) {
      f.status(0x1000, kVt2);
      REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt2; }, 1000));
      const TPrefVtList list = f.client.getPrefVtList();  // already first: unchanged
      REQUIRE(list.size() == 2);
      CHECK(list[0].name == kVt2Name);
      CHECK(list[1].flags == 7);
      return;
    }
    REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }, 4000));
  }
  // A VT that is not in the list goes to its front with the standard time-out; the last entry
  // makes room.
  const TPrefVtList list = f.client.getPrefVtList();
  REQUIRE(list.size() == 2);
  CHECK(list[0].name == kVtName);
  CHECK(list[0].timeout == 30000);
  CHECK(list[0].flags == 0);
  CHECK(list[1].name == kVt2Name);
  CHECK(f.client.setPrefVtFlags(1, 0x5));
  CHECK(f.client.clearPrefVtFlags(1, 0x4));
  uint32_t flags = 0;
  CHECK(f.client.getPrefVtFlags(1, flags));
  CHECK(flags == 0x1);
  CHECK_FALSE(f.client.setPrefVtFlags(2, 1));
}

TEST_CASE("VT software version from the software identification of a VT of the own maker and the font bit it governs") {
  struct Case {
    const char* software;
    bool ownMaker;
    uint8_t vtVersion;
    const char* expected;  // "" = unknown, "dev" = the development version
    bool fontBit7Kept;
  };
  const Case cases[] = {
      {"Sim VT 2.0*SKERROW 1.05*", true, 4, "1.05", true},
      {"SKERROW 1.02*SKERROW_P 1.04*", true, 4, "1.04", true},  // the last such field wins
      {"SKERROW 1.03*", true, 4, "1.03", false},                // not above 1.03
      {"SKERROW 1.05 beta*", true, 4, "", false},               // three words: not a version field
      {"OTHER 1.05*", true, 4, "", false},
      {"SKERROW  1.06*", true, 4, "1.06", true},  // two blanks make no empty word
      {"SKERROW 1.05*", true, 3, "dev", true},
      {"SKERROW 1.05*", false, 4, "", false},  // another maker's VT
  };
  for (const Case& c : cases) {
    CAPTURE(c.software);
    CAPTURE(c.vtVersion);
    Fixture f;
    const TIsoName name = c.ownMaker ? kVtName : TIsoName(0x00001D00u, 0x123u << 21 | 7u);
    f.entry(kVt, kVtAddress, name, c.software);
    REQUIRE(Fixture::waitUntil([&] { return f.client.getName(kVt) == name; }));
    f.status();
    REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
    f.answerProperties(kVt, c.vtVersion);
    REQUIRE(Fixture::waitUntil([&] { return hasNotification(f, WsmNotifyVtPropertiesComplete); }));
    TVersion expected{std::string(c.expected)};
    if (std::string(c.expected) == "dev") {
      expected = TVersion(std::string());
      expected.setDevelopment();
    }
    CHECK(f.client.getVtSoftwareVersion() == expected);
    TVtCapabilityRecord caps;
    REQUIRE(f.client.getVtCapabilities(caps));
    CHECK(caps.fontTypeAttributes == (c.fontBit7Kept ? 0x83 : 0x03));
  }
}

}  // TEST_SUITE

TEST_SUITE("isobus") {

TEST_CASE("the daemon goes: the VT is dropped at once with notification 1 and the working set starts anew with the next daemon's VT") {
  std::unique_ptr<TFakeMuxServer> server(new TFakeMuxServer);
  const int port = server->getPort();
  IsobusMuxClientWSM_VLevents client("wsmtest", 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), 86, port);
  auto notifications = [&] { return localNotifications(client); };
  // Registration, the table and a talking VT at handle vt of the daemon.
  auto bringUp = [&](uint16_t own, uint16_t vt) {
    REQUIRE(Fixture::waitUntil([&] { return client.registerCf(kOwnName, kOwnAddress); }));
    REQUIRE(server->waitClient());
    Isobus::Mux::RegisterCFReply reply;
    reply.handle = own;
    server->sendMux(reply);
    for (const auto& e : {std::make_tuple(own, kOwnAddress, kOwnName), std::make_tuple(vt, kVtAddress, kVtName)}) {
      Isobus::Mux::AdrTableInformation info;
      info.handle = std::get<0>(e);
      info.address = std::get<1>(e);
      info.name = std::get<2>(e);
      info.state = 3;
      server->sendMux(info);
    }
    REQUIRE(Fixture::waitUntil([&] { return client.isClaimed(vt) && client.isRegistered(); }));
    server->sendPg(0xE600, vt, 0xFFFF, {0xFE, kOwnAddress, 0x00, 0x10, 0x00, 0x20, 0, 0xFF});
    REQUIRE(Fixture::waitUntil([&] { return client.getVtAddress() == vt; }));
  };
  bringUp(kOwn, kVt);
  uint8_t cmd[8] = {0xA8, 1, 0, 0xFF, 5, 0, 0, 0};
  REQUIRE(client.sendParameterGroupToVt(8, cmd, 0));
  notifications();

  const auto dropped = std::chrono::steady_clock::now();
  server.reset();
  std::vector<uint8_t> seen;
  REQUIRE(Fixture::waitUntil([&] {
    const auto n = notifications();
    seen.insert(seen.end(), n.begin(), n.end());
    return std::find(seen.begin(), seen.end(), WsmNotifyVtDropped) != seen.end();
  }));
  // Well before the 3 s of the VT's alive timer.
  CHECK(std::chrono::steady_clock::now() - dropped < std::chrono::milliseconds(IsobusMuxClientWSM::kVtAliveMs));
  CHECK(client.getVtAddress() == IsoHandle::kNone);
  CHECK(client.getTxQueueCount() == 0);
  CHECK_FALSE(client.sendParameterGroupToVt(8, cmd, 0));

  // The next daemon numbers everything anew: the VT at another handle is selected, announced to
  // and maintained with the initiating byte, as at a first start.
  server.reset(new TFakeMuxServer(port));
  bringUp(2, 9);
  REQUIRE(Fixture::waitUntil([&] { return countCode(*server, 0xFF) >= 1; }));
  const auto maintenance = maintenanceTo(*server, 9);
  REQUIRE_FALSE(maintenance.empty());
  CHECK(maintenance.front().data[1] == 1);
  CHECK(maintenance.front().sourceHandle == 2);
  CHECK_FALSE(codesTo(*server, 0xFE0D).empty());
}

}  // TEST_SUITE
