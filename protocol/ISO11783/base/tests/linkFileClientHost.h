// Test support: the file client's host as a node of its own on the (simulated) CAN bus, on the
// project's data link and transport protocols; server handles are the servers' source addresses.
// One per process (the data link is a module of the process).
#pragma once

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientHost.h"
#include "protocol/ISO11783/base/src/muxclient/muxRxDecode.h"

namespace fctest {

class LinkHost : public Isobus::FileClientHost {
public:
  explicit LinkHost(uint8_t address) : m_address(address) {}
  ~LinkHost() override { stop(); }
  bool start() {
    rtkInit();
    rtkGetTime();
    CanPortReaderLoop reader = nullptr;
    if (!canPortInit(17) || !canPortRegisterDriver(0, socketCanDriver, 0, 1000) || !canPortOpen(0, &reader))
      return false;
    datalinkSetCanPort(0);
    if (!isoMsgPoolReady()) return false;
    rtkMailboxCreate(&m_transmit, 20);
    rtkMailboxCreate(&m_confirmation, 100);
    rtkMailboxCreate(&m_receive, 100);
    if (!datalinkInit(&m_transmit, &m_confirmation, &m_receive, 21)) return false;
    datalinkAddAddress(m_address);
    m_reader = std::thread([this] { readLoop(); });
    return true;
  }
  void stop() {
    if (!m_reader.joinable()) return;
    datalinkShutdown();
    rtkMailboxPut(&m_receive, nullptr);
    m_reader.join();
    for (TRtkMailbox* box : {&m_transmit, &m_confirmation, &m_receive}) {
      isoMsgFlushQueue(box);
      rtkMailboxDelete(box);
    }
  }

  void acceptPgn(Isobus::TFsPacketQueue* queue) override { m_queue = queue; }
  TIsoName getIsoName(uint16_t) override { return TIsoName(); }
  uint8_t getAddress(uint16_t handle) override { return static_cast<uint8_t>(handle); }
  bool send(TIsoPg& pg, bool) override {
    if (!pg.data.empty() && pg.data[0] >= 0x10) ++requests;
    IsoMsgHandle message = isoMsgAlloc(static_cast<uint32_t>(pg.data.size()), 0);
    IsoMsg* m = isoMsg(message);
    if (m == nullptr) return false;
    m->status = ISOMSG_NO_REPORT;
    m->priority = pg.priority;
    m->pgn = pg.pgn;
    m->destination = static_cast<uint8_t>(pg.destination);
    m->source = m_address;
    m->destinationHandle = ISO_HANDLE_NONE;
    m->sourceHandle = ISO_HANDLE_NONE;
    std::memcpy(isoMsgData(message), pg.data.data(), pg.data.size());
    rtkMailboxPut(&m_transmit, message);
    return true;
  }
  bool decode(Isobus::TFsPacket* item, TIsoMsgRef& view) override {
    return item != nullptr && DorezuDezez::muxDecodeRxRecord(item, &view);
  }
  void release(Isobus::TFsPacket* item) override { delete item; }
  std::string getName() override { return "bench"; }

  std::atomic<int> requests{0};

private:
  void readLoop() {
    for (;;) {
      IsoMsgHandle message = rtkMailboxGet(&m_receive);
      if (message == nullptr) return;
      const IsoMsg* m = isoMsg(message);
      if (m != nullptr && m->pgn == Isobus::kPgnFileServerToClient && m_queue != nullptr &&
          (m->destination == m_address || m->destination == 255)) {
        m_queue->push(packetOf(*m, isoMsgData(message)));
      }
      isoMsgFree(message);
    }
  }

  // The message as the multiplexer daemon hands it to a client (command 1003); the sender's
  // handle is its source address.
  static Isobus::TFsPacket* packetOf(const IsoMsg& m, const uint8_t* data) {
    auto* packet = new Isobus::TFsPacket(DorezuDezez::kMuxMessageHeader + m.length, DorezuDezez::kMuxCmdMessage);
    uint8_t* p = packet->data();
    const uint32_t words[2] = {m.pgn, m.length};
    for (int w = 0; w < 2; ++w)
      for (int i = 0; i < 4; ++i) p[4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
    p[8] = m.source;
    p[9] = 0;
    p[10] = m.destination;
    p[11] = 0;
    p[12] = 254;
    p[13] = 254;
    p[14] = m.priority;
    p[15] = 0;
    if (m.length > 0 && data != nullptr) std::memcpy(p + DorezuDezez::kMuxMessageHeader, data, m.length);
    return packet;
  }

  uint8_t m_address;
  Isobus::TFsPacketQueue* m_queue = nullptr;
  TRtkMailbox m_transmit = nullptr;
  TRtkMailbox m_confirmation = nullptr;
  TRtkMailbox m_receive = nullptr;
  std::thread m_reader;
};

}  // namespace fctest
