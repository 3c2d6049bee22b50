// The VT's sessions, pool transfer and End of Object Pool, queries, VT Status and the answer path through the faults.
#include "sim/vt/server/vtServer.h"

#include <algorithm>

#include "sim/vt/server/vtCommands.h"
#include "sim/vt/server/vtMessages.h"

namespace SimVt {

namespace {

constexpr int64_t kStatusPeriodMs = 1000;
constexpr int64_t kMaintenanceTimeoutMs = 3000;
constexpr uint8_t kPriorityResponse = 5;
constexpr uint8_t kPriorityStatus = 6;


}  // namespace

TVtServer::TVtServer(const TVtProfile& profile, const std::string& versionFolder, TVtOutput& output, TVtLog& log)
    : profile_(profile), store_(versionFolder), output_(output), log_(log) {}

TCheckOptions TVtServer::checkOptions() const {
  TCheckOptions o;
  o.vtVersion = profile_.version;
  o.strictChildren = profile_.strictChildren;
  return o;
}

TWsSession& TVtServer::sessionOf(const TWsIdentity& from) {
  TWsSession& s = sessions_[from.handle];
  s.ws.handle = from.handle;
  s.ws.address = from.address;
  if (from.name != 0) s.ws.name = from.name;
  return s;
}

const TWsSession* TVtServer::activeSession() const {
  const auto it = sessions_.find(active_);
  return it == sessions_.end() ? nullptr : &it->second;
}

TWsSession* TVtServer::activeSession() {
  const auto it = sessions_.find(active_);
  return it == sessions_.end() ? nullptr : &it->second;
}

uint16_t TVtServer::shownMask() const {
  const TWsSession* s = activeSession();
  if (s == nullptr || !s->hasPool) return 0xFFFF;
  const TPoolObject* ws = s->shadow.workingSet();
  return ws ? static_cast<uint16_t>(ws->get("active mask", 0xFFFF)) : 0xFFFF;
}

uint16_t TVtServer::shownSoftKeyMask() const {
  const TWsSession* s = activeSession();
  const uint16_t mask = shownMask();
  if (s == nullptr || mask == 0xFFFF) return 0xFFFF;
  const TPoolObject* m = s->shadow.find(mask);
  return m ? static_cast<uint16_t>(m->get("soft key mask", 0xFFFF)) : 0xFFFF;
}

void TVtServer::chooseActive() {
  if (sessions_.count(active_) != 0 && sessions_[active_].maintained) return;
  active_ = 0xFFFF;
  for (const auto& entry : sessions_)
    if (entry.second.maintained) {
      active_ = entry.first;
      return;
    }
}

void TVtServer::dropPool(TWsSession& s, int64_t nowMs, const char* why) {
  if (s.hasPool || !s.transfers.empty())
    log_.note(nowMs, "working set " + std::to_string(s.ws.address) + ": pool dropped (" + why + ")");
  s.transfers.clear();
  s.pendingBytes = 0;
  s.outOfMemory = false;
  s.eoopPending = false;
  s.accepted.clear();
  s.shadow.clear();
  s.hasPool = false;
  s.selectedInput = 0xFFFF;
  s.inputOpen = false;
  s.maskLocked = false;
  s.colourMap = 0xFFFF;
  s.pressed = 0xFFFF;
}

void TVtServer::emit(uint16_t destination, uint32_t pgn, uint8_t priority, std::vector<uint8_t> data, int64_t dueMs) {
  TPending p{dueMs, destination, pgn, priority, std::move(data)};
  auto it = pending_.begin();
  while (it != pending_.end() && it->dueMs <= p.dueMs) ++it;
  pending_.insert(it, std::move(p));
}

void TVtServer::respond(const TWsSession& s, std::vector<uint8_t> data, int64_t nowMs) {
  const uint8_t code = data[0];
  if (faults_.noResponse) return;
  if (faults_.noCommandResponse && (isPacedCommand(code) || (code >= 181 && code <= 190))) return;
  // Dropped by the answer's function code, or by the code of the message answered (Get Versions
  // is answered with 224).
  auto drop = faults_.drop.find(code);
  if (drop == faults_.drop.end() && code == Fc::GetVersionsResponse) drop = faults_.drop.find(Fc::GetVersions);
  if (drop != faults_.drop.end()) {
    log_.note(nowMs, "fault: answer to fc=" + std::to_string(code) + " dropped");
    if (--drop->second == 0) faults_.drop.erase(drop);
    return;
  }
  if (faults_.wrongCode && isPacedCommand(code)) data[0] = code == Fc::HideShow ? Fc::EnableDisable : Fc::HideShow;
  emit(s.ws.handle, kPgnVtToEcu, kPriorityResponse, std::move(data), nowMs + faults_.delayMs);
}

void TVtServer::nack(const TWsSession& s, uint8_t code, int64_t nowMs) {
  std::vector<uint8_t> m = {1, code, 0xFF, 0xFF, s.ws.address, 0x00, 0xE7, 0x00};
  emit(kToGlobal, kPgnAcknowledgement, 6, std::move(m), nowMs);
}

void TVtServer::onMessage(const TWsIdentity& from, const uint8_t* data, size_t length, int64_t nowMs) {
  log_.received(nowMs, from.address, data, length);
  if (length == 0) return;
  TWsSession& s = sessionOf(from);
  const uint8_t code = data[0];
  const TMessageSpec* spec = messageSpec(code);
  if (spec == nullptr) {
    if (code < 0x20 || code > 0x27) nack(s, code, nowMs);  // auxiliary assignment traffic is not ours
    return;
  }
  if (length < spec->minLength) {
    log_.note(nowMs, std::string(spec->name) + " too short, ignored");
    return;
  }
  if (code <= Fc::VtChangeStringValue) return;  // the working set's replies to operator input
  if (spec->minVersion > profile_.version) {
    nack(s, code, nowMs);
    return;
  }
  switch (code) {
    case Fc::WorkingSetMaintenance: onMaintenance(s, data, length, nowMs); break;
    case Fc::ObjectPoolTransfer: onPoolTransfer(s, data, length, nowMs); break;
    case Fc::EndOfObjectPool: onEndOfPool(s, nowMs); break;
    case Fc::GetMemory:
    case Fc::GetNumberOfSoftKeys:
    case Fc::GetTextFontData:
    case Fc::GetHardware:
    case Fc::GetSupportedWidechar:
    case Fc::GetWindowMaskData:
    case Fc::GetSupportedObjects:
      onQuery(s, data, length, nowMs);
      break;
    case Fc::StoreVersion:
    case Fc::LoadVersion:
    case Fc::DeleteVersion:
    case Fc::GetVersions:
      onVersionCommand(s, data, length, nowMs);
      break;
    default: onCommand(s, data, length, nowMs); break;
  }
}

void TVtServer::onMaintenance(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs) {
  const bool initiating = length > 1 && (data[1] & 0x01) != 0 && data[1] != 0xFF;
  if (initiating && (s.hasPool || !s.transfers.empty())) dropPool(s, nowMs, "the working set starts anew");
  if (!s.maintained) log_.note(nowMs, "working set " + std::to_string(s.ws.address) + " announced");
  s.maintained = true;
  s.lastMaintenanceMs = nowMs;
  if (length > 2) s.wsVersion = data[2];
  chooseActive();
}

size_t TVtServer::memoryFree(const TWsSession& s) const {
  size_t used = 0;
  for (const auto& entry : sessions_)
    if (&entry.second != &s) used += entry.second.memoryUsed();
  used += s.memoryUsed();
  return used >= profile_.memory ? 0 : profile_.memory - used;
}

void TVtServer::onPoolTransfer(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs) {
  // At most the VT's memory is kept: a transfer that does not fit is dropped and the End of
  // Object Pool answer says so.
  if (s.outOfMemory || length - 1 > memoryFree(s)) {
    if (!s.outOfMemory) log_.note(nowMs, "pool transfer of " + std::to_string(length - 1) + " bytes: out of memory");
    s.outOfMemory = true;
    return;
  }
  s.transfers.emplace_back(data + 1, data + length);
  s.pendingBytes += length - 1;
}

void TVtServer::onEndOfPool(TWsSession& s, int64_t nowMs) {
  if (s.eoopPending) return;  // still parsing the previous one
  s.eoopPending = true;
  s.eoopDueMs = nowMs + faults_.busyMs;
  if (faults_.busyMs == 0) finishEndOfPool(s, nowMs);
}

void TVtServer::finishEndOfPool(TWsSession& s, int64_t nowMs) {
  s.eoopPending = false;
  TPoolVerdict verdict;
  TObjectPool merged = s.accepted;
  std::vector<TPoolObject> added;
  if (s.outOfMemory) {
    verdict.errorCodes = PoolError::kOutOfMemory;
    verdict.reason = "out of memory during the transfer";
  } else if (s.transfers.empty() && !s.hasPool) {
    verdict.errorCodes = PoolError::kErrorsInPool;
    verdict.poolErrorCodes = PoolFault::kOther;
    verdict.reason = "no object pool";
  } else {
    for (const std::vector<uint8_t>& t : s.transfers) {
      std::vector<TPoolObject> objects;
      verdict = parseRecords(t.data(), t.size(), checkOptions(), objects);
      if (!verdict.ok()) break;
      for (TPoolObject& o : objects) {
        merged.put(o);
        added.push_back(std::move(o));
      }
    }
    if (verdict.ok()) verdict = checkPool(merged, checkOptions());
  }
  if (verdict.ok() && faults_.eoop.active) {
    verdict.errorCodes = faults_.eoop.errorCodes;
    verdict.faultyId = faults_.eoop.faultyId;
    verdict.parentId = faults_.eoop.parentId;
    verdict.poolErrorCodes = faults_.eoop.poolErrorCodes;
    verdict.reason = "fault: End of Object Pool refused on command";
  }
  const size_t bytes = s.pendingBytes;
  s.transfers.clear();
  s.pendingBytes = 0;
  s.outOfMemory = false;
  log_.note(nowMs, "End of Object Pool (" + std::to_string(bytes) + " bytes, " + std::to_string(merged.size()) +
                       " objects): " + verdictText(verdict));
  if (verdict.ok()) {
    const bool fresh = !s.hasPool;
    s.accepted = std::move(merged);
    if (fresh) {
      s.shadow = s.accepted;
    } else {
      for (TPoolObject& o : added) s.shadow.put(std::move(o));
    }
    s.hasPool = true;
    if (fresh) poolShown(s);
  }
  std::vector<uint8_t> m = filledMessage(Fc::EndOfObjectPool);
  m[1] = verdict.errorCodes;
  m[2] = static_cast<uint8_t>(verdict.parentId);
  m[3] = static_cast<uint8_t>(verdict.parentId >> 8);
  m[4] = static_cast<uint8_t>(verdict.faultyId);
  m[5] = static_cast<uint8_t>(verdict.faultyId >> 8);
  m[6] = verdict.poolErrorCodes;
  respond(s, std::move(m), nowMs);
}

void TVtServer::onQuery(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs) {
  std::vector<uint8_t> m = filledMessage(data[0]);
  switch (data[0]) {
    case Fc::GetMemory: {
      const uint32_t required = static_cast<uint32_t>(data[2]) | static_cast<uint32_t>(data[3]) << 8 |
                                static_cast<uint32_t>(data[4]) << 16 | static_cast<uint32_t>(data[5]) << 24;
      // The pool this working set holds is replaced by a new upload, so it does not count.
      const size_t free = memoryFree(s) + s.accepted.byteSize();
      const bool enough = !faults_.refuseMemory && required <= free;
      m[1] = profile_.version;
      m[2] = enough ? 0 : 1;
      if (!enough) log_.note(nowMs, "Get Memory for " + std::to_string(required) + " bytes: not enough memory");
      break;
    }
    case Fc::GetNumberOfSoftKeys:
      m[1] = profile_.navigationSoftKeys;
      m[4] = profile_.softKeyWidth;
      m[5] = profile_.softKeyHeight;
      m[6] = profile_.virtualSoftKeys;
      m[7] = profile_.physicalSoftKeys;
      break;
    case Fc::GetTextFontData:
      m[5] = profile_.smallFonts;
      m[6] = profile_.largeFonts;
      m[7] = profile_.fontStyles;
      break;
    case Fc::GetHardware:
      m[1] = profile_.bootTime;
      m[2] = profile_.graphicType;
      m[3] = profile_.hardware;
      m[4] = static_cast<uint8_t>(profile_.maskWidth);
      m[5] = static_cast<uint8_t>(profile_.maskWidth >> 8);
      m[6] = static_cast<uint8_t>(profile_.maskHeight);
      m[7] = static_cast<uint8_t>(profile_.maskHeight >> 8);
      break;
    case Fc::GetWindowMaskData:
      m[1] = profile_.maskBackground;
      m[2] = profile_.keyBackground;
      break;
    case Fc::GetSupportedObjects: {
      m.assign({Fc::GetSupportedObjects, 0});
      for (int type = 0; type < ObjType::kCount; ++type)
        if (typeInVersion(static_cast<uint8_t>(type), profile_.version)) m.push_back(static_cast<uint8_t>(type));
      m[1] = static_cast<uint8_t>(m.size() - 2);
      while (m.size() < 8) m.push_back(0xFF);
      break;
    }
    default:
      nack(s, data[0], nowMs);
      return;
  }
  (void)length;
  respond(s, std::move(m), nowMs);
}

void TVtServer::onVersionCommand(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs) {
  (void)length;
  if (data[0] == Fc::GetVersions) {
    const std::vector<TVersionLabel> labels = store_.labels(s.ws.name);
    const size_t count = std::min<size_t>(labels.size(), 255);
    std::vector<uint8_t> m = {Fc::GetVersionsResponse, static_cast<uint8_t>(count)};
    for (size_t i = 0; i < count; ++i) m.insert(m.end(), labels[i].begin(), labels[i].end());
    while (m.size() < 8) m.push_back(0xFF);
    respond(s, std::move(m), nowMs);
    return;
  }
  const TVersionLabel label(reinterpret_cast<const char*>(data + 1), 7);
  bool printable = true;
  for (char c : label) printable = printable && static_cast<uint8_t>(c) >= 0x20 && c != 0x7F;
  uint8_t error = 0;
  std::string why;
  switch (data[0]) {
    case Fc::StoreVersion:
      if (!printable) error = 0x02;
      else if (!s.hasPool) error = 0x08, why = "no pool to store";
      else if (!store_.store(s.ws.name, label, s.accepted.pack(), why)) error = 0x04;
      break;
    case Fc::LoadVersion:
      if (faults_.loadVersionError >= 0) {
        error = static_cast<uint8_t>(faults_.loadVersionError);
        why = "fault: Load Version refused on command";
      } else if (!printable || !store_.exists(s.ws.name, label)) {
        error = 0x02;
        why = "no such version";
      } else {
        std::vector<uint8_t> records;
        TObjectPool pool;
        if (!store_.load(s.ws.name, label, records, why)) {
          error = 0x01;
        } else {
          const TPoolVerdict v = loadPool(records.data(), records.size(), checkOptions(), pool);
          if (!v.ok()) {
            error = 0x01;
            why = "stored version does not check: " + verdictText(v);
          } else if (pool.byteSize() > memoryFree(s) + s.accepted.byteSize()) {
            error = 0x04;
            why = "not enough memory";
          } else {
            dropPool(s, nowMs, "a stored version replaces it");
            s.accepted = pool;
            s.shadow = std::move(pool);
            s.hasPool = true;
            poolShown(s);
          }
        }
      }
      break;
    case Fc::DeleteVersion:
      if (!printable || !store_.remove(s.ws.name, label)) error = 0x02, why = "no such version";
      break;
  }
  log_.note(nowMs, std::string(messageSpec(data[0])->name) + " '" + (printable ? label : std::string("?")) + "': " +
                       (error == 0 ? std::string("done") : "error " + std::to_string(error) + " " + why));
  std::vector<uint8_t> m = filledMessage(data[0]);
  m[5] = error;
  respond(s, std::move(m), nowMs);
}

void TVtServer::onCommand(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs) {
  if (data[0] == Fc::DeleteObjectPool) {
    dropPool(s, nowMs, "Delete Object Pool");
    std::vector<uint8_t> m = filledMessage(Fc::DeleteObjectPool);
    m[1] = 0;
    respond(s, std::move(m), nowMs);
    return;
  }
  // Without a pool the shadow is empty and every command names an object that does not exist.
  TEventList events;
  std::vector<uint8_t> m = executeCommand(s, data, length, profile_.version, events);
  if (!m.empty()) respond(s, std::move(m), nowMs);
  runEventMacros(s, events, profile_.version);
}

void TVtServer::poolShown(TWsSession& s) {
  const TPoolObject* ws = s.shadow.workingSet();
  if (ws == nullptr) return;
  TEventList events;
  events.emplace_back(ws->id(), Event::OnActivate);
  maskChangeEvents(s, 0xFFFF, static_cast<uint16_t>(ws->get("active mask", 0xFFFF)), events);
  runEventMacros(s, events, profile_.version);
}

void TVtServer::onLanguageRequest(const TWsIdentity& from, int64_t nowMs) {
  (void)from;
  setLanguage(profile_.language, nowMs);
}

void TVtServer::setLanguage(const TVtLanguage& l, int64_t nowMs) {
  profile_.language = l;
  std::vector<uint8_t> m = {static_cast<uint8_t>(l.code[0]),
                            static_cast<uint8_t>(l.code[1]),
                            static_cast<uint8_t>((l.decimalSymbol & 3) << 6 | (l.timeFormat & 3) << 4 | 0x0F),
                            l.dateFormat,
                            static_cast<uint8_t>((l.distance & 3) << 6 | (l.area & 3) << 4 | (l.volume & 3) << 2 |
                                                 (l.mass & 3)),
                            static_cast<uint8_t>((l.temperature & 3) << 6 | (l.pressure & 3) << 4 |
                                                 (l.force & 3) << 2 | (l.unitSystem & 3)),
                            0xFF,
                            0xFF};
  emit(kToGlobal, kPgnLanguage, kPriorityStatus, std::move(m), nowMs);
}

void TVtServer::restart(int64_t nowMs, uint32_t silentMs) {
  log_.note(nowMs, "restart: volatile state lost, stored versions kept");
  sessions_.clear();
  active_ = 0xFFFF;
  pending_.clear();
  silentUntilMs_ = nowMs + silentMs;
  nextStatusMs_ = silentUntilMs_;
}

void TVtServer::sendStatus(int64_t nowMs) {
  const TWsSession* s = activeSession();
  const uint16_t mask = shownMask();
  const uint16_t keys = shownSoftKeyMask();
  uint8_t busy = 0;
  for (const auto& entry : sessions_)
    if (entry.second.parsing()) busy |= 0x10;
  std::vector<uint8_t> m = {Fc::VtStatus,
                            s ? s->ws.address : static_cast<uint8_t>(0xFF),
                            static_cast<uint8_t>(mask),
                            static_cast<uint8_t>(mask >> 8),
                            static_cast<uint8_t>(keys),
                            static_cast<uint8_t>(keys >> 8),
                            busy,
                            0xFF};
  output_.send(kToGlobal, kPgnVtToEcu, kPriorityStatus, m);
  (void)nowMs;
}

void TVtServer::tick(int64_t nowMs) {
  if (nowMs >= nextStatusMs_) {
    if (!faults_.silent && nowMs >= silentUntilMs_) sendStatus(nowMs);
    // On the grid of whole periods, so that a late tick does not shift every later status.
    nextStatusMs_ += kStatusPeriodMs * ((nowMs - nextStatusMs_) / kStatusPeriodMs + 1);
  }
  for (auto& entry : sessions_) {
    TWsSession& s = entry.second;
    if (s.eoopPending && nowMs >= s.eoopDueMs) finishEndOfPool(s, nowMs);
    if (s.maintained && nowMs - s.lastMaintenanceMs > kMaintenanceTimeoutMs) {
      log_.note(nowMs, "working set " + std::to_string(s.ws.address) + ": no maintenance for 3 s");
      dropPool(s, nowMs, "working set lost");
      s.maintained = false;
      if (active_ == entry.first) active_ = 0xFFFF;
    }
  }
  chooseActive();
  while (!pending_.empty() && pending_.front().dueMs <= nowMs) {
    TPending p = std::move(pending_.front());
    pending_.pop_front();
    const auto it = sessions_.find(p.destination);
    const uint8_t address = it == sessions_.end() ? 0xFF : it->second.ws.address;
    log_.sent(nowMs, address, p.pgn, p.data.data(), p.data.size());
    output_.send(p.destination, p.pgn, p.priority, p.data);
  }
}

int64_t TVtServer::msUntilDue(int64_t nowMs) const {
  int64_t due = std::max(nextStatusMs_, silentUntilMs_);
  if (!pending_.empty()) due = std::min(due, pending_.front().dueMs);
  for (const auto& entry : sessions_) {
    if (entry.second.eoopPending) due = std::min(due, entry.second.eoopDueMs);
    if (entry.second.maintained) due = std::min(due, entry.second.lastMaintenanceMs + kMaintenanceTimeoutMs + 1);
  }
  return due <= nowMs ? 0 : due - nowMs;
}

}  // namespace SimVt
