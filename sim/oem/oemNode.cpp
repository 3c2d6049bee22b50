// The test OEM controller's bus side: OEM2 messages out and in, address claims seen and made.
#include "sim/oem/oemNode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"
#include "protocol/ISO11783/base/src/names/isoName.h"

namespace SimOem {

namespace {
constexpr uint32_t kPgnOem2 = 0xEF00;
constexpr uint32_t kPgnAddressClaim = 0xEE00;
constexpr uint32_t kPgnRequest = 0xEA00;
constexpr uint8_t kGlobal = 0xFF;
constexpr uint32_t kBridgeFunction = 130;

std::string address2(uint8_t a) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", a);
  return text;
}
}  // namespace

uint64_t controllerName(uint16_t manufacturer, uint32_t identity) {
  return (2ull << 60) | (6ull << 49) | (128ull << 40) | (static_cast<uint64_t>(manufacturer & 0x7FF) << 21) |
         (identity & 0x1FFFFF);
}

TOemNode::TOemNode(uint8_t address, uint8_t bridgeAddress, TRecorder recorder)
    : m_address(address), m_bridge(bridgeAddress), m_expectedBridge(bridgeAddress), m_record(std::move(recorder)) {}

TOemNode::~TOemNode() { stop(); }

bool TOemNode::start(int32_t canPort) {
  rtkInit();
  rtkGetTime();
  CanPortReaderLoop reader = nullptr;
  if (!canPortInit(17) || !canPortRegisterDriver(canPort, socketCanDriver, static_cast<uint32_t>(canPort), 1000) ||
      !canPortOpen(canPort, &reader)) {
    const std::string reason = canPort >= 0 && canPort <= 16 ? socketCanOpenError(static_cast<uint32_t>(canPort)) : "";
    std::fprintf(stderr, "sim-oem: CAN port %d: %s\n", static_cast<int>(canPort),
                 reason.empty() ? "no such port" : reason.c_str());
    return false;
  }
  datalinkSetCanPort(static_cast<uint32_t>(canPort));
  if (!isoMsgPoolReady()) return false;
  rtkMailboxCreate(&m_transmit, 20);
  rtkMailboxCreate(&m_confirmation, 100);
  rtkMailboxCreate(&m_receive, 100);
  if (!datalinkInit(&m_transmit, &m_confirmation, &m_receive, 21)) {
    std::fprintf(stderr, "sim-oem: the data link did not start\n");
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ownAddresses.insert(m_address);
  }
  datalinkAddAddress(m_address);
  m_started = true;
  m_receiver = std::thread([this] { receiveLoop(); });
  return true;
}

void TOemNode::stop() {
  if (!m_started) return;
  m_started = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
  }
  m_changed.notify_all();
  datalinkShutdown();
  rtkMailboxPut(&m_receive, nullptr);
  if (m_receiver.joinable()) m_receiver.join();
  for (TRtkMailbox* box : {&m_transmit, &m_confirmation, &m_receive}) {
    isoMsgFlushQueue(box);
    rtkMailboxDelete(box);
  }
}

bool TOemNode::sendPg(uint32_t pgn, uint8_t destination, uint8_t source, const Bytes& data, uint8_t priority) {
  IsoMsgHandle message = isoMsgAlloc(static_cast<uint32_t>(data.size()), 0);
  IsoMsg* m = isoMsg(message);
  if (m == nullptr) return false;
  m->status = ISOMSG_NO_REPORT;
  m->priority = priority;
  m->pgn = pgn;
  m->destination = destination;
  m->source = source;
  m->destinationHandle = ISO_HANDLE_NONE;
  m->sourceHandle = ISO_HANDLE_NONE;
  if (!data.empty()) std::memcpy(isoMsgData(message), data.data(), data.size());
  rtkMailboxPut(&m_transmit, message);
  return true;
}

bool TOemNode::send(uint8_t source, const Bytes& data, bool quiet) {
  const uint8_t bridge = m_bridge.load();
  if (!quiet) {
    const std::string name = data.empty() ? "Empty" : requestName(data[0]);
    m_record("tx " + address2(source) + "->" + address2(bridge) + " " + hexOf(data) + " | " + name);
  }
  return sendPg(kPgnOem2, bridge, source, data, 6);
}

void TOemNode::claim(uint8_t address, uint64_t name) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ownAddresses.insert(address);
  }
  datalinkAddAddress(address);
  Bytes data(8);
  for (int i = 0; i < 8; ++i) data[static_cast<std::size_t>(i)] = static_cast<uint8_t>(name >> (8 * i));
  char text[40];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(name));
  m_record("tx claim " + address2(address) + " name=" + text);
  sendPg(kPgnAddressClaim, kGlobal, address, data, 6);
}

void TOemNode::requestClaims() {
  sendPg(kPgnRequest, kGlobal, m_address, Bytes{0x00, 0xEE, 0x00}, 6);
}

uint32_t TOemNode::received(int id) {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto found = m_counts.find(id);
  return found != m_counts.end() ? found->second : 0;
}

bool TOemNode::waitReceived(int id, uint32_t count, int timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    const auto found = m_counts.find(id);
    return m_stop.load() || m_cancelled || (found != m_counts.end() && found->second >= count);
  }) && !m_stop.load() && !m_cancelled;
}

bool TOemNode::waitText(const std::string& text, int timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  const uint64_t from = m_textCount;
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    if (m_stop.load() || m_cancelled) return true;
    const uint64_t first = m_textCount - m_recent.size();
    for (uint64_t i = std::max(from, first); i < m_textCount; ++i) {
      if (m_recent[static_cast<std::size_t>(i - first)].find(text) != std::string::npos) return true;
    }
    return false;
  }) && !m_stop.load() && !m_cancelled;
}

void TOemNode::cancelWaits() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cancelled = true;
  }
  m_changed.notify_all();
}

void TOemNode::receiveLoop() {
  for (;;) {
    IsoMsgHandle message = rtkMailboxGet(&m_receive);
    if (message == nullptr) return;
    const IsoMsg* m = isoMsg(message);
    const uint8_t* payload = isoMsgData(message);
    if (m != nullptr) {
      const Bytes data = payload != nullptr ? Bytes(payload, payload + m->length) : Bytes();
      bool ours;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        ours = m_ownAddresses.count(static_cast<uint8_t>(m->destination)) != 0;
      }
      if (m->pgn == kPgnOem2 && ours) {
        const TDecoded decoded = decodeFromBridge(data);
        m_record("rx " + address2(static_cast<uint8_t>(m->source)) + "->" + address2(static_cast<uint8_t>(m->destination)) +
                 " " + hexOf(data) + " | " + decoded.text());
        {
          std::lock_guard<std::mutex> guard(m_lock);
          ++m_counts[-1];
          if (!data.empty()) ++m_counts[data[0]];
          m_recent.push_back(decoded.text());
          if (m_recent.size() > 64) m_recent.pop_front();
          ++m_textCount;
        }
        m_changed.notify_all();
      } else if (m->pgn == kPgnAddressClaim && data.size() == 8) {
        uint64_t name = 0;
        for (int i = 7; i >= 0; --i) name = name << 8 | data[static_cast<std::size_t>(i)];
        char text[40];
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(name));
        m_record("claim " + address2(static_cast<uint8_t>(m->source)) + " name=" + text);
        const uint32_t function = static_cast<uint32_t>(name >> 40) & 0xFF;
        const uint32_t manufacturer = static_cast<uint32_t>(name >> 21) & 0x7FF;
        if (function == kBridgeFunction && manufacturer == isoOwnManufacturerCode() && m->source < 0xFE) {
          // Follow the bridge when it moves, but never to another control function of the same
          // kind: the claim at the expected address names the bridge for good.
          if (m_bridgeName == 0 && m->source == m_expectedBridge) m_bridgeName = name;
          if (m_bridgeName == 0 || m_bridgeName == name) m_bridge = static_cast<uint8_t>(m->source);
        }
      }
    }
    isoMsgFree(message);
  }
}

}  // namespace SimOem
