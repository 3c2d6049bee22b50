// The multiplexer client: registration sequence, held commands, the receive path with its queues and filters, decoders.
#include <doctest/doctest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "protocol/ISO11783/base/tests/fakeMuxServer.h"

using namespace DorezuDezez;

namespace {

// A client whose application end records what reaches it.
class TRecordingClient : public IsobusMuxClient {
public:
  explicit TRecordingClient(int port) : IsobusMuxClient(port) {}
  ~TRecordingClient() override {
    closeSocket(false);
    for (TMuxPacket* p : forwarded) delete p;
  }
  void forwardMsgToAppl(TMuxPacket* packet) override {
    std::lock_guard<std::mutex> lock(m);
    forwarded.push_back(packet);
  }
  bool handleMessage(const TMuxPacket* packet) override {
    return consumePgn != 0 && muxGetRxPgn(packet) == consumePgn;
  }
  void onRegistered() override { ++registeredHooks; }
  void onAddressTableChanged() override { ++tableHooks; }
  size_t forwardedCount() {
    std::lock_guard<std::mutex> lock(m);
    return forwarded.size();
  }
  // Feeds a packet as the reader thread would.
  void inject(TMuxPacket* packet) {
    handleRxPacket(packet);
    delete packet;
  }
  void injectPg(uint32_t pgn, uint16_t source, std::vector<uint8_t> data, uint8_t status = 0) {
    Isobus::Mux::Message msg;
    msg.pgn = pgn;
    msg.length = static_cast<uint32_t>(data.size());
    msg.sourceHandle = source;
    msg.destinationHandle = getCfHandle();
    msg.status = status;
    msg.data = data;
    inject(Isobus::Mux::makePacket(msg));
  }
  void injectEntry(uint16_t index, uint8_t address, const TIsoName& name, uint8_t state, const std::string& sw = "") {
    Isobus::Mux::AdrTableInformation e;
    e.handle = index;
    e.address = address;
    e.name = name;
    e.state = state;
    e.softwareIdentification = sw;
    inject(Isobus::Mux::makePacket(e));
  }

  std::mutex m;
  std::vector<TMuxPacket*> forwarded;
  uint32_t consumePgn = 0;
  int registeredHooks = 0;
  int tableHooks = 0;
};

std::vector<uint32_t> acceptsIn(const std::vector<TFakeMuxServer::TRecord>& records) {
  std::vector<uint32_t> out;
  for (const auto& r : records)
    if (r.command == Isobus::Mux::CmdAcceptPGN) out.push_back(r.payload.getU32LE(0));
  return out;
}

std::vector<uint16_t> commandsIn(const std::vector<TFakeMuxServer::TRecord>& records) {
  std::vector<uint16_t> out;
  for (const auto& r : records) out.push_back(r.command);
  return out;
}

TMuxPacket* rawPacket(uint16_t command, std::vector<uint8_t> bytes) {
  auto* p = new TMuxPacket(command);
  p->payload().append(bytes.data(), bytes.size());
  return p;
}

const TIsoName kOwnName(0xA0820000u, 0x00200001u);

bool waitClientState(const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("registration: accepts and held commands wait for a valid handle and then leave in the documented order") {
  TFakeMuxServer server;
  TRecordingClient client(server.getPort());
  TMuxPacketQueue mapQueue(10);
  client.addPgnQueue(0xFEE6, TPgnRegistration(&mapQueue));  // not registered: nothing sent yet

  REQUIRE(client.registerCf(kOwnName, 0x80));
  CHECK(client.acceptPgn(0xE600));
  CHECK(client.acceptPgn(0xE600));  // already accepted: nothing more
  CHECK(client.sendCfStrings2("Corrimal", "1.00"));
  CHECK(client.sendCfValue(0x123));
  CHECK(client.sendCfFlag(1));
  CHECK(client.sendCfMode(2, 30));  // 1011 is never held
  REQUIRE(server.waitCount(4));
  server.settle();
  {
    const auto r = server.records();
    CHECK(commandsIn(r) == std::vector<uint16_t>{1002, 1000, 1002, 1011});
    CHECK(acceptsIn(r) == std::vector<uint32_t>{0xEA00, 0xE600});
    Isobus::Mux::RegisterCF reg;
    REQUIRE(Isobus::Mux::decode(r[1].payload.data(), r[1].payload.size(), reg));
    CHECK(reg.name == kOwnName);
    CHECK(reg.preferredAddress == 0x80);
    CHECK_FALSE(reg.sendOnly);
    CHECK(r[3].payload.getU8LE(0) == 255);
    CHECK(r[3].payload.getU8LE(1) == 1);
    CHECK(r[3].payload.getU16LE(2) == 30);
  }
  server.clear();

  // A refused registration changes nothing.
  Isobus::Mux::RegisterCFReply refused;
  refused.handle = 0xFFFE;
  client.inject(Isobus::Mux::makePacket(refused));
  CHECK_FALSE(client.isRegistered());
  CHECK(client.registeredHooks == 0);

  Isobus::Mux::RegisterCFReply ok;
  ok.handle = 3;
  client.inject(Isobus::Mux::makePacket(ok));
  CHECK(client.isRegistered());
  CHECK(client.getCfHandle() == 3);
  CHECK(client.registeredHooks == 1);
  REQUIRE(server.waitCount(10));
  server.settle();
  const auto r = server.records();
  CHECK(acceptsIn(r) == std::vector<uint32_t>{0xFE0D, 0xFE0C, 0xFDC5, 0xFEDA, 0xE600, 0xEA00, 0xFEE6});
  CHECK(commandsIn(r) == std::vector<uint16_t>{1002, 1002, 1002, 1002, 1002, 1002, 1002, 1006, 1012, 1013});
  CHECK(r[8].payload.getU16LE(0) == 0x123);

  // Once registered, commands go at once.
  server.clear();
  CHECK(client.sendCfData(reinterpret_cast<const uint8_t*>("\x01\x02"), 2));
  REQUIRE(server.waitCount(1));
  CHECK(server.records()[0].command == 1010);
}

TEST_CASE("a daemon started again: the client registers anew and tells it what it told the last one and forgets the last table") {
  std::unique_ptr<TFakeMuxServer> server(new TFakeMuxServer);
  const int port = server->getPort();
  // Handle and state of every entry a listener was told of: the listener runs on the client's
  // receive thread, the checks on this one.
  struct THeard {
    std::mutex lock;
    std::vector<std::pair<uint16_t, uint32_t>> entries;
    long count(uint16_t handle, uint32_t state) {
      std::lock_guard<std::mutex> hold(lock);
      return std::count(entries.begin(), entries.end(), std::make_pair(handle, state));
    }
  } heard;
  TRecordingClient client(port);
  IsobusMuxClient::TTableListener listener;
  listener.entry = [](IsobusMuxClient*, const IsobusMuxClient::AdrTableEntryPrivate& e, void* arg) {
    auto* h = static_cast<THeard*>(arg);
    std::lock_guard<std::mutex> hold(h->lock);
    h->entries.emplace_back(e.getHandle(), e.getState());
  };
  listener.argument = &heard;
  client.addTableListener(listener);
  TMuxPacketQueue mapQueue(10);
  client.addPgnQueue(0xFEE6, TPgnRegistration(&mapQueue));

  REQUIRE(client.registerCf(kOwnName, 0x80));
  CHECK(client.acceptPgn(0xE600));
  CHECK(client.sendCfStrings2(nullptr, nullptr));
  CHECK(client.sendCfStrings2(nullptr, "first label"));
  CHECK(client.sendCfFlag(0));
  CHECK(client.sendCfValue(0x123));
  CHECK(client.sendCfValue(0x123));  // the same code again: kept once
  CHECK(client.sendCfMode(0, 10));
  CHECK(client.sendCfFlag(1));  // a set-once kind: the later value stands
  REQUIRE(server->waitClient());
  Isobus::Mux::RegisterCFReply first;
  first.handle = 3;
  server->sendMux(first);
  REQUIRE(waitClientState([&] { return client.isRegistered(); }));
  const TIsoName vt(0x00001D00u, 0x0F000001u);
  Isobus::Mux::AdrTableInformation entry;
  entry.handle = 7;
  entry.address = 0x26;
  entry.name = vt;
  entry.state = 3;
  server->sendMux(entry);
  REQUIRE(waitClientState([&] { return client.isClaimed(7); }));
  CHECK(client.sessionCommandCount() == 5);

  // The daemon goes: registration, handle and its table go with it, the listener hears of it.
  server.reset();
  REQUIRE(waitClientState([&] { return !client.isConnected() && !client.isRegistered(); }));
  CHECK(client.getCfHandle() == IsoHandle::kNone);
  CHECK_FALSE(client.isClaimed(7));
  CHECK(client.findIndexByName(vt) == IsoHandle::kNone);
  CHECK(client.findIndexByAddress(0x26) == IsoHandle::kNone);
  // The listener may hear of it just after the state changed.
  CHECK(waitClientState([&] { return heard.count(7, 0) >= 1; }));
  CHECK(heard.count(7, 0) == 1);

  // A new daemon on the same port: the owner's registration, then everything it had told the
  // last one, in the documented order and with the session's commands last.
  server.reset(new TFakeMuxServer(port));
  REQUIRE(waitClientState([&] { return client.registerCf(kOwnName, 0x80); }));
  REQUIRE(server->waitClient());
  REQUIRE(server->waitCount(1));
  Isobus::Mux::RegisterCFReply second;
  second.handle = 5;
  server->sendMux(second);
  REQUIRE(waitClientState([&] { return client.getCfHandle() == 5 && client.isRegistered(); }));
  REQUIRE(server->waitCount(13));
  server->settle();
  const auto r = server->records();
  CHECK(commandsIn(r) == std::vector<uint16_t>{1000, 1002, 1002, 1002, 1002, 1002, 1002, 1002, 1006, 1006, 1012, 1011,
                                               1013});
  CHECK(acceptsIn(r) == std::vector<uint32_t>{0xFE0D, 0xFE0C, 0xFDC5, 0xFEDA, 0xE600, 0xEA00, 0xFEE6});
  Isobus::Mux::AddSoftwareId label;
  REQUIRE(Isobus::Mux::decode(r[9].payload.data(), r[9].payload.size(), label));
  CHECK(label.text2 == "first label");
  CHECK(r[10].payload.getU16LE(0) == 0x123);
  CHECK(r[12].payload.getU8LE(0) == 1);
}

TEST_CASE("a client without a daemon builds nothing and reports false") {
  TFakeMuxServer server;
  const int port = server.getPort();
  server.stopServer();
  TRecordingClient client(port);
  CHECK_FALSE(client.registerCf(kOwnName, 0x80));
  CHECK_FALSE(client.sendCfStrings2("a", "b"));
  CHECK_FALSE(client.sendCfValue(1));
}

TEST_CASE("control-function texts travel with their NUL and the serial number as eight digits") {
  TFakeMuxServer server;
  TRecordingClient client(server.getPort());
  REQUIRE(client.connectSocket());
  Isobus::Mux::RegisterCFReply ok;
  ok.handle = 0;
  client.inject(Isobus::Mux::makePacket(ok));
  server.settle();
  server.clear();
  CHECK(client.sendCfStrings5("P1", 42ul, "Maker", nullptr, "T", ""));
  CHECK(client.sendCfStrings3("code", nullptr, "model"));
  TCfCertificationRecord cert;
  cert.year = 24;
  cert.laboratoryId = 0x7FF;
  cert.certificationType = 0x123456;
  cert.referenceNumber = 9;
  CHECK(client.sendCfRecord(&cert));
  CHECK_FALSE(client.sendCfRecord(nullptr));
  REQUIRE(server.waitCount(3));
  const auto r = server.records();
  Isobus::Mux::SetEcuId ecu;
  REQUIRE(Isobus::Mux::decode(r[0].payload.data(), r[0].payload.size(), ecu));
  CHECK(ecu.partNumber == "P1");
  CHECK(ecu.manufacturer == "Maker");
  CHECK(ecu.location.empty());
  CHECK(ecu.type == "T");
  CHECK(ecu.serialText == "00000042");
  CHECK(r[0].payload.getU16LE(4) == 3);  // "P1" and its NUL
  Isobus::Mux::SetProductId product;
  REQUIRE(Isobus::Mux::decode(r[1].payload.data(), r[1].payload.size(), product));
  CHECK(product.brand.empty());
  CHECK(product.model == "model");
  CHECK(r[2].payload.size() == 11);
  CHECK(r[2].payload.getU32LE(5) == 0x123456);
}

TEST_CASE("receive path: what is consumed or answered or queued or handed to the application") {
  TFakeMuxServer server;
  TRecordingClient client(server.getPort());
  REQUIRE(client.connectSocket());
  Isobus::Mux::RegisterCFReply ok;
  ok.handle = 1;
  client.inject(Isobus::Mux::makePacket(ok));
  client.acceptPgn(0xFEE6);
  TMuxPacketQueue packets(10);
  TIsoPgQueue pgs(10);
  client.addPgnQueue(0xFE48, TPgnRegistration(&packets));
  client.addPgnQueue(0xFE48, TPgnRegistration(&pgs));
  server.settle();
  server.clear();

  SUBCASE("a non-zero status reaches the application even for a PGN nobody accepted") {
    client.injectPg(0x1234, 5, {1, 2, 3}, MuxStatusSent);
    CHECK(client.forwardedCount() == 1);
  }
  SUBCASE("an accepted PGN reaches the application, an unknown one does not") {
    client.injectPg(0xFEE6, 5, {1, 2, 3, 4, 5, 6, 7, 8});
    client.injectPg(0xFEE7, 5, {1, 2, 3, 4, 5, 6, 7, 8});
    CHECK(client.forwardedCount() == 1);
  }
  SUBCASE("what handleMessage consumes goes nowhere else") {
    client.consumePgn = 0xFEE6;
    client.injectPg(0xFEE6, 5, {1});
    CHECK(client.forwardedCount() == 0);
  }
  SUBCASE("both queue forms get their copy") {
    client.injectPg(0xFE48, 7, {9, 8, 7});
    TMuxPacket* copy = nullptr;
    REQUIRE(packets.tryPop(&copy));
    CHECK(muxGetRxPgn(copy) == 0xFE48);
    delete copy;
    TIsoPg pg;
    REQUIRE(pgs.tryPop(&pg));
    CHECK(pg.source == 7);
    CHECK(pg.data == std::vector<uint8_t>{9, 8, 7});
    CHECK(client.forwardedCount() == 0);  // queued, not accepted by acceptPgn
  }
  SUBCASE("a loop-back test of 6 bytes is answered to its sender and goes no further") {
    client.addPgnQueue(kPgnProprietaryA, TPgnRegistration(&pgs));
    client.acceptPgn(kPgnProprietaryA);
    server.settle();
    server.clear();
    client.injectPg(kPgnProprietaryA, 9, {254, 3, 10, 11, 12, 13});
    REQUIRE(server.waitCount(1));
    const auto msgs = server.messages();
    REQUIRE(msgs.size() == 1);
    CHECK(msgs[0].destinationHandle == 9);
    CHECK(msgs[0].sourceHandle == 1);
    CHECK(msgs[0].priority == 6);
    CHECK(msgs[0].data == std::vector<uint8_t>{255, 3, 10, 11, 12, 13});
    CHECK(pgs.count() == 0);
    CHECK(client.forwardedCount() == 0);
    // With 5 bytes it is an ordinary message.
    client.injectPg(kPgnProprietaryA, 9, {254, 3, 10, 11, 12});
    CHECK(pgs.count() == 1);
    CHECK(client.forwardedCount() == 1);
  }
  SUBCASE("a full queue drops and counts instead of stalling the reader") {
    for (int i = 0; i < 12; ++i) client.injectPg(0xFE48, 7, {1});
    CHECK(packets.count() == 10);
    CHECK(client.droppedRxCount() == 4);  // two over in each of the two queues
    TMuxPacket* p = nullptr;
    while (packets.tryPop(&p)) delete p;
  }
}

TEST_CASE("PGN filters on the sender's manufacturer and function and on the first data byte") {
  TRecordingClient client(1);  // never connected: only the receive path is used
  const TIsoName sender(0x00001D00u /* function 29 */, 0x0F000000u /* manufacturer 0x78 */);
  client.injectEntry(4, 0x26, sender, 3);
  TIsoPgQueue byMaker(10), byOtherMaker(10), byFunction(10), byFirst(10);
  TPgnRegistration maker(&byMaker), otherMaker(&byOtherMaker), function(&byFunction), first(&byFirst);
  maker.setManufacturer(0x78);
  otherMaker.setManufacturer(0x79);
  function.setFunction(29);
  first.setFirstByte(0x42);
  for (const TPgnRegistration& r : {maker, otherMaker, function, first}) client.addPgnQueue(0xEF00, r);
  client.injectPg(0xEF00, 4, {0x42, 0, 0, 0, 0, 0, 0, 0});
  client.injectPg(0xEF00, 4, {0x41});
  client.injectPg(0xEF00, 4, {});
  CHECK(byMaker.count() == 3);
  CHECK(byOtherMaker.count() == 0);
  CHECK(byFunction.count() == 3);
  CHECK(byFirst.count() == 1);  // a message without data fails the byte filter
  client.removePgnQueue(0xEF00, maker);
  client.injectPg(0xEF00, 4, {0x42});
  CHECK(byMaker.count() == 3);
}

TEST_CASE("sendAck and sendLocal") {
  TFakeMuxServer server;
  TRecordingClient client(server.getPort());
  REQUIRE(client.connectSocket());
  REQUIRE(server.waitClient());
  CHECK_FALSE(client.sendAck(true, 5, 1, 0x26, 0xE800, false));
  CHECK(client.sendAck(true, 5, 1, 0x26, 0x01FEDA, false));
  REQUIRE(server.waitCount(1));
  server.settle();
  const auto msgs = server.messages();
  REQUIRE(msgs.size() == 1);
  CHECK(msgs[0].pgn == 0xE800);
  CHECK(msgs[0].data == std::vector<uint8_t>{1, 1, 0xFF, 0xFF, 0x26, 0xDA, 0xFE, 0x01});

  const uint8_t note[8] = {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  CHECK_FALSE(client.sendLocal(0, 0, 0xEF00, 8, note, 0));
  CHECK(client.forwardedCount() == 0);
  CHECK(client.sendLocal(0, 0, 0xEF00, 8, note, 5));
  REQUIRE(client.forwardedCount() == 1);
  TIsoMsgRef ref;
  REQUIRE(muxDecodeRxRecord(client.forwarded[0], &ref));
  CHECK(isWsmLocalNotification(ref.pgn, ref.status, ref.length, ref.data));
  CHECK_FALSE(isTransferProgressReport(ref.pgn, ref.status, ref.length, ref.data));
}

TEST_CASE("status 5: a transfer-progress report and a local notification are told apart") {
  const uint8_t progress[10] = {4, 0, 7, 0, 0, 0, 100, 0, 0, 0};
  const uint8_t local[8] = {2, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  CHECK(isTransferProgressReport(0xEF00, 5, 10, progress));
  CHECK_FALSE(isWsmLocalNotification(0xEF00, 5, 10, progress));
  CHECK(isWsmLocalNotification(0xEF00, 5, 8, local));
  CHECK_FALSE(isTransferProgressReport(0xEF00, 5, 8, local));
  CHECK_FALSE(isWsmLocalNotification(0xEF00, 2, 8, local));
}

TEST_CASE("1003 decoders refuse every packet whose fields run past its end") {
  struct Case {
    const char* what;
    uint16_t command;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> bad = {
      {"wrong command", 1004, {0, 0xEF, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 254, 254, 6, 0}},
      {"no payload", 1003, {}},
      {"header cut", 1003, {0, 0xEF, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"length past the data", 1003, {0, 0xEF, 0, 0, 8, 0, 0, 0, 1, 0, 2, 0, 254, 254, 6, 0, 1, 2, 3}},
      {"length that wraps", 1003, {0, 0xEF, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0, 254, 254, 6, 0, 1, 2, 3}},
  };
  for (const Case& c : bad) {
    CAPTURE(c.what);
    TMuxPacket* p = rawPacket(c.command, c.bytes);
    uint32_t length = 99;
    TIsoMsgRef ref;
    TIsoPg pg(0x1234, {1}, 1, 2, 0);
    CHECK_FALSE(muxDecodeRxMessage(p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    CHECK_FALSE(muxDecodeRxRecord(p, &ref));
    CHECK_FALSE(muxDecodeRxPg(p, &pg));
    CHECK(pg.isInvalid());
    CHECK(pg.data.empty());
    CHECK(muxGetRxPgn(p) == 0xFFFFFFFFu);
    CHECK(muxGetRxData(p, &length) == nullptr);
    CHECK(length == 0);
    delete p;
  }
  // Longer than announced is fine: the data are the announced bytes.
  TMuxPacket* p = rawPacket(1003, {0, 0xEF, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0, 0x26, 0x80, 3, 0, 7, 8, 9});
  uint8_t b12 = 0, b13 = 0, prio = 0;
  uint32_t length = 0;
  const uint8_t* data = nullptr;
  REQUIRE(muxDecodeRxMessageFull(p, nullptr, nullptr, nullptr, &length, &data, nullptr, &b12, &b13, &prio));
  CHECK(length == 2);
  CHECK(data[1] == 8);
  CHECK(b12 == 0x26);
  CHECK(b13 == 0x80);
  CHECK(prio == 3);
  delete p;
}

TEST_CASE("address table: updates and listeners and look-ups") {
  TRecordingClient client(1);
  int plainCalls = 0;
  std::vector<std::string> seenSw;
  IsobusMuxClient::TTableListener plain;
  plain.plain = [](IsobusMuxClient*, void* arg) { ++*static_cast<int*>(arg); };
  plain.argument = &plainCalls;
  IsobusMuxClient::TTableListener entry;
  entry.entry = [](IsobusMuxClient*, const IsobusMuxClient::AdrTableEntryPrivate& e, void* arg) {
    auto t = e.getSoftwareIdentification(false);
    static_cast<std::vector<std::string>*>(arg)->push_back(t.data ? std::string(t.data, t.length) : "");
  };
  entry.argument = &seenSw;
  client.addTableListener(plain);
  client.addTableListener(entry);

  const TIsoName vt(0x00001D00u, 0x0F000001u);
  client.injectEntry(300, 0x26, vt, 3);  // out of range
  CHECK(plainCalls == 0);
  client.injectEntry(7, 0x26, vt, 3, "VT*1.0*");
  CHECK(plainCalls == 1);
  CHECK(seenSw == std::vector<std::string>{"VT*1.0*"});
  CHECK(client.tableHooks == 1);
  CHECK(client.getAddress(7) == 0x26);
  CHECK(client.isClaimed(7));
  CHECK(client.findIndexByName(vt) == 7);
  CHECK(client.findIndexByAddress(0x26) == 7);
  CHECK(client.findIndexByAddress(254) == IsoHandle::kNone);
  CHECK(client.findIndexByNameMasked(TIsoName(0, 0x0F000000u), TIsoName(0, 0xFFE00000u)) == 7);
  CHECK(client.getAddress(300) == 254);
  CHECK(client.getName(300) == TIsoName());

  client.injectEntry(7, 0x26, vt, 3, "VT*1.0*");  // nothing changed
  CHECK(plainCalls == 1);
  client.injectEntry(7, 0x26, vt, 3, "VT*1.1*");  // only a text
  CHECK(plainCalls == 2);
  CHECK(seenSw.back() == "VT*1.1*");

  // 11 bytes: state reads as 0 and the texts go.
  client.inject(rawPacket(1004, {7, 0, 0x26, 0x01, 0, 0, 0x0F, 0x00, 0x1D, 0, 0}));
  CHECK(plainCalls == 3);
  CHECK_FALSE(client.isClaimed(7));
  IsobusMuxClient::AdrTableEntryPrivate copy;
  REQUIRE(client.getTableEntry(7, copy));
  CHECK(copy.getSoftwareIdentification(false).length == 0);
  // Shorter than 11 bytes: ignored.
  client.inject(rawPacket(1004, {7, 0, 0x30, 0x01, 0, 0, 0x0F, 0x00, 0x1D, 0}));
  CHECK(client.getAddress(7) == 0x26);
  // A text whose length runs past the payload is absent, the fields before it count.
  client.inject(rawPacket(1004, {8, 0, 0x27, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 50, 0, 'a', 'b'}));
  CHECK(client.isClaimed(8));
  REQUIRE(client.getTableEntry(8, copy));
  CHECK(copy.getSoftwareIdentification(false).length == 0);

  // An entry without an address is never found by NAME.
  client.injectEntry(9, 254, TIsoName(5, 5), 0);
  CHECK(client.findIndexByName(TIsoName(5, 5)) == IsoHandle::kNone);
}

TEST_CASE("members waiting for their NAME stay bounded however often a master announces them") {
  TRecordingClient client(1);
  client.injectEntry(10, 0x80, TIsoName(0x1000, 1), 3);
  // A master that announces one member more than it sends never completes its working set.
  auto announce = [&](uint32_t first, uint32_t count, bool complete = true) {
    const uint8_t members = static_cast<uint8_t>(count + (complete ? 1 : 2));
    client.injectPg(0xFE0D, 10, {members, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    for (uint32_t i = 0; i < count; ++i) {
      const auto d = TIsoName(0x2000, first + i).data();
      client.injectPg(0xFE0C, 10, std::vector<uint8_t>(d.begin(), d.end()));
    }
  };
  // The same members, announced again and again, wait once.
  for (int round = 0; round < 20; ++round) announce(1, 3);
  CHECK(client.getPendingWsMemberCount() == 3);
  CHECK(client.getPendingWsDropped() == 0);
  // A master announcing ever new NAMEs that never appear: the oldest are dropped and counted.
  for (uint32_t round = 0; round < 10; ++round) announce(100 + round * 200, 200, false);
  CHECK(client.getPendingWsMemberCount() == DorezuDezez::IsobusMuxClient::kPendingWsLimit);
  CHECK(client.getPendingWsDropped() > 0);
  // The newest still resolve when their NAME gets an address.
  client.injectEntry(20, 0x90, TIsoName(0x2000, 100 + 9 * 200 + 199), 3);
  CHECK(client.getWsIndex(20) == 0);
}

TEST_CASE("working sets: announcement and members and pending members and leavers") {
  TRecordingClient client(1);
  const TIsoName master(0x1000, 1), a(0x1000, 2), b(0x1000, 3), c(0x1000, 4);
  client.injectEntry(10, 0x80, master, 3);
  client.injectEntry(11, 0x81, a, 3);
  client.injectEntry(12, 0x82, b, 3);
  auto memberMsg = [](const TIsoName& n) {
    const auto d = n.data();
    return std::vector<uint8_t>(d.begin(), d.end());
  };
  // Master with 3 members (itself, a, b).
  client.injectPg(0xFE0D, 10, {3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  client.injectPg(0xFE0C, 10, memberMsg(a));
  client.injectPg(0xFE0C, 10, memberMsg(b));
  REQUIRE(client.getWsCount() == 1);
  CHECK(client.getWsMasterIndex(0) == 10);
  CHECK(client.isWsMaster(0, 10));
  CHECK_FALSE(client.isWsMaster(0, IsoHandle::kNone));
  CHECK(client.getWsMasterName(0) == master);
  CHECK(client.getWsMemberCount(0) == 3);
  CHECK(client.getWsIndex(11) == 0);
  CHECK(client.getWsIndex(12) == 0);

  // Next announcement: a and c (c not yet in the table); b leaves.
  client.injectPg(0xFE0D, 10, {3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  client.injectPg(0xFE0C, 10, memberMsg(a));
  client.injectPg(0xFE0C, 10, {1, 2, 3});  // too short: ignored
  client.injectPg(0xFE0C, 10, memberMsg(c));
  CHECK(client.getWsCount() == 1);
  CHECK(client.getWsIndex(11) == 0);
  CHECK(client.getWsIndex(12) == 0xFFFF);
  client.injectEntry(13, 0x83, c, 3);
  CHECK(client.getWsIndex(13) == 0);

  // A member message from a sender without a master message is ignored.
  client.injectPg(0xFE0C, 12, memberMsg(a));
  CHECK(client.getWsCount() == 1);
  // A NAME change clears the entry's working set.
  client.injectEntry(11, 0x81, TIsoName(0x1000, 99), 3);
  CHECK(client.getWsIndex(11) == 0xFFFF);
  CHECK(client.getWsMasterIndex(5) == IsoHandle::kNone);
}

}  // TEST_SUITE

#include "protocol/ISO11783/base/src/host/isobusHost.h"

TEST_SUITE("isobus") {

TEST_CASE("host interface: queues registered twice deliver twice and the own entry counts once claimed") {
  TRecordingClient client(1);
  Isobus::IsobusHost_glenrick host(&client);
  CHECK(host.getOwnHandle() == IsoHandle::kNone);
  CHECK(host.getOwnName() == TIsoName());
  CHECK_FALSE(host.isOwnClaimed());

  TMuxPacketQueue packets(10);
  host.registerPacketQueue(&packets, {0xFE48, 0xFE49});
  host.registerPacketQueue(&packets, {0xFE48});
  client.injectPg(0xFE48, 3, {1});
  client.injectPg(0xFE49, 3, {2});
  CHECK(packets.count() == 3);
  host.unregisterPacketQueue(&packets, {0xFE48});
  client.injectPg(0xFE48, 3, {1});
  CHECK(packets.count() == 3);
  TMuxPacket* p = nullptr;
  REQUIRE(packets.tryPop(&p));
  TIsoMsgRef ref;
  CHECK(host.decode(p, ref));
  CHECK(ref.pgn == 0xFE48);
  host.release(p);
  host.release(nullptr);
  while (packets.tryPop(&p)) host.release(p);

  Isobus::Mux::RegisterCFReply ok;
  ok.handle = 2;
  client.inject(Isobus::Mux::makePacket(ok));
  CHECK_FALSE(host.isOwnClaimed());
  client.injectEntry(2, 0x80, kOwnName, 3);
  CHECK(host.isOwnClaimed());
  CHECK(host.getOwnName() == kOwnName);
  CHECK(host.getAddress(2) == 0x80);
}

}  // TEST_SUITE
