// The multiplexer client's mirror of the daemon's address table (1004) and the working sets announced on the bus.
#include <cstdio>
#include <mutex>

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/util/timeHelpers.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

namespace DorezuDezez {

namespace {

constexpr uint32_t kPgnWsMaster = 0xFE0D;
constexpr uint32_t kPgnWsMember = 0xFE0C;
constexpr uint16_t kNoWs = 0xFFFF;

// One (u16 length, text) field of a 1004 at pos; absent when its length runs past the payload.
void readText(const libbase::TData& p, uint32_t& pos, const char*& text, uint32_t& length) {
  length = p.getU16LE(static_cast<int32_t>(pos));
  pos += 2;
  text = nullptr;
  if (pos > p.size() || length > p.size() - pos) {
    length = 0;
    pos = p.size();
    return;
  }
  text = length == 0 ? nullptr : reinterpret_cast<const char*>(p.data(pos));
  pos += length;
}

}  // namespace

// ---------------------------------------------------------------- address-table update

void IsobusMuxClient::handleAdrTableInformation(const TMuxPacket& packet) {
  const libbase::TData& p = packet.payload();
  if (p.size() < 11) return;
  const uint16_t index = p.getU16LE(0);
  if (index >= kTableSize) return;
  const uint8_t address = p.getU8LE(2);
  const TIsoName name(p.getU32LE(7), p.getU32LE(3));
  const uint8_t state = p.getU8LE(11);
  const char* texts[3];
  uint32_t lengths[3];
  uint32_t pos = 12;
  for (int i = 0; i < 3; ++i) readText(p, pos, texts[i], lengths[i]);

  bool addressChanged = false;
  bool changed = false;
  AdrTableEntryPrivate copy;
  {
    std::lock_guard<threadfunc::mutex> lock(tableMutex_);
    AdrTableEntryPrivate& e = table_[index];
    const bool nameChanged = e.getName() != name;
    addressChanged = nameChanged || e.getAddress() != address;
    if (nameChanged) {
      e.wsCommitted = kNoWs;
      e.wsCollecting = kNoWs;
      e.setName(name.getWord(1), name.getWord(0));
    }
    if (addressChanged) {
      e.setAddress(address);
      if (highestIndex_ < index) highestIndex_ = index;
    }
    bool stateChanged = false;
    if (e.getState() != state) {
      e.setState(state);
      stateChanged = true;
    }
    const bool t1 = e.setEcuIdentification(texts[0], lengths[0]);
    const bool t2 = e.setSoftwareIdentification(texts[1], lengths[1], false);
    const bool t3 = e.setProductIdentification(texts[2], lengths[2]);
    changed = addressChanged || stateChanged || t1 || t2 || t3;
    copy = e;
  }
  if (addressChanged) resolvePendingWsMembers();
  if (!changed) return;
  onAddressTableChanged();
  std::vector<TTableListener> listeners;
  {
    std::lock_guard<threadfunc::mutex> lock(tableMutex_);
    listeners = listeners_;
  }
  for (const TTableListener& l : listeners) {
    if (l.plain != nullptr)
      l.plain(this, l.argument);
    else if (l.entry != nullptr)
      l.entry(this, copy, l.argument);
  }
}

void IsobusMuxClient::forgetAddressTable() {
  std::vector<AdrTableEntryPrivate> gone;
  {
    std::lock_guard<threadfunc::mutex> lock(tableMutex_);
    for (uint32_t i = 0; i < kTableSize; ++i) {
      AdrTableEntryPrivate& e = table_[i];
      if (e.getState() == Isobus::AdrTableEntry::StateFree && e.getAddress() == 254 && e.getName() == TIsoName())
        continue;
      e = AdrTableEntryPrivate();
      e.setHandle(static_cast<uint16_t>(i));
      gone.push_back(e);
    }
    highestIndex_ = 0;
  }
  {
    std::lock_guard<threadfunc::mutex> lock(wsMutex_);
    wsRecords_.clear();
    pendingCommitted_.clear();
    pendingCollecting_.clear();
  }
  if (gone.empty()) return;
  onAddressTableChanged();
  std::vector<TTableListener> listeners;
  {
    std::lock_guard<threadfunc::mutex> lock(tableMutex_);
    listeners = listeners_;
  }
  for (const TTableListener& l : listeners) {
    if (l.plain != nullptr) {
      l.plain(this, l.argument);
    } else if (l.entry != nullptr) {
      for (const AdrTableEntryPrivate& e : gone) l.entry(this, e, l.argument);
    }
  }
}

void IsobusMuxClient::addTableListener(const TTableListener& listener) {
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  listeners_.push_back(listener);
}

// ---------------------------------------------------------------- look-ups

uint8_t IsobusMuxClient::getAddress(uint16_t index) const {
  if (index >= kTableSize) return 254;
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  return static_cast<uint8_t>(table_[index].getAddress());
}

TIsoName IsobusMuxClient::getName(uint16_t index) const {
  if (index >= kTableSize) return TIsoName();
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  return table_[index].getName();
}

bool IsobusMuxClient::getTableEntry(uint16_t index, AdrTableEntryPrivate& out) const {
  if (index >= kTableSize) return false;
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  out = table_[index];
  return true;
}

bool IsobusMuxClient::getAddressAndName(uint16_t index, uint8_t& address, TIsoName& name) const {
  if (index >= kTableSize) return false;
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  address = static_cast<uint8_t>(table_[index].getAddress());
  name = table_[index].getName();
  return table_[index].getState() == 3;
}

bool IsobusMuxClient::isClaimed(uint16_t index) const {
  if (index >= kTableSize) return false;
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  return table_[index].getState() == 3;
}

uint16_t IsobusMuxClient::findIndexByNameLocked(const TIsoName& name, const TIsoName* mask) const {
  const TIsoName wanted = mask ? name.masked(*mask) : name;
  for (uint32_t i = 0; i <= highestIndex_ && i < kTableSize; ++i) {
    const AdrTableEntryPrivate& e = table_[i];
    if (e.getAddress() == 254) continue;
    const TIsoName have = mask ? e.getName().masked(*mask) : e.getName();
    if (have == wanted) return static_cast<uint16_t>(i);
  }
  return IsoHandle::kNone;
}

uint16_t IsobusMuxClient::findIndexByName(const TIsoName& name) const {
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  return findIndexByNameLocked(name, nullptr);
}

uint16_t IsobusMuxClient::findIndexByNameMasked(const TIsoName& name, const TIsoName& mask) const {
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  return findIndexByNameLocked(name, &mask);
}

uint16_t IsobusMuxClient::findIndexByAddress(uint8_t address) const {
  if (address >= 254) return IsoHandle::kNone;
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  for (uint32_t i = 0; i <= highestIndex_ && i < kTableSize; ++i)
    if (table_[i].getAddress() == address) return static_cast<uint16_t>(i);
  return IsoHandle::kNone;
}

void IsobusMuxClient::printAddressTable() const {
  std::printf("%6.3f Address table:\n", timeToHhmmss(timeGetTimeOfDay()));
  std::printf("ECU  adr   NAME               WS\n");
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  for (uint32_t i = 0; i < kTableSize; ++i) {
    const AdrTableEntryPrivate& e = table_[i];
    if (e.getState() != 3) continue;
    const TIsoName n = e.getName();
    const char* ecu = e.getEcuIdentification().data;
    const char* sw = e.getSoftwareIdentification(false).data;
    std::printf("%3i: 0x%02X, 0x%08lX %08lX, %2i, '%s', '%s'\n", static_cast<int>(i),
                static_cast<unsigned>(e.getAddress()), static_cast<unsigned long>(n.getWord(1)),
                static_cast<unsigned long>(n.getWord(0)), static_cast<int>(e.wsCommitted), ecu ? ecu : "",
                sw ? sw : "");
  }
}

// ---------------------------------------------------------------- working sets

uint32_t IsobusMuxClient::getWsCount() const {
  std::lock_guard<threadfunc::mutex> lock(wsMutex_);
  return static_cast<uint32_t>(wsRecords_.size());
}

uint16_t IsobusMuxClient::getWsIndex(uint16_t index) const {
  if (index >= kTableSize) return kNoWs;
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  return table_[index].wsCommitted;
}

uint16_t IsobusMuxClient::getWsMasterIndex(uint32_t ws) const {
  std::lock_guard<threadfunc::mutex> lock(wsMutex_);
  return ws < wsRecords_.size() ? wsRecords_[ws].master : IsoHandle::kNone;
}

bool IsobusMuxClient::isWsMaster(uint32_t ws, uint16_t index) const {
  return index != IsoHandle::kNone && getWsMasterIndex(ws) == index;
}

TIsoName IsobusMuxClient::getWsMasterName(uint32_t ws) const { return getName(getWsMasterIndex(ws)); }

uint32_t IsobusMuxClient::getWsMemberCount(uint32_t ws) const {
  std::lock_guard<threadfunc::mutex> lock(wsMutex_);
  return ws < wsRecords_.size() ? wsRecords_[ws].expected : 0;
}

void IsobusMuxClient::handleWsMessage(uint16_t source, uint32_t pgn, uint32_t length, const uint8_t* data) {
  if (source >= kTableSize || (pgn != kPgnWsMaster && pgn != kPgnWsMember)) return;
  // A message shorter than the fields read (the count byte, the member's 8-byte NAME) is ignored,
  // never read past its data.
  if (data == nullptr || length < (pgn == kPgnWsMaster ? 1u : 8u)) return;
  std::lock_guard<threadfunc::mutex> wsLock(wsMutex_);
  if (pgn == kPgnWsMaster) {
    uint16_t ws;
    {
      std::lock_guard<threadfunc::mutex> lock(tableMutex_);
      ws = table_[source].wsCommitted;
      if (ws == kNoWs) {
        wsRecords_.push_back(TWsRecord());
        ws = static_cast<uint16_t>(wsRecords_.size() - 1);
      }
      for (AdrTableEntryPrivate& e : table_)
        if (e.wsCollecting == ws) e.wsCollecting = kNoWs;
      table_[source].wsCommitted = ws;
      table_[source].wsCollecting = ws;
    }
    for (auto it = pendingCollecting_.begin(); it != pendingCollecting_.end();)
      it = it->ws == ws ? pendingCollecting_.erase(it) : it + 1;
    TWsRecord& r = wsRecords_[ws];
    r.master = source;
    r.expected = data[0];
    r.seen = 1;
    checkWsComplete(ws);
    return;
  }

  const TIsoName member = TIsoName::fromData(data);
  uint16_t ws;
  {
    std::lock_guard<threadfunc::mutex> lock(tableMutex_);
    ws = table_[source].wsCommitted;
    if (ws == kNoWs || ws >= wsRecords_.size()) return;
    const uint16_t idx = findIndexByNameLocked(member, nullptr);
    if (idx == IsoHandle::kNone) {
      TPendingWsMember pending;
      pending.name = member;
      pending.ws = ws;
      addPendingWsMember(pendingCommitted_, pending);
      addPendingWsMember(pendingCollecting_, pending);
    } else {
      table_[idx].wsCommitted = ws;
      table_[idx].wsCollecting = ws;
    }
  }
  wsRecords_[ws].seen += 1;
  checkWsComplete(ws);
}

// Caller holds the working-set mutex. Every announcement repeats its members: one that waits
// already is not added again, and a list of members that never appear cannot grow for good.
void IsobusMuxClient::addPendingWsMember(std::vector<TPendingWsMember>& list, const TPendingWsMember& member) {
  for (const TPendingWsMember& p : list)
    if (p == member) return;
  if (list.size() >= kPendingWsLimit) {
    list.erase(list.begin());
    if (++pendingDropped_ == 1)
      CDEBUG_LOGF(LEV_WARNING, "cDefault", "IsobusMuxClient: more than %u working-set members wait for their NAME, the oldest are dropped",
                  static_cast<unsigned>(kPendingWsLimit));
  }
  list.push_back(member);
}

size_t IsobusMuxClient::getPendingWsMemberCount() const {
  std::lock_guard<threadfunc::mutex> lock(wsMutex_);
  return pendingCommitted_.size();
}

// Caller holds the working-set mutex.
void IsobusMuxClient::checkWsComplete(uint16_t ws) {
  if (ws >= wsRecords_.size() || wsRecords_[ws].seen != wsRecords_[ws].expected) return;
  {
    std::lock_guard<threadfunc::mutex> lock(tableMutex_);
    for (AdrTableEntryPrivate& e : table_)
      if (e.wsCommitted == ws && e.wsCollecting != ws) e.wsCommitted = kNoWs;
  }
  for (auto it = pendingCommitted_.begin(); it != pendingCommitted_.end();) {
    bool collecting = false;
    for (const TPendingWsMember& c : pendingCollecting_)
      if (c == *it) collecting = true;
    it = (it->ws == ws && !collecting) ? pendingCommitted_.erase(it) : it + 1;
  }
}

void IsobusMuxClient::resolvePendingWsMembers() {
  std::lock_guard<threadfunc::mutex> wsLock(wsMutex_);
  std::lock_guard<threadfunc::mutex> lock(tableMutex_);
  for (auto it = pendingCommitted_.begin(); it != pendingCommitted_.end();) {
    const uint16_t idx = findIndexByNameLocked(it->name, nullptr);
    if (idx == IsoHandle::kNone) {
      ++it;
      continue;
    }
    table_[idx].wsCommitted = it->ws;
    it = pendingCommitted_.erase(it);
  }
  for (auto it = pendingCollecting_.begin(); it != pendingCollecting_.end();) {
    const uint16_t idx = findIndexByNameLocked(it->name, nullptr);
    if (idx == IsoHandle::kNone) {
      ++it;
      continue;
    }
    table_[idx].wsCollecting = it->ws;
    it = pendingCollecting_.erase(it);
  }
}

}  // namespace DorezuDezez
