// The multiplexer server with network management on the simulated bus, clients over loopback:
// registration and claims, parameter groups both ways, local delivery, mirrors, answers to
// requests, persistence across a restart, bad input and the client limit.
#include <doctest/doctest.h>

#include <linux/can.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <thread>

#include "base/tests/logCapture.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

namespace Mux = Isobus::Mux;

namespace {

const TIsoName kName(0x00001900u, 0x00400010u);   // not self-configurable
const TIsoName kOther(0x00001A00u, 0x00400011u);
const TIsoName kPeer(0x00002000u, 0x00600001u);

// A node on the bus that the test drives frame by frame.
class TRawPeer {
public:
  TRawPeer() : m_socket(libbase::TCanSocket::open("can0")) {
    if (m_socket) m_socket->setReceiveTimeout(20);
    m_reader = std::thread([this] {
      while (!m_stop) {
        can_frame f;
        if (m_socket && m_socket->read(f) == libbase::TCanResult::Ok) {
          std::lock_guard<std::mutex> guard(m_lock);
          m_frames.push_back(f);
        }
      }
    });
  }
  ~TRawPeer() {
    m_stop = true;
    m_reader.join();
  }
  void send(uint32_t id, std::vector<uint8_t> data) {
    can_frame f{};
    f.can_id = CAN_EFF_FLAG | id;
    f.len = static_cast<uint8_t>(data.size());
    std::memcpy(f.data, data.data(), data.size());
    // A full transmit queue holds the frame back, as on a real bus: offered again for a while.
    for (int tries = 0; tries < 1000; ++tries) {
      const libbase::TCanResult result = m_socket->write(f);
      if (result != libbase::TCanResult::NoBuffers && result != libbase::TCanResult::Again) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void claim(uint8_t address, const TIsoName& name) {
    const auto b = name.data();
    send(0x18EEFF00u | address, std::vector<uint8_t>(b.begin(), b.end()));
  }
  // Waits for a frame whose identifier without priority matches (mask 0x03FFFFFF).
  bool waitFrame(uint32_t id, int timeoutMs = 3000, can_frame* out = nullptr) {
    return SimCanHub::waitUntil(
        [&] {
          std::lock_guard<std::mutex> guard(m_lock);
          for (const can_frame& f : m_frames) {
            if ((f.can_id & 0x03FFFFFFu) == (id & 0x03FFFFFFu)) {
              if (out != nullptr) *out = f;
              return true;
            }
          }
          return false;
        },
        timeoutMs);
  }
  size_t count(uint32_t id) {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t n = 0;
    for (const can_frame& f : m_frames) n += (f.can_id & 0x03FFFFFFu) == (id & 0x03FFFFFFu) ? 1 : 0;
    return n;
  }

private:
  std::unique_ptr<libbase::TCanSocket> m_socket;
  std::mutex m_lock;
  std::vector<can_frame> m_frames;
  std::atomic<bool> m_stop{false};
  std::thread m_reader;
};

// A client with a control function that holds its address.
struct Registered {
  Registered(TMuxNode& node, const TIsoName& name, uint8_t address) : client(node.port()) {
    REQUIRE(client.connectSocket());
    handle = client.registerName(name, address);
    REQUIRE(handle >= 0);
    REQUIRE(handle != Mux::kHandleNone);
    REQUIRE(client.waitEntry(static_cast<uint16_t>(handle), true, &entry));
  }
  TMuxTestClient client;
  int handle = -1;
  Mux::AdrTableInformation entry;
};

Mux::Message message(uint32_t pgn, uint16_t source, uint16_t destination, std::vector<uint8_t> data, uint8_t status = 0) {
  Mux::Message m;
  m.pgn = pgn;
  m.sourceHandle = source;
  m.destinationHandle = destination;
  m.priority = 6;
  m.status = status;
  m.data = std::move(data);
  return m;
}

bool pingAnswered(TMuxTestClient& client) {
  // A registration of an unused NAME is the round trip: 1001 comes back only while the
  // server reads and answers.
  return client.registerName(TIsoName(0x00003000u, 0x12345u), 0x99) >= 0;
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("a registered NAME is claimed on the bus and reported and parameter groups pass both ways") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TRawPeer peer;
  TMuxNode node("can0", cache.path());
  Registered a(node, kName, 0x80);
  CHECK(a.handle == 0);
  CHECK(a.entry.address == 0x80);
  CHECK(a.entry.name == kName);
  CHECK(peer.waitFrame(0x00EAFFFEu));  // the start-up request from the null address
  CHECK(peer.waitFrame(0x00EEFF80u));

  // A peer appears and is reported; then it sends to our address and to all.
  peer.claim(0x30, kPeer);
  Mux::AdrTableInformation remote;
  REQUIRE(a.client.waitEntry(30, true, &remote));
  CHECK(remote.address == 0x30);
  CHECK(remote.name == kPeer);
  a.client.send(Mux::AcceptPGN{0xE700});
  a.client.send(Mux::AcceptPGN{0xFE10});
  REQUIRE(a.client.sync(static_cast<uint16_t>(a.handle), 0xE700));
  peer.send(0x18E78030u, {1, 2, 3});
  peer.send(0x18FE1030u, {4, 5});
  Mux::Message got;
  REQUIRE(a.client.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE700; }, &got));
  CHECK(got.sourceAddress == 0x30);
  CHECK(got.destinationAddress == 0x80);
  CHECK(got.sourceHandle == 30);
  CHECK(got.destinationHandle == 0);
  CHECK(got.data == std::vector<uint8_t>{1, 2, 3});
  CHECK(a.client.waitMessage([](const Mux::Message& m) { return m.pgn == 0xFE10 && m.destinationHandle == 0xFFFF; }));
  // A destination-specific group the control function does not take is refused with a NACK.
  peer.send(0x18E68030u, {9});
  CHECK(peer.waitFrame(0x00E83080u));

  // To the bus, with a confirmation.
  a.client.send(message(0xE500, 0, 30, {7, 7, 7}, 1));
  CHECK(peer.waitFrame(0x00E53080u));
  CHECK(a.client.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE500 && m.status == 2; }));
  // Longer than a frame: a transport session to the peer's address, confirmed when it went out
  // (the raw peer does not answer, so it times out: status 3).
  a.client.send(message(0xE500, 0, 30, std::vector<uint8_t>(20, 1), 1));
  CHECK(peer.waitFrame(0x00EC3080u));
}

TEST_CASE("two clients of one node exchange parameter groups without the bus") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TMuxNode node("can0", cache.path());
  Registered a(node, kName, 0x80);
  Registered b(node, kOther, 0x81);
  b.client.send(Mux::AcceptPGN{0xE700});
  b.client.send(Mux::AcceptPGN{0xFE20});
  a.client.send(Mux::AcceptPGN{0xFE20});
  REQUIRE(b.client.sync(static_cast<uint16_t>(b.handle), 0xE700));
  REQUIRE(a.client.sync(static_cast<uint16_t>(a.handle), 0xFE20));
  const uint64_t before = hub.count("can0", "frames");
  a.client.send(message(0xE700, static_cast<uint16_t>(a.handle), static_cast<uint16_t>(b.handle), {1, 2}, 1));
  Mux::Message got;
  REQUIRE(b.client.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE700; }, &got));
  CHECK(got.sourceHandle == a.handle);
  CHECK(got.status == 0);
  CHECK(a.client.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE700 && m.status == 2; }));
  CHECK(hub.count("can0", "frames") == before);
  // To all: the bus and the other client, never the sender itself.
  a.client.send(message(0xFE20, static_cast<uint16_t>(a.handle), 0xFFFF, {3}));
  CHECK(b.client.waitMessage([](const Mux::Message& m) { return m.pgn == 0xFE20; }));
  CHECK(SimCanHub::waitUntil([&] { return hub.count("can0", "frames") == before + 1; }));
  // The sender's own message to itself comes after the loop's copy of the one to all: had that
  // copy reached the sender, it would be here by now.
  REQUIRE(a.client.sync(static_cast<uint16_t>(a.handle), 0xFE20));
  CHECK(a.client.countMessages(0xFE20) == 0);
}

TEST_CASE("a second client with a registered NAME mirrors it and the control function outlives its main client") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TRawPeer peer;
  TMuxNode node("can0", cache.path());
  auto main = std::make_unique<Registered>(node, kName, 0x80);
  TMuxTestClient mirror(node.port());
  REQUIRE(mirror.connectSocket());
  CHECK(mirror.registerName(kName, 0x80) == main->handle);
  peer.claim(0x30, kPeer);
  REQUIRE(mirror.waitEntry(30, true));
  // The mirror's accept list reaches the shared control function at once.
  mirror.send(Mux::AcceptPGN{0xE700});
  REQUIRE(mirror.sync(static_cast<uint16_t>(main->handle), 0xE700));
  peer.send(0x18E78030u, {1});
  CHECK(mirror.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE700; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CHECK(main->client.countMessages(0xE700) == 0);
  // The mirror sends as the control function.
  mirror.send(message(0xE500, static_cast<uint16_t>(main->handle), 30, {5}));
  CHECK(peer.waitFrame(0x00E53080u));

  main.reset();  // the main client goes; its control function keeps its address for the mirror
  REQUIRE(SimCanHub::waitUntil([&] { return !node.server().isClientConnected(0); }));
  CHECK(node.netman().addressOf(0) == 0x80);
  peer.send(0x18E78030u, {2});
  CHECK(mirror.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE700 && m.data[0] == 2; }));
  mirror.closeSocket(false);
  CHECK(SimCanHub::waitUntil([&] { return node.netman().getEntry(0).getState() == 5; }));
}

TEST_CASE("identification requested on the bus is answered from what the client handed in") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TRawPeer peer;
  TMuxNode node("can0", cache.path());
  Registered a(node, kName, 0x80);
  a.client.send(Mux::SetProductId{"C", "", "M"});
  a.client.send(Mux::SetDiagnosticProtocol{0x05});
  a.client.send(Mux::AddSoftwareId{"", "v2"});
  Mux::AdrTableInformation info;
  REQUIRE(a.client.waitEntry(0, true, &info));
  CHECK(SimCanHub::waitUntil([&] {
    const Isobus::AdrTableEntry e = node.netman().getEntry(0);
    return e.getProductIdentification().length == 5 && e.getDiagnosticProtocol() == 5;
  }));
  peer.claim(0x30, kPeer);
  REQUIRE(a.client.waitEntry(30, true));
  can_frame f;
  peer.send(0x18EA8030u, {0x8D, 0xFC, 0x00});  // product identification
  REQUIRE(peer.waitFrame(0x00FC8D80u, 3000, &f));
  CHECK(std::string(reinterpret_cast<const char*>(f.data), f.len) == "C**M*");
  peer.send(0x18EA8030u, {0x32, 0xFD, 0x00});  // diagnostic protocol
  REQUIRE(peer.waitFrame(0x00FD3280u, 3000, &f));
  CHECK(f.data[0] == 5);
  CHECK(f.data[7] == 0xFF);
  peer.send(0x18EA8030u, {0xCC, 0xFE, 0x00});  // DM3 to one: acknowledged
  REQUIRE(peer.waitFrame(0x00E83080u, 3000, &f));
  CHECK(f.data[0] == 0);
  CHECK((f.data[5] | f.data[6] << 8 | f.data[7] << 16) == 0xFECC);
  peer.send(0x18EA8030u, {0xCA, 0xFE, 0x00});  // DM1
  REQUIRE(peer.waitFrame(0x00FECA80u, 3000, &f));
  CHECK(f.len == 6);
}

TEST_CASE("answers that wait for their requester's claim are bounded in number and in time") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TRawPeer peer;
  TMuxNode node("can0", cache.path());
  Registered a(node, kName, 0x80);
  peer.claim(0x30, kPeer);
  REQUIRE(a.client.waitEntry(30, true));
  // 40 DM3 requests from 0x55, which never claimed, each sent once the one before has gone
  // aside: a burst faster than the node reads would overrun its receive queue on a loaded
  // machine, and the counts would tell of that instead.
  uint32_t mostWaiting = 0;
  for (uint32_t i = 1; i <= 40; ++i) {
    peer.send(0x18EA8055u, {0xCC, 0xFE, 0x00});
    TNetman::Stats s{};
    REQUIRE(SimCanHub::waitUntil(
        [&] {
          s = node.netman().stats();
          return s.asideWaiting + s.asideDropped == i;
        },
        3000));
    mostWaiting = std::max(mostWaiting, s.asideWaiting);
  }
  // Never more than 32 wait: the oldest are given up first (the time a send may wait gives up
  // some as well where the machine is slow).
  CHECK(mostWaiting <= 32);
  CHECK(node.netman().stats().asideDropped >= 8);
  // Nobody claims 0x55 in time: all of them are given up, and none is sent.
  CHECK(SimCanHub::waitUntil([&] { return node.netman().stats().asideDropped == 40; }, 3000));
  CHECK(node.netman().stats().asideWaiting == 0);
  CHECK(peer.count(0x00E85580u) == 0);
}

TEST_CASE("on a paused bus a client's sends are given up with one line and go out again after the resume") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TRawPeer peer;
  // The silence watchdog is set beyond the case's time: nothing tells the node that the bus has
  // gone quiet (as on a saturated bus), so only the bound on the wait frees a waiting sender.
  TDataLinkTiming timing;
  timing.watchdogStartMs = timing.watchdogMs = 600000;
  TMuxNode node("can0", cache.path(), 30, TNetman::Options(), 117440505u, timing);
  Registered a(node, kName, 0x80);
  peer.claim(0x30, kPeer);
  REQUIRE(a.client.waitEntry(30, true));
  const uint16_t own = static_cast<uint16_t>(a.handle);

  // Resumed on the way out whatever happens: the teardown never waits on the pause.
  struct Resume {
    SimCanHub& hub;
    ~Resume() { hub.command("can0", "resume"); }
  } resume{hub};
  bool paused = false, stalled = false, answered = false, told = false, resumed = false, moved = false, sent = false;
  std::string text;
  {
    // Assertions wait for the output's end: doctest reports on standard output too.
    StdoutCapture out(cache.path() + "/stdout");
    paused = hub.command("can0", "pause");
    // Far more than the node's queues and the bus's buffers hold: its sending thread stands still.
    for (uint8_t i = 0; i < 200; ++i) a.client.send(message(0xEF00, own, 30, {0x5A, i}));
    stalled = SimCanHub::waitUntil([&] { return node.netman().stats().stalledSends > 0; }, 10000);
    // The client's commands after the burst are still served: its sends were given up, its
    // thread at the server was not held.
    answered = a.client.pingReturns();
    told = out.waitFor("TxLocal full and not served for", 2000);
    resumed = hub.command("can0", "resume");
    moved = out.waitFor("TxLocal moves again", 10000);
    a.client.send(message(0xE600, own, 30, {0xA5}));
    sent = peer.waitFrame(0x18E63080u, 10000);
    text = out.finish();
  }
  REQUIRE(paused);
  CHECK(stalled);
  CHECK(answered);
  CHECK(told);
  REQUIRE(resumed);
  CHECK(moved);
  CHECK(sent);
  // One line when the sends begin to be given up, not one per send.
  size_t lines = 0;
  for (size_t at = text.find("TxLocal full"); at != std::string::npos; at = text.find("TxLocal full", at + 1)) {
    ++lines;
  }
  CHECK(lines == 1);
  CHECK(node.server().droppedMessages() > 0);
}

TEST_CASE("a restarted node claims the address its NAME held last") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  {
    TMuxNode node("can0", cache.path());
    Registered a(node, kName, 0x81);
    CHECK(a.entry.address == 0x81);
    CHECK(SimCanHub::waitUntil(
        [&] { return std::filesystem::exists(cache.path() + "/PersistentInitialAdr_" + nameToHex(kName)); }));
  }
  CHECK(std::filesystem::exists(cache.path() + "/PersistentInitialAdr_" + nameToHex(kName)));
  TMuxNode node("can0", cache.path());
  Registered a(node, kName, 0x80);
  CHECK(a.entry.address == 0x81);
}

TEST_CASE("a damaged stored address is refused, logged once and written again") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  const std::string path = cache.path() + "/PersistentInitialAdr_" + nameToHex(kName);
  std::string randomBytes = "129";
  std::mt19937 random(3);
  for (int i = 0; i < 64; ++i) randomBytes += static_cast<char>(random() & 0xFF);
  // Each begins with 129 (0x81), which a reader taking the leading number would claim.
  const struct {
    std::string what;
    std::string content;
    uint64_t sparse;
  } cases[] = {
      {"letters after a number", "129abc", 0},
      {"a sign", "+129", 0},
      {"random bytes", randomBytes, 0},
      {"beyond an address", "1290", 0},
      {"a huge file", "129", 16u << 20},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    writeText(path, c.content);
    if (c.sparse != 0) REQUIRE(truncate(path.c_str(), static_cast<off_t>(c.sparse)) == 0);
    LogCapture log("cfilefunc", LEV_WARNING);
    {
      TMuxNode node("can0", cache.path());
      Registered a(node, kName, 0x80);
      CHECK(a.entry.address == 0x80);
      // Written again at once with the address in force, then with the claimed one.
      CHECK(SimCanHub::waitUntil([&] { return readText(path) == "128"; }));
    }
    const std::vector<std::string> logged = log.lines();
    REQUIRE(logged.size() == 1);
    CHECK(logged.front().find("could not read an address from " + path) != std::string::npos);
  }
}

TEST_CASE("bad input on every command leaves the server answering and a valid exchange working") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TMuxNode node("can0", cache.path(), 30, TNetman::Options(), 4000);
  TRawPeer peer;
  Registered a(node, kName, 0x80);
  peer.claim(0x30, kPeer);
  REQUIRE(a.client.waitEntry(30, true));
  const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> bad = {
      {1000, {1, 2, 3}},
      {1001, {0, 0}},
      {1002, {1}},
      {1003, {0, 0xE5, 0, 0, 8, 0, 0, 0, 0, 0, 30, 0, 254, 254, 6, 0, 1, 2}},       // length past the payload
      {1003, {0, 0xE5, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 30, 0, 254, 254, 6, 0}},  // 4 GiB
      {1003, {0, 0xE5, 0, 0, 1, 0, 0, 0, 7, 0, 30, 0, 254, 254, 6, 0, 1}},           // foreign source handle
      {1004, {0}},
      {1005, {0, 0, 0, 0, 9, 0, 9, 0, 'a'}},
      {1006, {0xFF, 0xFF}},
      {1007, {1, 2, 3}},
      {1008, {0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
      {1009, {5, 0, 5, 0, 5, 0, 'x'}},
      {1010, {}},
      {1011, {1}},
      {1012, {}},
      {1013, {}},
      {2000, {1, 2, 3}},
  };
  for (const auto& b : bad) a.client.sendRaw(b.first, b.second);
  // Longer than a BAM to all, and longer than this node's ceiling to one destination.
  a.client.send(message(0xFE30, 0, 0xFFFF, std::vector<uint8_t>(1786, 1)));
  a.client.send(message(0xE500, 0, 30, std::vector<uint8_t>(4001, 1)));
  CHECK(SimCanHub::waitUntil([&] { return node.server().droppedMessages() == 2; }));

  TMuxTestClient other(node.port());
  REQUIRE(other.connectSocket());
  CHECK(pingAnswered(other));
  a.client.send(message(0xE500, 0, 30, {1, 2, 3}, 1));
  CHECK(peer.waitFrame(0x00E53080u));
  CHECK(a.client.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE500 && m.status == 2; }));
}

TEST_CASE("a 1012 sent before the registration takes effect after it") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TMuxNode node("can0", cache.path());
  TRawPeer peer;
  TMuxTestClient client(node.port());
  REQUIRE(client.connectSocket());
  client.send(Mux::AcceptManufacturer{0x100});
  client.send(Mux::AcceptPGN{0xEF00});  // before the registration: ignored
  const int handle = client.registerName(kName, 0x80);
  REQUIRE(handle == 0);
  REQUIRE(client.waitEntry(0, true));
  client.send(Mux::AcceptPGN{0xEF00});
  client.send(Mux::AcceptPGN{0xE500});  // only for the sync: proprietary echoes are filtered
  REQUIRE(client.sync(0, 0xE500));
  peer.claim(0x30, kPeer);  // manufacturer 0x003 (word 0 >> 21)
  peer.claim(0x31, TIsoName(0x00002000u, 0x100u << 21));
  REQUIRE(client.waitEntry(31, true));
  peer.send(0x18EF8030u, {1});
  peer.send(0x18EF8031u, {2});
  Mux::Message got;
  REQUIRE(client.waitMessage([](const Mux::Message& m) { return m.pgn == 0xEF00; }, &got));
  // The refused one came first on the bus and through the one receive path.
  CHECK(got.sourceAddress == 0x31);
  CHECK(client.countMessages(0xEF00) == 1);
}

TEST_CASE("a burst from the bus reaches the client once and in order while its mirror leaves and probes are answered") {
  // Most frames are forwarded by the delivering thread itself. While the client has a mirror, and
  // for a probe of the server's level, they take the forwarding thread's way; frames that come
  // after such a stretch must wait for the ones still queued rather than overtake them.
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TRawPeer peer;
  TMuxNode node("can0", cache.path());
  Registered a(node, kName, 0x80);
  auto mirror = std::make_unique<TMuxTestClient>(node.port());
  REQUIRE(mirror->connectSocket());
  REQUIRE(mirror->registerName(kName, 0x80) == a.handle);
  // A peer of our own manufacturer: its proprietary groups (the probes) pass.
  peer.claim(0x30, TIsoName(0x00002000u, (0x0F0u << 21) | 1u));
  REQUIRE(a.client.waitEntry(30, true));
  a.client.send(Mux::AcceptPGN{0xFE50});
  a.client.send(Mux::AcceptPGN{0xEF00});
  mirror->send(Mux::AcceptPGN{0xFE50});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  constexpr int kFrames = 600;
  constexpr int kProbeEvery = 20;
  int probes = 0;
  for (int i = 0; i < kFrames; ++i) {
    if (i == kFrames / 3) mirror.reset();
    if (i % kProbeEvery == 0) {
      peer.send(0x18EF8030u, {0xFE, 0x02, 0, 0, 0, 0, 0, 0});
      ++probes;
    } else {
      peer.send(0x18FE5030u, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
    }
  }
  const size_t expected = kFrames - probes;
  CHECK(SimCanHub::waitUntil([&] { return a.client.countMessages(0xFE50) >= expected; }, 10000));
  const std::vector<Mux::Message> got = a.client.messages(0xFE50);
  CHECK(got.size() == expected);
  int previous = -1;
  bool ordered = true;
  for (const Mux::Message& m : got) {
    const int seq = m.data.size() >= 2 ? m.data[0] | m.data[1] << 8 : -1;
    ordered = ordered && seq > previous && seq % kProbeEvery != 0;
    previous = seq;
  }
  CHECK(ordered);
  // Each probe came back from the server's level as a reply to the peer, and none reached the client.
  CHECK(SimCanHub::waitUntil([&] { return peer.count(0x00EF3080u) >= static_cast<size_t>(probes); }));
  CHECK(a.client.countMessages(0xEF00) == 0);
}

TEST_CASE("30 clients are served at once and the 31st waits until a slot is free") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder cache;
  TMuxNode node("can0", cache.path(), 30);
  std::vector<std::unique_ptr<TMuxTestClient>> clients;
  for (int i = 0; i < 30; ++i) {
    clients.emplace_back(new TMuxTestClient(node.port()));
    REQUIRE(clients.back()->connectSocket());
    CHECK(clients.back()->registerName(TIsoName(0x00001900u, 0x00400100u + i), static_cast<uint8_t>(0x80 + i)) == i);
  }
  TMuxTestClient extra(node.port());
  REQUIRE(extra.connectSocket());
  extra.send(Mux::RegisterCF{TIsoName(0x00001900u, 0x00400200u), 0xB0, false});
  CHECK(extra.waitFor([](const ProprietarySocketPacket& p) { return p.command() == Mux::CmdRegisterCFReply; }, 500) ==
        nullptr);
  clients[5]->closeSocket(false);
  CHECK(extra.waitFor([](const ProprietarySocketPacket& p) { return p.command() == Mux::CmdRegisterCFReply; }, 5000) !=
        nullptr);
}

}  // TEST_SUITE
