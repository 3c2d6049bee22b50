// The bridge's control functions: partners by NAME, the receive queue of messages without another
// receiver, the pending request and its send report, the event form of the notifications, and
// the remote registration.
#include "apps/bellhaven/muxClientCf.h"

#include <mutex>

#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/base/src/muxclient/muxStatus.h"

namespace DorezuDezez {

namespace {
constexpr uint32_t kNotificationQueueSize = 10000;

bool maskSet(const TIsoName& mask) { return mask.getWord(0) != 0 || mask.getWord(1) != 0; }
TIsoName compared(const TIsoName& name, const TIsoName& mask) { return maskSet(mask) ? name.masked(mask) : name; }
}  // namespace

IsobusMuxClientCf::IsobusMuxClientCf(int port, const std::string& host, uint32_t receiveQueueSize)
    : IsobusMuxClient(port, host.c_str()), m_receiveQueue(receiveQueueSize) {}

IsobusMuxClientCf::~IsobusMuxClientCf() {
  // The reader thread calls the overrides below: it ends before the members go.
  closeSocket(false);
}

bool IsobusMuxClientCf::resolvePartner(TPartner& entry) {
  const TIsoName wanted = compared(entry.name, entry.mask);
  entry.matches.clear();
  bool currentMatches = false;
  for (uint32_t h = 0; h < kTableSize; ++h) {
    AdrTableEntryPrivate e;
    if (!getTableEntry(static_cast<uint16_t>(h), e) || !e.isValid()) continue;
    if (compared(e.getName(), entry.mask) != wanted) continue;
    entry.matches.push_back(e.getName());
    currentMatches = currentMatches || h == entry.handle;
  }
  if (currentMatches) return false;
  const uint16_t handle = entry.matches.empty() ? IsoHandle::kNone : findIndexByName(entry.matches.front());
  const bool changed = handle != entry.handle;
  entry.handle = handle;
  return changed;
}

int32_t IsobusMuxClientCf::addPartner(uint32_t n, const TIsoName& name, const TIsoName& mask) {
  bool changed;
  int32_t matches;
  {
    std::lock_guard<threadfunc::mutex> guard(m_partnerLock);
    if (m_partners.size() <= n) m_partners.resize(n + 1);
    TPartner& p = m_partners[n];
    p.name = name;
    p.mask = mask;
    changed = resolvePartner(p);
    matches = static_cast<int32_t>(p.matches.size());
  }
  if (changed) notify(NotifyPartnerChanged);
  return matches;
}

void IsobusMuxClientCf::getPartner(uint32_t n, TIsoName& name, TIsoName& mask) {
  std::lock_guard<threadfunc::mutex> guard(m_partnerLock);
  if (n >= m_partners.size()) return;
  name = m_partners[n].name;
  mask = m_partners[n].mask;
}

int32_t IsobusMuxClientCf::getPartnerMatches(uint32_t n, std::vector<TIsoName>* matches) {
  std::lock_guard<threadfunc::mutex> guard(m_partnerLock);
  if (n >= m_partners.size()) return 0;
  if (matches != nullptr) *matches = m_partners[n].matches;
  return static_cast<int32_t>(m_partners[n].matches.size());
}

uint16_t IsobusMuxClientCf::getPartnerAddress(uint32_t n) {
  std::lock_guard<threadfunc::mutex> guard(m_partnerLock);
  return n < m_partners.size() ? m_partners[n].handle : IsoHandle::kNone;
}

Isobus::AdrTableEntry IsobusMuxClientCf::getPartnerEntry(uint32_t n) {
  AdrTableEntryPrivate entry;
  getTableEntry(getPartnerAddress(n), entry);
  return entry;
}

bool IsobusMuxClientCf::isPartnerHandle(uint16_t handle) {
  std::lock_guard<threadfunc::mutex> guard(m_partnerLock);
  for (const TPartner& p : m_partners)
    if (p.handle == handle && handle != IsoHandle::kNone) return true;
  return false;
}

bool IsobusMuxClientCf::sendToPartner(uint32_t n, uint8_t priority, uint32_t pgn, uint32_t length,
                                      const uint8_t* data, bool nonBlocking) {
  const uint16_t handle = getPartnerAddress(n);
  if (handle == IsoHandle::kNone) return false;
  return send(priority, handle, pgn, length, data, MuxStatusPlain, nonBlocking);
}

bool IsobusMuxClientCf::sendRequestToPartner(uint32_t n, uint8_t priority, uint32_t pgn, uint32_t length,
                                             const uint8_t* data) {
  std::lock_guard<threadfunc::mutex> guard(m_requestLock);
  const uint16_t handle = getPartnerAddress(n);
  if (!m_pendingRequest.data.empty() || handle == IsoHandle::kNone) return false;
  if (!send(priority, handle, pgn, length, data, MuxStatusConfirmWanted, true)) return false;
  std::vector<uint8_t> bytes;
  if (data != nullptr) bytes.assign(data, data + length);
  m_pendingRequest = TIsoPg(pgn, bytes, getCfHandle(), handle, 0);
  return true;
}

bool IsobusMuxClientCf::hasPendingRequest() {
  std::lock_guard<threadfunc::mutex> guard(m_requestLock);
  return !m_pendingRequest.data.empty();
}

bool IsobusMuxClientCf::receiveMessage(TIsoPg& out, bool nonBlocking) {
  if (nonBlocking) return m_receiveQueue.tryPop(&out);
  out = m_receiveQueue.pop();
  return true;
}

void IsobusMuxClientCf::forwardMsgToAppl(TMuxPacket* packet) {
  uint16_t source = 0, destination = 0;
  uint32_t pgn = 0, length = 0;
  const uint8_t* data = nullptr;
  uint8_t flag = 0;
  if (!muxDecodeRxMessage(packet, &source, &destination, &pgn, &length, &data, &flag)) {
    delete packet;
    return;
  }
  std::vector<uint8_t> bytes;
  if (data != nullptr) bytes.assign(data, data + length);
  delete packet;

  uint8_t code = 0;
  bool report = false;
  switch (flag) {
    case MuxStatusPlain:
      if (m_receiveQueue.tryPush(TIsoPg(pgn, bytes, source, destination, 0))) {
        code = NotifyMessageStored;
      } else {
        ++m_dropped;  // nothing takes them out: the newest is dropped, the reader goes on
      }
      break;
    case MuxStatusSent:
      code = NotifyUnexpectedFlag;
      report = true;
      break;
    case MuxStatusTimedOut:
    case MuxStatusAborted:
      code = NotifyRequestFailed;
      report = true;
      break;
    default: code = NotifyUnexpectedFlag; break;
  }
  if (report) {
    std::lock_guard<threadfunc::mutex> guard(m_requestLock);
    const TIsoPg& r = m_pendingRequest;
    if (!r.data.empty() && r.pgn == pgn && r.data == bytes && r.source == source && r.destination == destination) {
      m_pendingRequest = TIsoPg();
      if (code != NotifyRequestFailed) code = NotifyRequestConfirmed;
    }
  }
  if (report && code == NotifyUnexpectedFlag) code = 0;  // a report of nothing we asked for
  if (code != 0) notify(code);
}

void IsobusMuxClientCf::onAddressTableChanged() {
  bool changed = false;
  {
    std::lock_guard<threadfunc::mutex> guard(m_partnerLock);
    for (TPartner& p : m_partners) changed = resolvePartner(p) || changed;
  }
  if (changed) notify(NotifyPartnerChanged);
}

bool IsobusMuxClientCf::handleMessage(const TMuxPacket* packet) {
  if (!partnerFilterActive) return false;
  uint16_t source = 0;
  uint8_t flag = 0;
  if (!muxDecodeRxMessage(packet, &source, nullptr, nullptr, nullptr, nullptr, &flag)) return false;
  return flag == MuxStatusPlain && !isPartnerHandle(source);
}

void IsobusMuxClientCf::notify(uint8_t) {}

// ---------------------------------------------------------------- the event form

IsobusMuxClientCf_VLevents::IsobusMuxClientCf_VLevents(int port, const std::string& host, uint32_t event,
                                                       int32_t priority)
    : IsobusMuxClientCf(port, host, 100), m_notifications(kNotificationQueueSize), m_event(event),
      m_priority(priority) {}

IsobusMuxClientCf_VLevents::~IsobusMuxClientCf_VLevents() {
  // No notification may reach this part once its destruction has begun.
  closeSocket(false);
}

void IsobusMuxClientCf_VLevents::notify(uint8_t code) {
  // Nothing takes the codes out: a full queue drops the oldest, so the latest are kept.
  if (!m_notifications.tryPush(code)) {
    m_notifications.tryPop(nullptr);
    m_notifications.tryPush(code);
  }
  if (m_event != 0) eventPost(m_priority, m_event, getCfHandle());
}

uint8_t IsobusMuxClientCf_VLevents::popNotification() {
  uint8_t code = 0;
  return m_notifications.tryPop(&code) ? code : 0;
}

// ---------------------------------------------------------------- the remote control function

IsobusMuxClientRemoteCf::IsobusMuxClientRemoteCf(const TIsoName& name, uint8_t preferredAddress, int port,
                                                 const std::string& host)
    : IsobusMuxClient(port, host.c_str()), m_name(name), m_preferredAddress(preferredAddress) {}

IsobusMuxClientRemoteCf::~IsobusMuxClientRemoteCf() { closeSocket(false); }

bool IsobusMuxClientRemoteCf::registerRemoteCf() { return registerCfSend(m_name, m_preferredAddress, true); }

}  // namespace DorezuDezez
