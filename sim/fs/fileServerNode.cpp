// The test file server's bus side: address claim, status, requests in and answers out.
#include "sim/fs/fileServerNode.h"

#include <cstdio>
#include <cstring>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientHost.h"

namespace SimFs {

namespace {
constexpr uint32_t kPgnAddressClaim = 0xEE00;
constexpr uint32_t kPgnRequest = 0xEA00;
constexpr int kStatusPeriodMs = 2000;
}  // namespace

FileServerNode::FileServerNode(FileServerCore& core, uint8_t address, uint64_t name)
    : m_core(core), m_address(address), m_name(name) {}

FileServerNode::~FileServerNode() { stop(); }

bool FileServerNode::start(int32_t canPort) {
  rtkInit();
  rtkGetTime();
  CanPortReaderLoop reader = nullptr;
  if (!canPortInit(17) || !canPortRegisterDriver(canPort, socketCanDriver, static_cast<uint32_t>(canPort), 1000) ||
      !canPortOpen(canPort, &reader)) {
    const std::string reason = canPort >= 0 && canPort <= 16 ? socketCanOpenError(static_cast<uint32_t>(canPort)) : "";
    std::fprintf(stderr, "sim-fileserver: CAN port %d: %s\n", static_cast<int>(canPort),
                 reason.empty() ? "no such port" : reason.c_str());
    return false;
  }
  datalinkSetCanPort(static_cast<uint32_t>(canPort));
  if (!isoMsgPoolReady()) return false;
  rtkMailboxCreate(&m_transmit, 20);
  rtkMailboxCreate(&m_confirmation, 100);
  rtkMailboxCreate(&m_receive, 100);
  if (!datalinkInit(&m_transmit, &m_confirmation, &m_receive, 21)) {
    std::fprintf(stderr, "sim-fileserver: the data link did not start\n");
    return false;
  }
  datalinkAddAddress(m_address);
  m_started = true;
  claimAddress();
  m_receiver = std::thread([this] { receiveLoop(); });
  m_status = std::thread([this] { statusLoop(); });
  return true;
}

void FileServerNode::stop() {
  if (!m_started) return;
  m_started = false;
  {
    std::lock_guard<std::mutex> lock(m_waitLock);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_status.joinable()) m_status.join();
  datalinkShutdown();
  rtkMailboxPut(&m_receive, nullptr);
  if (m_receiver.joinable()) m_receiver.join();
  for (TRtkMailbox* box : {&m_transmit, &m_confirmation, &m_receive}) {
    isoMsgFlushQueue(box);
    rtkMailboxDelete(box);
  }
}

void FileServerNode::claimAddress() {
  std::vector<uint8_t> name(8);
  for (int i = 0; i < 8; ++i) name[static_cast<std::size_t>(i)] = static_cast<uint8_t>(m_name >> (8 * i));
  send(kPgnAddressClaim, 255, name, 6);
}

void FileServerNode::send(uint32_t pgn, uint8_t destination, const std::vector<uint8_t>& data, uint8_t priority) {
  IsoMsgHandle message = isoMsgAlloc(static_cast<uint32_t>(data.size()), 0);
  IsoMsg* m = isoMsg(message);
  if (m == nullptr) return;
  m->status = ISOMSG_NO_REPORT;
  m->priority = priority;
  m->pgn = pgn;
  m->destination = destination;
  m->source = m_address;
  m->destinationHandle = ISO_HANDLE_NONE;
  m->sourceHandle = ISO_HANDLE_NONE;
  std::memcpy(isoMsgData(message), data.data(), data.size());
  rtkMailboxPut(&m_transmit, message);
}

void FileServerNode::receiveLoop() {
  for (;;) {
    IsoMsgHandle message = rtkMailboxGet(&m_receive);
    if (message == nullptr) return;
    const IsoMsg* m = isoMsg(message);
    const uint8_t* data = isoMsgData(message);
    if (m != nullptr && data != nullptr) {
      if (m->pgn == Isobus::kPgnClientToFileServer && m->destination == m_address) {
        std::vector<uint8_t> answer;
        {
          std::lock_guard<std::mutex> lock(m_coreLock);
          answer = m_core.handleRequest(data, m->length);
        }
        if (!answer.empty()) send(Isobus::kPgnFileServerToClient, m->source, answer, 7);
      } else if (m->pgn == kPgnRequest && m->length >= 3 && (m->destination == m_address || m->destination == 255)) {
        const uint32_t requested = static_cast<uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16));
        if (requested == kPgnAddressClaim) claimAddress();
      }
    }
    isoMsgFree(message);
  }
}

void FileServerNode::statusLoop() {
  std::unique_lock<std::mutex> lock(m_waitLock);
  while (!m_stop) {
    if (!m_silent) {
      std::vector<uint8_t> status;
      {
        std::lock_guard<std::mutex> coreLock(m_coreLock);
        status = m_core.statusMessage();
      }
      send(Isobus::kPgnFileServerToClient, 255, status, 7);
    }
    m_wake.wait_for(lock, std::chrono::milliseconds(kStatusPeriodMs), [this] { return m_stop.load(); });
  }
}

}  // namespace SimFs
