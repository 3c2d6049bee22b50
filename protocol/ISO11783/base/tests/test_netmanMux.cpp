// Network management over the multiplexer client against a stand-in daemon: ECU ids, the
// publication of the identification data, pending forwarding queues and acknowledgements.
#include <doctest/doctest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/rxstore/isoMsgStore.h"
#include "protocol/ISO11783/base/tests/fakeMuxServer.h"
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"

using namespace DorezuDezez;

namespace {

class TPlainClient : public IsobusMuxClient {
public:
  explicit TPlainClient(int port) : IsobusMuxClient(port) {}
  ~TPlainClient() override { closeSocket(false); }
  void forwardMsgToAppl(TMuxPacket* packet) override { delete packet; }
  bool handleMessage(const TMuxPacket*) override { return false; }
  void inject(TMuxPacket* packet) {
    handleRxPacket(packet);
    delete packet;
  }
  void registered(uint16_t handle) {
    Isobus::Mux::RegisterCFReply reply;
    reply.handle = handle;
    inject(Isobus::Mux::makePacket(reply));
  }
};

std::vector<uint16_t> commands(const std::vector<TFakeMuxServer::TRecord>& records) {
  std::vector<uint16_t> out;
  for (const auto& r : records)
    if (r.command >= 1006 && r.command <= 1013) out.push_back(r.command);
  return out;
}

struct TNetmanRig {
  TFakeMuxServer server;
  TPlainClient client{server.getPort()};
  TNetmanRig() { REQUIRE(netmanCreate(1)); }
  ~TNetmanRig() { netmanShutdown(); }
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("ECU ids: local control functions first, remote handles after them, none and all unchanged") {
  TNetmanRig rig;
  CHECK(netmanHandleToEcuId(5) == 6);  // no client yet: every handle is remote
  REQUIRE(rig.client.connectSocket());
  rig.client.registered(5);
  netmanAttachClient(0, &rig.client);
  CHECK(netmanHandleToEcuId(5) == 0);
  CHECK(netmanHandleToEcuId(4) == 5);
  CHECK(netmanHandleToEcuId(0xFFFE) == 0xFFFE);
  CHECK(netmanHandleToEcuId(0xFFFF) == 0xFFFF);
  CHECK(netmanEcuIdToHandle(6) == 5);
  CHECK(netmanEcuIdToHandle(0) == 5);
  CHECK(netmanEcuIdToHandle(0xFFFF) == 0xFFFF);
  CHECK(netmanFindEcuByAddress(254) == 0xFFFE);
  CHECK(netmanAttachClient(3, &rig.client) == 3);  // out of range
}

TEST_CASE("the identification waits for the client and is published in order when it is attached") {
  TNetmanRig rig;
  netmanSetCfIdentification(0, "PN-1", 42, "terminal", "maker", "cab", "hw2");
  netmanSetCfText(0, true, "Corrimal 1.03");
  netmanSetCfStrings(0, " ", " ", " ");
  netmanSetCfFlag(0, 1);
  const uint8_t functionalities[3] = {1, 2, 3};
  CHECK(netmanSetCfData(0, functionalities, 3));
  CHECK(netmanSetCfData(7, functionalities, 3) == false);
  REQUIRE(rig.client.connectSocket());
  rig.client.registered(0);
  rig.server.settle();
  rig.server.clear();
  netmanAttachClient(0, &rig.client);
  REQUIRE(rig.server.waitFor([](const std::vector<TFakeMuxServer::TRecord>& r) { return commands(r).size() >= 7; }));
  CHECK(commands(rig.server.records()) == std::vector<uint16_t>{1008, 1006, 1006, 1007, 1009, 1013, 1010});
  const auto records = rig.server.records();
  Isobus::Mux::SetEcuId ecu;
  REQUIRE(Isobus::Mux::decode(records[0].payload.data(), records[0].payload.size(), ecu));
  CHECK(ecu.partNumber == "PN-1");
  CHECK(ecu.serialText == "00000042");
  CHECK(ecu.location == "cab");
  CHECK(ecu.type == "terminal");
  CHECK(ecu.manufacturer == "maker");
  CHECK(ecu.hardwareId == "hw2");
  CHECK(records[3].payload.getU16LE(3) == ISO_DEFAULT_OWN_MANUFACTURER_CODE);  // the laboratory default

  rig.server.clear();
  CHECK_FALSE(netmanSetCfData(0, nullptr, 0));
  netmanSetCfText(0, true, nullptr);
  REQUIRE(rig.server.waitCount(2));
  const auto after = rig.server.records();
  CHECK(after[0].command == 1010);
  CHECK(after[0].payload.size() == 0);
  CHECK(after[1].command == 1006);
}

TEST_CASE("a queue registered before the client receives its PGNs once the client is attached") {
  TNetmanRig rig;
  TRtkMailbox mailbox = nullptr;
  REQUIRE(rtkMailboxCreate(&mailbox, 100));
  REQUIRE(netmanRegisterSysDataQueue(&mailbox));
  CHECK(netmanRegisterSysDataQueue(nullptr));
  REQUIRE(rig.client.connectSocket());
  rig.client.registered(2);
  REQUIRE(rig.server.waitClient());
  rig.server.sendPg(65254, 9, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CHECK(rtkMailboxCount(&mailbox) == 0);  // nobody forwards yet

  netmanAttachClient(0, &rig.client);
  rig.server.sendPg(65254, 9, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  rig.server.sendPg(64770, 10, 0xFFFF, std::vector<uint8_t>(12, 0xAB));  // 12 bytes: a buffer of its own
  rig.server.sendPg(65097, 9, 2, {1, 2});                                 // not this queue's
  void* first = rtkMailboxGet(&mailbox);
  void* second = rtkMailboxGet(&mailbox);
  const TIsoMsgBlock* a = isoMsg(first);
  CHECK(a->pgn == 65254);
  CHECK(a->sourceHandle == 10);  // handle 9 behind the one local control function
  CHECK(a->destinationHandle == 0);
  CHECK(isoMsgData(first)[7] == 8);
  const TIsoMsgBlock* b = isoMsg(second);
  CHECK(b->length == 12);
  CHECK(b->destinationHandle == 0xFFFF);
  CHECK(isoMsgData(second)[11] == 0xAB);
  isoMsgFree(first);
  isoMsgFree(second);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CHECK(rtkMailboxCount(&mailbox) == 0);
  netmanShutdown();
  rtkMailboxDelete(&mailbox);
}

TEST_CASE("acknowledgements and sends go from the local control function and never acknowledge an acknowledgement") {
  TNetmanRig rig;
  CHECK_FALSE(netmanSend(6, 0xFFFF, 0, 65095, 0, false, nullptr, 0, true));  // no client
  REQUIRE(rig.client.connectSocket());
  rig.client.registered(3);
  netmanAttachClient(0, &rig.client);
  rig.server.settle();
  rig.server.clear();
  CHECK_FALSE(netmanSendAck(1, 0xFFFF, 0, 2, 0x26, 0xE800, true));
  CHECK(netmanSendAck(1, 7, 0, 2, 0x26, 0xEF00, true));
  const uint16_t buffer = bufferHandleAlloc(3);
  std::memcpy(bufferHandleGetPtr(buffer), "\x01\x02\x03", 3);
  CHECK(netmanSend(6, 0xFFFF, 0, 65095, 3, false, nullptr, buffer, true));
  REQUIRE(rig.server.waitFor([](const std::vector<TFakeMuxServer::TRecord>& r) { return r.size() >= 2; }));
  const auto messages = rig.server.messages();
  REQUIRE(messages.size() == 2);
  CHECK(messages[0].pgn == 0xE800);
  CHECK(messages[0].destinationHandle == 6);  // ECU id 7 is handle 6
  CHECK(messages[0].data == std::vector<uint8_t>{1, 2, 0xFF, 0xFF, 0x26, 0x00, 0xEF, 0x00});
  CHECK(messages[1].data == std::vector<uint8_t>{1, 2, 3});
  CHECK(messages[1].sourceHandle == 3);
}

}  // TEST_SUITE
