// The proprietary protocol's common layer against a host without a bus: the send gate, own
// segmentation on the wire, the receive path, requests, periodic sending and its bounds, and
// the software version.
#include <doctest/doctest.h>

#include "implment/pulsara/tests/bytes.h"
#include "protocol/ISO11783/Proprietary/src/common/IsoPropCommon.h"
#include "protocol/ISO11783/Proprietary/tests/fakeHost.h"

using namespace proptest;
using IsoProp::Common;

namespace {

constexpr uint16_t kOwnPeer = 5;      // a control function of the maker
constexpr uint16_t kForeignPeer = 6;  // one of another maker

// A layer that records what reaches its handlers; any message id may be requested.
class TRecordingCommon : public Common {
public:
  explicit TRecordingCommon(TFakeHost* host, bool everything = false) : Common("test", host), m_all(everything) {}
  ~TRecordingCommon() override { shutdown(); }
  bool isRequestable(uint8_t id, uint8_t type, uint16_t interval) override {
    return m_all ? type != 2 : Common::isRequestable(id, type, interval);
  }
  void receiveMsg(const TIsoPg& pg) override {
    {
      std::lock_guard<std::mutex> guard(lock);
      received.push_back(pg);
    }
    Common::receiveMsg(pg);
  }
  void sendRequestedMsg(const TTxMsg& msg) override {
    if (m_all && msg.msgId < 200) {
      sendMessage(msg.handle, bytesOf("01"));
      return;
    }
    Common::sendRequestedMsg(msg);
  }
  bool acceptMsg(const TIsoPg& pg, const TIsoName&) override { return pg.source != kForeignPeer; }
  std::size_t receivedCount() {
    std::lock_guard<std::mutex> guard(lock);
    return received.size();
  }
  std::mutex lock;
  std::vector<TIsoPg> received;

private:
  bool m_all;
};

struct TCommonRig {
  TFakeHost host;
  TCommonRig() {
    host.addPeer(kOwnPeer, nameOf(kOwnManufacturer, 5));
    host.addPeer(kForeignPeer, nameOf(0x123, 6));
  }
};

std::vector<uint8_t> vec(const char* hex) { return bytesOf(hex).bytes(); }
std::string hex(const TIsoPg& pg) { return hexOf(TByteBuffer(pg.data.data(), pg.data.size())); }

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("the gate sends to all, to the maker's control functions, never to foreign ones or without an address") {
  TCommonRig rig;
  TRecordingCommon common(&rig.host);
  CHECK(common.sendMessage(0xFFFF, bytesOf("CA 41")));
  CHECK(common.sendMessage(kOwnPeer, bytesOf("CA 41")));
  CHECK_FALSE(common.sendMessage(kForeignPeer, bytesOf("CA 41")));
  rig.host.ownClaimed = false;
  CHECK_FALSE(common.sendMessage(0xFFFF, bytesOf("CA 41")));
  REQUIRE(rig.host.sent.size() == 2);
  CHECK(rig.host.sent[1].pg.pgn == 0xEF00);
  CHECK(rig.host.sent[1].pg.priority == 6);
  CHECK(rig.host.sent[1].pg.destination == kOwnPeer);
}

TEST_CASE("payloads of 9 to 95 bytes leave as segment frames with a counter that advances by 16") {
  TCommonRig rig;
  TRecordingCommon common(&rig.host);
  TByteBuffer nine = bytesOf("64 01 02 03 04 05 06 07 08");
  for (int k = 0; k < 17; ++k) REQUIRE(common.sendMessage(kOwnPeer, nine));
  REQUIRE(rig.host.sent.size() == 34);
  CHECK(hex(rig.host.sent[0].pg) == "CC 00 09 64 01 02 03 04");
  CHECK(hex(rig.host.sent[1].pg) == "CC 01 05 06 07 08");
  CHECK(hex(rig.host.sent[2].pg).substr(0, 5) == "CC 10");
  CHECK(hex(rig.host.sent[30].pg).substr(0, 5) == "CC F0");
  CHECK(hex(rig.host.sent[32].pg).substr(0, 5) == "CC 00");  // wrapped

  rig.host.clearSent();
  CHECK(common.sendMessage(kOwnPeer, TByteBuffer(95, 0x11)));
  CHECK(rig.host.sent.size() == 16);
  rig.host.clearSent();
  CHECK(common.sendMessage(kOwnPeer, TByteBuffer(96, 0x11)));
  REQUIRE(rig.host.sent.size() == 1);
  CHECK(rig.host.sent[0].pg.data.size() == 96);
  rig.host.clearSent();
  CHECK(common.sendMessage(kOwnPeer, TByteBuffer(8, 0x11)));
  CHECK(rig.host.sent.size() == 1);

  // The first refused frame ends the message.
  rig.host.clearSent();
  rig.host.failSends = true;
  CHECK_FALSE(common.sendMessage(kOwnPeer, TByteBuffer(40, 0x11)));
}

TEST_CASE("received messages: foreign global ones, refused sources, other PGNs and statuses are dropped") {
  TCommonRig rig;
  TRecordingCommon common(&rig.host);
  rig.host.receive(kForeignPeer, vec("01 02"), 0xFFFF);  // global from a foreign maker
  rig.host.receive(kForeignPeer, vec("01 02"));          // acceptMsg refuses
  rig.host.receive(kOwnPeer, vec("01 02"), 1, 3);        // a status report, not a message
  rig.host.receive(kOwnPeer, vec("01 03"), 0xFFFF);      // accepted
  rig.host.receive(kOwnPeer, vec("01 04"));              // accepted
  REQUIRE(eventually([&] { return common.receivedCount() == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CHECK(common.receivedCount() == 2);
  CHECK(common.received[0].data[1] == 3);
  CHECK(common.received[1].data[1] == 4);
}

TEST_CASE("a segmented message arrives whole with the header of its first frame and survives a gap before it") {
  TCommonRig rig;
  TRecordingCommon common(&rig.host);
  rig.host.receive(kOwnPeer, vec("CC 00 14 65 01 02 03 04"));  // announces 20, never finished
  rig.host.receive(kOwnPeer, vec("CC 03 05 06"));              // out of sequence: dropped
  rig.host.receive(kOwnPeer, vec("CC 10 0B 65 01 02 03 04"));
  rig.host.receive(kOwnPeer, vec("CC 11 05 06 07 08 09 0A"));
  REQUIRE(eventually([&] { return common.receivedCount() == 1; }));
  CHECK(hex(common.received[0]) == "65 01 02 03 04 05 06 07 08 09 0A");
  CHECK(common.received[0].source == kOwnPeer);
  CHECK(common.received[0].destination == 1);

  rig.host.receive(kForeignPeer, vec("CC 20 0A 65 01 02 03 04"));  // whole, but refused
  rig.host.receive(kForeignPeer, vec("CC 21 05 06 07 08 09"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CHECK(common.receivedCount() == 1);
}

TEST_CASE("requests: a stop for nothing, a refused type, the version only once it is set") {
  TCommonRig rig;
  TRecordingCommon common(&rig.host);
  rig.host.receive(kOwnPeer, vec("C8 CB 00"));  // stop 203: nothing to stop
  REQUIRE(rig.host.waitForCount(kOwnPeer, 201, 1));
  CHECK(hex(rig.host.sentTo(kOwnPeer, 201)[0].pg) == "C9 C8 01");
  rig.host.receive(kOwnPeer, vec("C8 CB 02"));  // subscribe to 203: refused
  REQUIRE(rig.host.waitForCount(kOwnPeer, 201, 2));
  CHECK(hex(rig.host.sentTo(kOwnPeer, 201)[1].pg) == "C9 C8 01");
  rig.host.receive(kOwnPeer, vec("C8 CB 01"));  // once, before the version is set: silence
  rig.host.receive(kOwnPeer, vec("C8"));        // no type: dropped
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CHECK(rig.host.sentTo(kOwnPeer, 203).empty());
  CHECK(rig.host.sentTo(kOwnPeer, 201).size() == 2);
  common.setVersion(1, 3, 'b');
  rig.host.receive(kOwnPeer, vec("C8 CB 01"));
  REQUIRE(rig.host.waitForCount(kOwnPeer, 203, 1));
  CHECK(hex(rig.host.sentTo(kOwnPeer, 203)[0].pg) == "CB 01 03 62");
  CHECK(rig.host.sentTo(kOwnPeer, 201).size() == 2);
}

TEST_CASE("periodic requests: sent at once and on the period, a new interval restarts, interval 0 stops") {
  TCommonRig rig;
  TRecordingCommon common(&rig.host);
  common.setVersion(1, 0, ' ');
  rig.host.receive(kOwnPeer, vec("C8 CB 03 64 00"));  // every 100 ms
  REQUIRE(rig.host.waitForCount(kOwnPeer, 203, 4));
  CHECK(common.isPeriodic(kOwnPeer, 203));
  rig.host.receive(kOwnPeer, vec("C8 CB 03 00"));  // interval 0: once more, then no more
  REQUIRE(eventually([&] { return !common.isPeriodic(kOwnPeer, 203); }));
  const std::size_t stopped = rig.host.sentTo(kOwnPeer, 203).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(rig.host.sentTo(kOwnPeer, 203).size() <= stopped + 1);  // a tick already queued at most
  rig.host.receive(kOwnPeer, vec("C8 CB 03 E8 03"));
  rig.host.receive(kOwnPeer, vec("C8 CB 00"));
  REQUIRE(rig.host.waitForCount(kOwnPeer, 201, 1));
  CHECK(hex(rig.host.sentTo(kOwnPeer, 201)[0].pg) == "C9 C8 00");
  CHECK(common.periodicCount(kOwnPeer) == 0);
}

TEST_CASE("a peer cannot request periodic sending faster than 100 ms nor more than 16 periodic messages") {
  TCommonRig rig;
  TRecordingCommon common(&rig.host, true);
  rig.host.receive(kOwnPeer, vec("C8 01 03 01 00"));  // every 1 ms asked
  REQUIRE(rig.host.waitForCount(kOwnPeer, 1, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  const std::size_t sent = rig.host.sentTo(kOwnPeer, 1).size();
  CHECK(sent >= 2);
  CHECK(sent <= 7);  // at once plus one per 100 ms, with slack for a loaded machine

  for (uint8_t id = 2; id <= 16; ++id) rig.host.receive(kOwnPeer, {200, id, 3, 0xE8, 0x03});
  REQUIRE(eventually([&] { return common.periodicCount(kOwnPeer) == 16; }));
  rig.host.clearSent();
  rig.host.receive(kOwnPeer, vec("C8 11 03 E8 03"));  // a 17th
  REQUIRE(rig.host.waitForCount(kOwnPeer, 201, 1));
  CHECK(hex(rig.host.sentTo(kOwnPeer, 201)[0].pg) == "C9 C8 01");
  CHECK(common.periodicCount(kOwnPeer) == 16);
  rig.host.receive(kOwnPeer, vec("C8 05 03 D0 07"));  // a known one may change its interval
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CHECK(rig.host.sentTo(kOwnPeer, 201).size() == 1);
  // The program's own schedules are not bounded.
  CHECK(common.scheduleMsg(kOwnPeer, 99, 1000, true));
  CHECK(common.periodicCount(kOwnPeer) == 17);
}

TEST_CASE("only the first of two objects answers the version until it is gone") {
  TCommonRig rig;
  auto first = std::make_unique<TRecordingCommon>(&rig.host);
  TRecordingCommon second(&rig.host);
  first->setVersion(1, 0, 'a');
  second.setVersion(2, 0, 'b');
  CHECK(first->sendSwVersion(kOwnPeer));
  CHECK(second.sendSwVersion(kOwnPeer));  // true, but nothing is sent
  REQUIRE(rig.host.sentTo(kOwnPeer, 203).size() == 1);
  CHECK(rig.host.sentTo(kOwnPeer, 203)[0].pg.data[1] == 1);
  first.reset();
  CHECK(second.sendSwVersion(kOwnPeer));
  REQUIRE(rig.host.sentTo(kOwnPeer, 203).size() == 2);
  CHECK(rig.host.sentTo(kOwnPeer, 203)[1].pg.data[1] == 2);
}

TEST_CASE("destroying the layer stops its periodic messages") {
  TCommonRig rig;
  auto common = std::make_unique<TRecordingCommon>(&rig.host);
  common->setVersion(1, 0, 'a');
  CHECK(common->scheduleMsg(kOwnPeer, 203, 100, false));
  REQUIRE(rig.host.waitForCount(kOwnPeer, 203, 2));
  common.reset();
  const std::size_t n = rig.host.sentTo(kOwnPeer, 203).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(rig.host.sentTo(kOwnPeer, 203).size() == n);
  CHECK(rig.host.rxQueue == nullptr);
}

}  // TEST_SUITE
