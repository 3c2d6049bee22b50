// The working-set master against a stand-in daemon that plays the VT: selection, properties, pacing, loss.
#include <doctest/doctest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "protocol/ISO11783/base/tests/fakeMuxServer.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

using namespace DorezuDezez;

namespace {

constexpr uint16_t kOwn = 0;
constexpr uint16_t kVt = 5;
constexpr uint8_t kOwnAddress = 0x80;
constexpr uint8_t kVtAddress = 0x26;
// Function 29 (VT), function instance 0; the system's own manufacturer code.
const TIsoName kVtName(0x00001D00u, static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21 | 7u);
const TIsoName kOwnName(0xA0820000u, 0x00200001u);

std::vector<uint8_t> codesTo(TFakeMuxServer& server, uint32_t pgn) {
  std::vector<uint8_t> out;
  for (const auto& m : server.messages())
    if (m.pgn == pgn && !m.data.empty()) out.push_back(m.data[0]);
  return out;
}

size_t countCode(TFakeMuxServer& server, uint8_t code) {
  const auto codes = codesTo(server, 0xE700);
  return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
}

struct Fixture {
  TFakeMuxServer server;
  IsobusMuxClientWSM_VLevents client{"wsmtest", 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), 86,
                                     server.getPort()};

  Fixture() {
    REQUIRE(client.registerCf(kOwnName, kOwnAddress));
    REQUIRE(server.waitClient());
    Isobus::Mux::RegisterCFReply reply;
    reply.handle = kOwn;
    server.sendMux(reply);
    entry(kOwn, kOwnAddress, kOwnName);
    entry(kVt, kVtAddress, kVtName);
    REQUIRE(server.waitFor([](const std::vector<TFakeMuxServer::TRecord>& r) {
      return std::count_if(r.begin(), r.end(), [](const auto& x) { return x.command == 1002; }) >= 10;
    }));
    REQUIRE(waitUntil([&] { return client.isClaimed(kVt); }));
  }
  void entry(uint16_t index, uint8_t address, const TIsoName& name) {
    Isobus::Mux::AdrTableInformation e;
    e.handle = index;
    e.address = address;
    e.name = name;
    e.state = 3;
    server.sendMux(e);
  }
  void status(uint16_t dataMask = 0x1000) {
    server.sendPg(0xE600, kVt, 0xFFFF,
                  {0xFE, kOwnAddress, static_cast<uint8_t>(dataMask), static_cast<uint8_t>(dataMask >> 8), 0x00, 0x20,
                   0, 0xFF});
  }
  void vt(std::vector<uint8_t> data, uint32_t pgn = 0xE600) { server.sendPg(pgn, kVt, kOwn, data); }
  void answerProperties() {
    vt({'d', 'e', 0x40, 1, 0x55, 0x00, 0xFF, 0xFF}, 0xFE0F);
    vt({0xC0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    vt({0xC2, 0xFF, 0xFF, 0xFF, 60, 32, 64, 6});
    vt({0xC3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x83});
    vt({0xC7, 0xFF, 2, 0x0F, 0xE0, 0x01, 0xE0, 0x01});
  }
  // Local notifications handed to the application, by code.
  std::vector<uint8_t> notifications() {
    std::vector<uint8_t> out;
    while (TMuxPacket* p = client.popMessage()) {
      TIsoMsgRef ref;
      if (muxDecodeRxRecord(p, &ref) && isWsmLocalNotification(ref.pgn, ref.status, ref.length, ref.data))
        out.push_back(ref.data[0]);
      delete p;
    }
    return out;
  }
  template <typename F>
  static bool waitUntil(F done, int timeoutMs = 4000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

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
  REQUIRE(Fixture::waitUntil([&] { return tagsOf(0xC7).size() == 1; }));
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
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == IsoHandle::kNone; }, 6000));
  const auto n = f.notifications();
  CHECK(std::find(n.begin(), n.end(), WsmNotifyVtDropped) != n.end());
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

}  // TEST_SUITE
