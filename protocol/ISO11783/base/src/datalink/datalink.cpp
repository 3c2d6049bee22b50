// glenrick's data link: the module state around one TDataLink.
#include "protocol/ISO11783/base/src/datalink/datalink.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "protocol/ISO11783/base/src/can/canPort.h"

namespace {

struct TLinkModule {
  std::mutex lock;  // bring-up and shutdown
  std::atomic<uint32_t> port{0};
  std::atomic<uint32_t> tpPerCts{16};
  std::atomic<uint32_t> etpPerCts{128};
  std::unique_ptr<TSocketCanLinkPort> linkPort;
  std::unique_ptr<TDataLink> link;  // set while up; read by the module functions without the lock
  std::atomic<TDataLink*> current{nullptr};
};

TLinkModule& module() {
  static TLinkModule* instance = new TLinkModule;  // the tasks may use it to the end of the process
  return *instance;
}

uint32_t clampPerCts(uint32_t packets) { return std::min<uint32_t>(255, std::max<uint32_t>(16, packets)); }

uint32_t setPerCts(bool etp, uint32_t packets) {
  TLinkModule& m = module();
  const uint32_t value = clampPerCts(packets);
  const uint32_t previous = (etp ? m.etpPerCts : m.tpPerCts).exchange(value);
  if (TDataLink* link = m.current.load()) link->setPacketsPerCts(etp, value);
  return previous;
}

// The 250 kbit/s records in the order the data link tries them.
struct TTiming {
  uint16_t clockKhz;
  uint8_t prop, phase1, phase2, sjw;
};
constexpr TTiming kTimings[] = {{5000, 6, 9, 4, 2}, {4000, 5, 7, 3, 2}, {3250, 4, 5, 3, 3}};

}  // namespace

uint32_t datalinkSetTpMaxCts(uint32_t packets) { return setPerCts(false, packets); }
uint32_t datalinkSetEtpMaxCts(uint32_t packets) { return setPerCts(true, packets); }
uint32_t datalinkTpMaxCts() { return module().tpPerCts.load(); }
uint32_t datalinkEtpMaxCts() { return module().etpPerCts.load(); }

bool datalinkSetCanPort(uint32_t port) {
  TLinkModule& m = module();
  std::lock_guard<std::mutex> guard(m.lock);
  if (m.link) return false;
  m.port.store(port);
  return true;
}

uint32_t datalinkCanPort() { return module().port.load(); }

bool datalinkInit(TRtkMailbox* transmit, TRtkMailbox* confirmation, TRtkMailbox* receive, uint16_t priority) {
  TLinkModule& m = module();
  std::lock_guard<std::mutex> guard(m.lock);
  if (transmit == nullptr || *transmit == nullptr || receive == nullptr || *receive == nullptr) return false;
  const int32_t port = static_cast<int32_t>(m.port.load());
  bool timed = false;
  for (const TTiming& t : kTimings) {
    if (canPortSetTiming(port, t.clockKhz, t.prop, t.phase1, t.phase2, t.sjw)) {
      timed = true;
      break;
    }
  }
  if (!timed) return false;
  if (!m.link) {
    m.linkPort = std::make_unique<TSocketCanLinkPort>(m.port.load());
    m.link = std::make_unique<TDataLink>(*m.linkPort, *transmit, confirmation != nullptr ? *confirmation : nullptr,
                                         *receive, priority);
    m.link->setPacketsPerCts(false, m.tpPerCts.load());
    m.link->setPacketsPerCts(true, m.etpPerCts.load());
    m.current.store(m.link.get());
  } else {
    m.link->restartWatchdog();
  }
  return true;
}

bool datalinkUp() { return module().current.load() != nullptr; }

void datalinkShutdown() {
  TLinkModule& m = module();
  std::lock_guard<std::mutex> guard(m.lock);
  if (!m.link) return;
  m.current.store(nullptr);
  m.link->stop();
  m.link.reset();
  m.linkPort.reset();
}

bool datalinkAddAddress(uint8_t address) {
  TDataLink* link = module().current.load();
  return address != ISO_ADDRESS_NULL && link != nullptr && link->addAddress(address);
}

bool datalinkRemoveAddress(uint8_t address) {
  TDataLink* link = module().current.load();
  return address != ISO_ADDRESS_NULL && link != nullptr && link->removeAddress(address);
}

bool datalinkBusSilent() {
  TDataLink* link = module().current.load();
  return link != nullptr && link->busSilent();
}

bool datalinkSendFrame(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint8_t length,
                       const uint8_t* data) {
  TDataLink* link = module().current.load();
  return link != nullptr && link->sendFrame(priority, pgn, destination, source, length, data);
}

void datalinkSendSingle(IsoMsgHandle message) {
  TDataLink* link = module().current.load();
  if (link != nullptr) {
    link->sendSingle(message);
  } else {
    isoMsgFree(message);
  }
}

bool datalinkSendIfIdle(IsoMsgHandle message, uint32_t handedOver) {
  TDataLink* link = module().current.load();
  return link != nullptr && link->sendIfIdle(message, handedOver);
}

void datalinkFreeMessage(IsoMsgHandle message) {
  TDataLink* link = module().current.load();
  if (link != nullptr) {
    link->release(message);
  } else {
    isoMsgFree(message);
  }
}

TDataLinkCounts datalinkCounts() {
  TDataLink* link = module().current.load();
  return link != nullptr ? link->counts() : TDataLinkCounts{0, 0, 0};
}
