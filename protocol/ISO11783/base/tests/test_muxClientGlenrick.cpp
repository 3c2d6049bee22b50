// The multiplexer client against the real glenrick: two daemons on one simulated bus, the client on one and a test peer on the other, every client command seen from the bus side.
#include <doctest/doctest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

namespace Mux = Isobus::Mux;
using namespace DorezuDezez;

namespace {

const TIsoName kOwnName(0xA0820000u, static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21 | 0x101u);
const TIsoName kOtherName(0xA0820000u, static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21 | 0x102u);
// The peer: another maker's unit (code 0x155).
const TIsoName kPeerName(0xA0001900u, 0x155u << 21 | 0x77u);
constexpr uint8_t kOwnAddress = 0x80;
constexpr uint8_t kPeerAddress = 0x90;
// A parameter group that nobody on the bus uses: the clients send it to themselves to learn
// that glenrick has handled what they sent before.
constexpr uint32_t kSyncPgn = 0xE300;

template <typename F>
bool waitUntil(F done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The client under test: keeps what reaches the application.
class TClient : public IsobusMuxClient {
public:
  explicit TClient(int port) : IsobusMuxClient(port) {}
  ~TClient() override { closeSocket(false); }
  std::vector<Mux::Message> received() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_received;
  }
  bool hasMessage(uint32_t pgn, Mux::Message* out = nullptr) {
    for (const Mux::Message& m : received())
      if (m.pgn == pgn) {
        if (out != nullptr) *out = m;
        return true;
      }
    return false;
  }

protected:
  bool handleMessage(const TMuxPacket*) override { return false; }
  void forwardMsgToAppl(TMuxPacket* packet) override {
    Mux::Message m;
    if (Mux::decode(packet->data(), packet->size(), m)) {
      std::lock_guard<std::mutex> lock(m_lock);
      m_received.push_back(m);
    }
    delete packet;
  }

private:
  std::mutex m_lock;
  std::vector<Mux::Message> m_received;
};

// The hub, our glenrick and the peer's glenrick with a registered peer on it.
struct Rig {
  SimCanHub hub{{"can0"}};
  TestFolder folder;
  TGlenrick ours{folder, {"-n", "-i", "0"}, "ours"};
  TGlenrick theirs{folder, {"-n", "-i", "0"}, "theirs"};
  std::unique_ptr<TMuxTestClient> peer;
  int peerHandle = -1;

  Rig() {
    REQUIRE(hub.running());
    REQUIRE(ours.waitOutput("DOREZU Dezez is running\n"));
    REQUIRE(theirs.waitOutput("DOREZU Dezez is running\n"));
    peer.reset(new TMuxTestClient(theirs.port()));
    REQUIRE(waitUntil([&] {
      if (peer->connectSocket()) return true;
      peer->closeSocket(true);
      return false;
    }));
    peerHandle = peer->registerName(kPeerName, kPeerAddress);
    REQUIRE(peerHandle >= 0);
    REQUIRE(peer->waitEntry(static_cast<uint16_t>(peerHandle), true, nullptr, 8000));
    peer->send(Mux::AcceptPGN{kSyncPgn});
  }
  // Returns once the peer's glenrick has handled everything the peer sent before.
  bool syncPeer() { return peer->sync(static_cast<uint16_t>(peerHandle), kSyncPgn); }
  // The handle under which the peer's glenrick knows a NAME, once it is claimed.
  uint16_t peerSees(const TIsoName& name) {
    Mux::AdrTableInformation info;
    const ProprietarySocketPacket* p = peer->waitFor(
        [&](const ProprietarySocketPacket& p) {
          return p.command() == Mux::CmdAdrTableInformation && Mux::decode(p, info) && info.name == name &&
                 info.state == 3;
        },
        8000);
    return p != nullptr && Mux::decode(*p, info) ? info.handle : IsoHandle::kNone;
  }
  // Registers a client of our glenrick and waits until its own entry and the peer's are claimed.
  void bringUp(TClient& c, const TIsoName& name, uint8_t address, uint16_t* peerIndex) {
    REQUIRE(c.registerCf(name, address));
    REQUIRE(waitUntil([&] { return c.isRegistered(); }));
    REQUIRE(waitUntil([&] { return c.isClaimed(c.getCfHandle()); }, 8000));
    REQUIRE(waitUntil([&] { return c.findIndexByName(kPeerName) != IsoHandle::kNone; }, 8000));
    *peerIndex = c.findIndexByName(kPeerName);
  }
  // The peer asks the control function it knows as target for a parameter group; the answer.
  bool request(uint16_t target, uint32_t pgn, Mux::Message* answer) {
    peer->send(Mux::AcceptPGN{pgn});
    if (!syncPeer()) return false;
    Mux::Message m;
    m.pgn = 0xEA00;
    m.sourceHandle = static_cast<uint16_t>(peerHandle);
    m.destinationHandle = target;
    m.priority = 6;
    m.data = {static_cast<uint8_t>(pgn), static_cast<uint8_t>(pgn >> 8), static_cast<uint8_t>(pgn >> 16)};
    m.length = 3;
    peer->send(m);
    return peer->waitMessage([pgn](const Mux::Message& x) { return x.pgn == pgn; }, answer, 8000);
  }
  void peerSend(uint32_t pgn, uint16_t destination, std::vector<uint8_t> data) {
    Mux::Message m;
    m.pgn = pgn;
    m.sourceHandle = static_cast<uint16_t>(peerHandle);
    m.destinationHandle = destination;
    m.priority = 6;
    m.length = static_cast<uint32_t>(data.size());
    m.data = std::move(data);
    peer->send(m);
  }
};

// Returns once our glenrick has handled everything c sent before: c's message to itself has
// come back through glenrick's local loop.
bool syncOwn(TClient& c) {
  c.acceptPgn(kSyncPgn);
  size_t before = 0;
  for (const Mux::Message& m : c.received()) before += m.pgn == kSyncPgn ? 1 : 0;
  const uint8_t marker[1] = {0x5E};
  if (!c.send(6, c.getCfHandle(), kSyncPgn, 1, marker, 0, false)) return false;
  return waitUntil([&] {
    size_t n = 0;
    for (const Mux::Message& m : c.received()) n += m.pgn == kSyncPgn ? 1 : 0;
    return n > before;
  });
}

std::vector<uint8_t> pattern(size_t length) {
  std::vector<uint8_t> out(length);
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(i * 13 + 5);
  return out;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("multiplexer client through glenrick: registration and the address table and parameter groups both ways") {
  Rig rig;
  TClient c(rig.ours.port());
  uint16_t peerIndex = IsoHandle::kNone;
  TIsoPgQueue queue(16);
  c.addPgnQueue(0xE500, TPgnRegistration(&queue));  // before the registration: sent with it
  rig.bringUp(c, kOwnName, kOwnAddress, &peerIndex);
  CHECK(c.getAddress(c.getCfHandle()) == kOwnAddress);
  CHECK(c.getName(c.getCfHandle()) == kOwnName);
  CHECK(c.getAddress(peerIndex) == kPeerAddress);
  CHECK(c.isClaimed(peerIndex));
  CHECK(c.findIndexByAddress(kPeerAddress) == peerIndex);
  c.acceptPgn(0xE600);
  const uint16_t usOnPeer = rig.peerSees(kOwnName);
  REQUIRE(usOnPeer != IsoHandle::kNone);
  REQUIRE(syncOwn(c));

  // Peer to us: one frame, a transfer, a global one into the queue; a PGN we did not accept stays away.
  rig.peerSend(0xE400, usOnPeer, {1, 2, 3, 4, 5, 6, 7, 8});
  rig.peerSend(0xE600, usOnPeer, {9, 8, 7, 6, 5, 4, 3, 2});
  rig.peerSend(0xE600, usOnPeer, pattern(100));
  rig.peerSend(0xE500, 0xFFFF, {0xE5, 1, 2, 3, 4, 5, 6, 7});
  REQUIRE(waitUntil([&] {
    size_t n = 0;
    for (const Mux::Message& m : c.received()) n += m.pgn == 0xE600 ? 1 : 0;
    return n == 2;
  }, 8000));
  std::vector<Mux::Message> got;
  for (const Mux::Message& m : c.received())
    if (m.pgn == 0xE600) got.push_back(m);
  CHECK(got[0].data == std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2});
  CHECK(got[0].sourceHandle == peerIndex);
  CHECK(got[0].destinationHandle == c.getCfHandle());
  CHECK(got[0].status == 0);
  CHECK(got[1].data == pattern(100));
  CHECK_FALSE(c.hasMessage(0xE400));
  TIsoPg pg;
  REQUIRE(waitUntil([&] { return queue.tryPop(&pg); }));
  CHECK(pg.pgn == 0xE500);
  CHECK(pg.source == peerIndex);
  CHECK(pg.length() == 8);

  // Us to the peer: one frame with its priority, a broadcast transfer, an acknowledgement.
  rig.peer->send(Mux::AcceptPGN{0xE700});
  rig.peer->send(Mux::AcceptPGN{0xFE40});
  rig.peer->send(Mux::AcceptPGN{0xE800});
  REQUIRE(rig.syncPeer());
  const std::vector<uint8_t> one = {0xA8, 1, 2, 3, 4, 5, 6, 7};
  REQUIRE(c.send(5, peerIndex, 0xE700, 8, one.data(), 0, false));
  const std::vector<uint8_t> big = pattern(300);
  REQUIRE(c.send(7, IsoHandle::kGlobal, 0xFE40, 300, big.data(), 0, false));
  REQUIRE(c.sendAck(true, peerIndex, 3, kPeerAddress, 0xEF00, false));
  Mux::Message m;
  REQUIRE(rig.peer->waitMessage([](const Mux::Message& x) { return x.pgn == 0xE700; }, &m));
  CHECK(m.data == one);
  CHECK(m.sourceAddress == kOwnAddress);
  CHECK(m.priority == 5);
  REQUIRE(rig.peer->waitMessage([](const Mux::Message& x) { return x.pgn == 0xFE40; }, &m, 8000));
  CHECK(m.data == big);
  REQUIRE(rig.peer->waitMessage([](const Mux::Message& x) { return x.pgn == 0xE800; }, &m));
  CHECK(m.data == std::vector<uint8_t>{1, 3, 0xFF, 0xFF, kPeerAddress, 0x00, 0xEF, 0x00});
}

TEST_CASE("multiplexer client through glenrick: what it publishes before and after its registration answers requests from the bus") {
  Rig rig;
  TClient c(rig.ours.port());
  // Before the registration: held by the client and sent after the 1001.
  REQUIRE(c.sendCfStrings2("Probe", "1.00"));
  REQUIRE(c.sendCfStrings3("P-100", "Nozzle", "Probe"));
  uint16_t peerIndex = IsoHandle::kNone;
  rig.bringUp(c, kOwnName, kOwnAddress, &peerIndex);
  TCfCertificationRecord cert;
  cert.year = 20;
  cert.revision = 1;
  cert.laboratoryType = 2;
  cert.laboratoryId = 0x123;
  cert.certificationType = 0x010203;
  cert.referenceNumber = 0x4567;
  REQUIRE(c.sendCfRecord(&cert));
  REQUIRE(c.sendCfStrings5("PN-7", 42ul, "Maker", "Cab", "Terminal", "HW-2"));
  const uint8_t functionalities[] = {0xFF, 1, 0, 1, 1, 0x01};
  REQUIRE(c.sendCfData(functionalities, sizeof functionalities));
  REQUIRE(c.sendCfFlag(1));
  const uint16_t us = rig.peerSees(kOwnName);
  REQUIRE(us != IsoHandle::kNone);
  REQUIRE(syncOwn(c));

  auto textOf = [](const Mux::Message& m) { return std::string(m.data.begin(), m.data.end()); };
  Mux::Message a;
  REQUIRE(rig.request(us, 0xFEDA, &a));  // software identification
  CHECK(textOf(a).find("Probe 1.00*") != std::string::npos);
  CHECK(a.data[0] >= 1);  // the field count leads
  REQUIRE(rig.request(us, 0xFC8D, &a));  // product identification
  CHECK(textOf(a) == "P-100*Nozzle*Probe*");
  REQUIRE(rig.request(us, 0xFDC5, &a));  // ECU identification, the serial formatted from the number
  CHECK(textOf(a) == "PN-7*00000042*Cab*Terminal*Maker*HW-2*");
  REQUIRE(rig.request(us, 0xFD42, &a));  // compliance certification
  CHECK(a.data == std::vector<uint8_t>{0x54, 0x64, 0x24, 0x03, 0x02, 0x01, 0x67, 0x45});
  REQUIRE(rig.request(us, 0xFC8E, &a));  // control-function functionalities
  CHECK(a.data == std::vector<uint8_t>(functionalities, functionalities + sizeof functionalities));
  REQUIRE(rig.request(us, 0xFD32, &a));  // diagnostic protocol
  REQUIRE(a.data.size() == 8);
  CHECK(a.data[0] == 1);
}

TEST_CASE("multiplexer client through glenrick: identification scanning fills the peer's texts and an accepted manufacturer given before the registration lets its proprietary messages through") {
  Rig rig;
  // The peer publishes a software identification; our glenrick asks for it once scanning is on.
  rig.peer->send(Mux::AddSoftwareId{"PeerUnit", "2.5"});
  TClient c(rig.ours.port());
  TClient plain(rig.ours.port());
  c.acceptPgn(0xEF00);
  plain.acceptPgn(0xEF00);
  plain.acceptPgn(0xE600);
  REQUIRE(c.sendCfValue(0x155));  // before the registration: held
  uint16_t peerIndex = IsoHandle::kNone;
  rig.bringUp(c, kOwnName, kOwnAddress, &peerIndex);
  uint16_t plainPeer = IsoHandle::kNone;
  rig.bringUp(plain, kOtherName, kOwnAddress + 1, &plainPeer);
  REQUIRE(c.sendCfMode(0, 0));  // identification requests on
  REQUIRE(waitUntil(
      [&] {
        IsobusMuxClient::AdrTableEntryPrivate e;
        if (!c.getTableEntry(peerIndex, e)) return false;
        const auto t = e.getSoftwareIdentification(false);
        return t.data != nullptr && std::string(t.data, t.length).find("PeerUnit 2.5") != std::string::npos;
      },
      10000));

  // A proprietary message of the peer's maker to every unit: the client that accepted the maker
  // gets it, the other one does not (the E600 behind it shows it had its chance).
  rig.peerSend(0xEF00, 0xFFFF, {0x11, 2, 3, 4, 5, 6, 7, 8});
  rig.peerSend(0xE600, 0xFFFF, {0x22, 2, 3, 4, 5, 6, 7, 8});
  REQUIRE(waitUntil([&] { return c.hasMessage(0xEF00) && plain.hasMessage(0xE600); }, 5000));
  CHECK_FALSE(plain.hasMessage(0xEF00));
  Mux::Message m;
  REQUIRE(c.hasMessage(0xEF00, &m));
  CHECK(m.data[0] == 0x11);
  CHECK(m.sourceHandle == peerIndex);
}

}  // TEST_SUITE
