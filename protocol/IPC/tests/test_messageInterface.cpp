// Tests of the message interface, driven tick by tick and expiry by expiry.
#include <doctest/doctest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "protocol/IPC/src/messageInterface.h"

namespace {

using TPacket = ProprietarySocketCommon::TPacket;

// Records "peer:command:first payload byte" for every packet handed to a peer.
class Recorder : public ProprietarySocketMessageInterface {
public:
  Recorder() : ProprietarySocketMessageInterface("test", false) {}
  ~Recorder() override { stopMessageInterface(); }

  std::set<std::pair<uint32_t, uint16_t>> allowed;
  std::vector<std::string> sent;

  std::vector<std::string> take() {
    std::lock_guard<std::mutex> guard(m_sentLock);
    std::vector<std::string> copy;
    copy.swap(sent);
    return copy;
  }
  void allow(uint32_t peer, uint16_t command) { allowed.insert({peer, command}); }

protected:
  bool isMessageAllowed(uint32_t peer, uint16_t command) override { return allowed.count({peer, command}) != 0; }
  void sendToPeer(uint32_t peer, const TPacket& packet) override {
    std::lock_guard<std::mutex> guard(m_sentLock);
    sent.push_back(std::to_string(peer) + ":" + std::to_string(packet.command()) + ":" +
                   std::to_string(packet.size() > 0 ? packet.payload()[0] : -1));
  }

private:
  std::mutex m_sentLock;
};

TPacket packetOf(uint16_t command, uint8_t first) {
  TPacket packet(command);
  packet.payload().putU8LE(first);
  return packet;
}

std::vector<std::string> ticks(Recorder& recorder, int count) {
  std::vector<std::string> all;
  for (int i = 0; i < count; ++i) {
    recorder.tick();
    for (const std::string& s : recorder.take()) all.push_back(std::to_string(recorder.tickCount()) + "/" + s);
  }
  return all;
}

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("cyclic messages go out on the ticks that their period divides") {
  Recorder recorder;
  recorder.peerConnected(1);
  recorder.allow(1, 1005);
  recorder.allow(1, 1001);

  SUBCASE("the first period stays, the newest payload goes out") {
    recorder.addCyclic(packetOf(1005, 7), 100);
    recorder.addCyclic(packetOf(1005, 8), 500);
    CHECK(ticks(recorder, 4) == std::vector<std::string>{"2/1:1005:8", "4/1:1005:8"});
  }
  SUBCASE("two periods share the tick and its phase, ascending command order") {
    recorder.addCyclic(packetOf(1005, 1), 150);
    recorder.addCyclic(packetOf(1001, 2), 100);
    CHECK(ticks(recorder, 6) == std::vector<std::string>{"2/1:1001:2", "3/1:1005:1", "4/1:1001:2", "6/1:1001:2",
                                                         "6/1:1005:1"});
  }
  SUBCASE("a period of 0 ms is raised to one tick") {
    recorder.addCyclic(packetOf(1005, 3), 0);
    CHECK(ticks(recorder, 2) == std::vector<std::string>{"1/1:1005:3", "2/1:1005:3"});
  }
  SUBCASE("peers that do not want a message do not get it") {
    recorder.peerConnected(2);
    recorder.addCyclic(packetOf(1005, 4), 50);
    CHECK(ticks(recorder, 1) == std::vector<std::string>{"1/1:1005:4"});
  }
}

TEST_CASE("on-change messages await each peer's response") {
  Recorder recorder;
  for (uint32_t peer : {1u, 2u}) {
    recorder.peerConnected(peer);
    recorder.allow(peer, 1006);
  }
  recorder.sendOnChange(packetOf(1006, 1));
  recorder.sendOnChange(packetOf(1006, 1));  // unchanged: not sent again
  CHECK(recorder.take() == std::vector<std::string>{"1:1006:1", "2:1006:1"});

  // Peer 1 acknowledges, peer 2 does not: only peer 2 gets the content again when its wait ends.
  recorder.responseReceived(1, 1006);
  recorder.responseTimedOut(1, 1006);
  recorder.responseTimedOut(2, 1006);
  CHECK(recorder.take() == std::vector<std::string>{"2:1006:1"});

  // While peer 2 waits, a newer content is held back for it but reaches peer 1.
  recorder.sendOnChange(packetOf(1006, 2));
  CHECK(recorder.take() == std::vector<std::string>{"1:1006:2"});
  SUBCASE("the next expiry sends the newest content") {
    recorder.responseTimedOut(2, 1006);
    CHECK(recorder.take() == std::vector<std::string>{"2:1006:2"});
  }
  SUBCASE("an acknowledgement of the old content brings the held-back one") {
    recorder.responseReceived(2, 1006);
    CHECK(recorder.take() == std::vector<std::string>{"2:1006:2"});
    recorder.responseReceived(2, 1006);
    CHECK(recorder.take().empty());
  }
  SUBCASE("a peer that leaves while waiting gets nothing more") {
    TestFolder folder;
    StdoutCapture out(folder / "out.txt");
    recorder.peerDisconnected(2);
    recorder.responseTimedOut(2, 1006);
    recorder.peerDisconnected(2);
    const std::string text = out.finish();
    CHECK(recorder.take().empty());
    CHECK(text.find("Peer 2 disconnected without connect") != std::string::npos);
    CHECK(text.find("Peer 1") == std::string::npos);
  }
}

TEST_CASE("the interface's own clock sends cyclic messages and resends unanswered ones") {
  struct Timed : ProprietarySocketMessageInterface {
    Timed() : ProprietarySocketMessageInterface("timed", true) {}
    ~Timed() override { stopMessageInterface(); }
    std::atomic<int> cyclic{0};
    std::atomic<int> onChange{0};
    bool isMessageAllowed(uint32_t, uint16_t) override { return true; }
    void sendToPeer(uint32_t, const TPacket& packet) override { ++(packet.command() == 1005 ? cyclic : onChange); }
  } timed;
  // With nothing to send to anyone the clock does not tick.
  timed.addCyclic(packetOf(1005, 0), 50);
  threadfunc::sleep(150, 0);
  CHECK(timed.tickCount() == 0);
  timed.peerConnected(0);
  timed.sendOnChange(packetOf(1006, 0));
  CHECK(sockettest::waitUntil([&] { return timed.cyclic >= 3; }));
  CHECK(sockettest::waitUntil([&] { return timed.onChange >= 2; }));  // resent after 1000 ms
  // Without a peer it pauses and keeps its count; with one again it goes on from there.
  timed.peerDisconnected(0);
  threadfunc::sleep(60, 0);
  const uint32_t paused = timed.tickCount();
  threadfunc::sleep(150, 0);
  CHECK(timed.tickCount() <= paused + 1);  // one tick may have been on its way a little longer
  timed.peerConnected(1);
  CHECK(sockettest::waitUntil([&] { return timed.tickCount() >= paused + 2; }));
}

}  // TEST_SUITE
