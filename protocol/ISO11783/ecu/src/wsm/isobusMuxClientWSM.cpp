// Working-set master: the receive screen for VT messages, VT selection, announcement, maintenance, property requests and VT loss.
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

#include <mutex>

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/util/stringFormat.h"
#include "platform/linux/base/src/util/timeHelpers.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace DorezuDezez {

namespace {

constexpr uint32_t kPgnRequest = 0xEA00;
constexpr uint32_t kPgnVtToEcu = 0xE600;
constexpr uint32_t kPgnEcuToVt = 0xE700;
constexpr uint32_t kPgnLanguage = 0xFE0F;
constexpr uint32_t kPgnWsMaster = 0xFE0D;
constexpr uint32_t kPgnWsMember = 0xFE0C;
constexpr int kWake = 1;

}  // namespace

IsobusMuxClientWSM::IsobusMuxClientWSM(const std::string& name, uint16_t stdCapacity, uint16_t lowCapacity,
                                       uint8_t wsVtVersion, const TPrefVtList& preferred,
                                       const TWsMemberList& members, int port, const char* host)
    : IsobusMuxClient(port, host),
      auxModelQuerySlot([this](const TIsoName& n, unsigned short& model) {
        model = 0xFFFF;
        std::lock_guard<threadfunc::mutex> lock(auxDeviceMutex_);
        for (const TAuxDevice& d : auxDevices_)
          if (d.handle != IsoHandle::kNone && matchesAuxName(d.handle, n)) {
            model = d.model;
            return;
          }
      }),
      auxNameQuerySlot([this](const TIsoName& n, unsigned short model, TIsoName& out) {
        out = TIsoName();
        std::lock_guard<threadfunc::mutex> lock(auxDeviceMutex_);
        for (const TAuxDevice& d : auxDevices_)
          if (d.handle != IsoHandle::kNone && (model >= 0xFFFF || model == d.model) && matchesAuxName(d.handle, n)) {
            out = getName(d.handle);
            return;
          }
      }),
      auxEnableSlot([this](bool enabled) {
        std::lock_guard<threadfunc::mutex> lock(auxFlagMutex_);
        auxReadySent_ = 0;
        auxEnabled_ = enabled ? 1 : 0;
      }),
      vtDataSlot([this](const libbase::TData& data) { sendParameterGroupToVt(data.size(), data.data(), 0); }),
      name_(name),
      preferred_(preferred),
      members_(members),
      wsVtVersion_(wsVtVersion),
      stdQueue_(stdCapacity),
      lowQueue_(lowCapacity),
      maintenanceQueue_(20),
      requestQueue_(20),
      vtAliveQueue_(20),
      auxQueue_(20),
      maintenanceTimer_(&maintenanceQueue_),
      requestTimer_(&requestQueue_) {
  for (TVtRecord& r : vts_) r.aliveTimer = std::make_unique<threadfunc::timer_template<int>>(&vtAliveQueue_);
  maintenanceQueue_.tryPush(kWake);
  requestQueue_.tryPush(kWake);
  const std::string prefix = name_ + "_" + ProprietarySocketCommon::getName() + "_";
  struct {
    uint32_t priority;
    void* (*body)(void*);
    const char* role;
  } roles[5] = {{20, &maintenanceThread, "startProcessTxWsMaintenanceMsg"},
                {20, &requestThread, "startProcessRequest"},
                {20, &vtAliveThread, "startProcessVtAlive"},
                {20, &auxAliveThread, "startProcessAuxInputDeviceAlive"},
                {20, &txCommandThread, "startProcessTxCommand"}};
  for (int i = 0; i < 5; ++i)
    threads_[i] = threadfunc::ThreadCreate(roles[i].priority, roles[i].body, this, 0, __FILE__, __LINE__,
                                           prefix + roles[i].role);
}

IsobusMuxClientWSM::~IsobusMuxClientWSM() {
  closeSocket(false);
  stopThreads();
}

void IsobusMuxClientWSM::stopThreads() {
  if (threadsStopped_) return;
  threadsStopped_ = true;
  stop_ = true;
  maintenanceQueue_.tryPush(kWake);
  requestQueue_.tryPush(kWake);
  vtAliveQueue_.tryPush(0);
  auxQueue_.tryPush(0);
  {
    std::lock_guard<threadfunc::mutex> lock(paceMutex_);
    paceWake_.notifyAll();
  }
  for (threadfunc::TThreadHandle& t : threads_)
    if (t != 0) {
      threadfunc::threadJoin(t);
      t = 0;
    }
  maintenanceTimer_.stop();
  requestTimer_.stop();
  for (TVtRecord& r : vts_) r.aliveTimer->stop();
  clearCommandQueues();
  // What the client lost in its last moments is told before it goes.
  TLostCommandReport::TWindow lost;
  if (lostReport_.takeOpen(lost)) tellLostWindow(lost);
}

// ---------------------------------------------------------------- thread bodies

void* IsobusMuxClientWSM::maintenanceThread(void* self) {
  auto* c = static_cast<IsobusMuxClientWSM*>(self);
  for (;;) {
    c->maintenanceQueue_.pop();
    if (c->stop_) break;
    c->processMaintenance();
  }
  return nullptr;
}

void* IsobusMuxClientWSM::requestThread(void* self) {
  auto* c = static_cast<IsobusMuxClientWSM*>(self);
  for (;;) {
    c->requestQueue_.pop();
    if (c->stop_) break;
    c->processRequest();
  }
  return nullptr;
}

void* IsobusMuxClientWSM::vtAliveThread(void* self) {
  auto* c = static_cast<IsobusMuxClientWSM*>(self);
  for (;;) {
    const int vt = c->vtAliveQueue_.pop();
    if (c->stop_) break;
    c->processVtAlive(vt);
  }
  return nullptr;
}

void* IsobusMuxClientWSM::auxAliveThread(void* self) {
  auto* c = static_cast<IsobusMuxClientWSM*>(self);
  for (;;) {
    const int position = c->auxQueue_.pop();
    if (c->stop_) break;
    c->processAuxInputDeviceAlive(position);
  }
  return nullptr;
}

void* IsobusMuxClientWSM::txCommandThread(void* self) {
  static_cast<IsobusMuxClientWSM*>(self)->processTxCommand();
  return nullptr;
}

// ---------------------------------------------------------------- registration and receive screen

void IsobusMuxClientWSM::onRegistered() {
  for (uint32_t pgn : {kPgnRequest, kPgnVtToEcu, kPgnEcuToVt, kPgnLanguage, kPgnProprietaryA}) sendAcceptPgn(pgn);
}

int IsobusMuxClientWSM::vtIndexOf(uint16_t handle) const {
  if (handle == IsoHandle::kNone) return -1;
  for (uint32_t i = 0; i < kMaxVts; ++i)
    if (vts_[i].handle == handle) return static_cast<int>(i);
  return -1;
}

bool IsobusMuxClientWSM::isCurrent(int vt) const {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  return vt >= 0 && currentVt_ == static_cast<uint16_t>(vt);
}

bool IsobusMuxClientWSM::handleMessage(const TMuxPacket* packet) {
  uint16_t source = 0;
  uint32_t pgn = 0, length = 0;
  const uint8_t* data = nullptr;
  uint8_t status = 0;
  if (!muxDecodeRxMessage(packet, &source, nullptr, &pgn, &length, &data, &status)) return true;

  if (status != 0) return pgn == kPgnProprietaryA && status != MuxStatusProgressOrLocal;

  if (pgn == kPgnEcuToVt) {
    if (length >= 1 && data[0] == 0x23) handleAuxMaintenance(source, length, data);
    return true;
  }

  if (pgn == kPgnRequest) {
    if (length < 3) return false;
    const uint32_t requested = data[0] | data[1] << 8 | static_cast<uint32_t>(data[2]) << 16;
    if (requested == kPgnWsMember) {
      if (!members_.empty()) announceWorkingSet();
      return true;
    }
    if (requested == kPgnWsMaster) {
      announceWorkingSet();
      return true;
    }
    return false;
  }

  if (pgn == kPgnLanguage) {
    int vt;
    {
      std::lock_guard<threadfunc::mutex> lock(vtMutex_);
      vt = vtIndexOf(source);
      if (vt < 0) return false;
      if (length < 6) return true;  // shorter than the fields read: ignored
      TVtLanguageRecord& l = vts_[vt].language;
      l.languageCode = static_cast<uint16_t>(data[0] | data[1] << 8);
      l.decimalPoint = (data[2] >> 6) & 3;
      l.timeFormat = (data[2] >> 4) & 3;
      l.dateFormat = data[3];
      l.distance = (data[4] >> 6) & 3;
      l.area = (data[4] >> 4) & 3;
      l.volume = (data[4] >> 2) & 3;
      l.mass = data[4] & 3;
      l.temperature = (data[5] >> 6) & 3;
      l.pressure = (data[5] >> 4) & 3;
      l.force = (data[5] >> 2) & 3;
      l.unitSystem = data[5] & 3;
      vts_[vt].infoFlags |= InfoLanguage;
    }
    if (!isCurrent(vt)) return true;
    return !setVtInfoBit(InfoLanguage);
  }

  if (pgn != kPgnVtToEcu) return false;
  if (length < 1) return true;
  const uint8_t code = data[0];

  if (code == 0x12) {
    std::lock_guard<threadfunc::mutex> lock(auxFlagMutex_);
    poolUploaded_ = 1;
    return false;
  }
  if (code == 0x26) {
    std::lock_guard<threadfunc::mutex> lock(auxFlagMutex_);
    return auxEnabled_ != 1;
  }
  if (code == 0xFE) {
    if (length < 8) return true;  // shorter than the fields read: ignored
    return handleVtStatus(source, length, data);
  }

  uint32_t bit = 0;
  switch (code) {
    case 0xC0: bit = InfoMemory; break;
    case 0xC2: bit = InfoSoftKeys; break;
    case 0xC3: bit = InfoFonts; break;
    case 0xC7: bit = InfoHardware; break;
    default: break;
  }

  int vt;
  {
    std::lock_guard<threadfunc::mutex> lock(vtMutex_);
    vt = vtIndexOf(source);
    if (vt < 0) return true;
    if (code == 0xB2) {
      resetVtRecordsLocked(static_cast<uint16_t>(vt));
      return true;
    }
    if (bit != 0) {
      if (length < 8) return true;  // shorter than the fields read: ignored
      TVtCapabilityRecord& c = vts_[vt].capabilities;
      switch (code) {
        case 0xC0:
          c.vtVersion = data[1];
          break;
        case 0xC2:
          c.softKeyWidth = data[4];
          c.softKeyHeight = data[5];
          c.virtualSoftKeys = data[6];
          c.physicalSoftKeys = data[7];
          break;
        case 0xC3:
          c.fontSizes = static_cast<uint16_t>(data[5] + 256 * data[6]);
          c.fontTypeAttributes = data[7];
          break;
        case 0xC7:
          c.graphicType = data[2];
          c.hardware = data[3];
          c.maskWidth = static_cast<uint16_t>(data[4] | data[5] << 8);
          c.maskHeight = static_cast<uint16_t>(data[6] | data[7] << 8);
          break;
        default:
          break;
      }
      vts_[vt].infoFlags |= bit;
    }
  }
  if (!isCurrent(vt)) return true;
  if (bit != 0) {
    const bool wasSet = setVtInfoBit(bit);
    if (code == 0xC0 && data[2] != 0) switchToNextVt();
    return !wasSet;
  }
  if (isResponseMatched(code)) {
    onCommandResponse(code);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- VT status and selection

bool IsobusMuxClientWSM::handleVtStatus(uint16_t source, uint32_t /*length*/, const uint8_t* data) {
  const TIsoName vtName = getName(source);
  int32_t filter;
  {
    std::lock_guard<threadfunc::mutex> lock(connMutex_);
    filter = vtManufacturerFilter_;
  }
  if (filter >= 0 && vtName.getManufacturerCode() != filter && !vtName.isOwnManufacturer()) return true;
  const uint16_t activeWs = findIndexByAddress(data[1]);

  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  int vt = vtIndexOf(source);
  if (vt < 0) {
    for (uint32_t i = 0; i < kMaxVts && vt < 0; ++i)
      if (vts_[i].handle == IsoHandle::kNone) vt = static_cast<int>(i);
    if (vt < 0) return true;  // eight VTs known: a ninth is ignored
    vts_[vt].handle = source;
  }
  TVtRecord& r = vts_[vt];
  r.alive = 1;
  r.status.activeWs = activeWs;
  r.status.dataMask = static_cast<uint16_t>(data[2] | data[3] << 8);
  r.status.softKeyMask = static_cast<uint16_t>(data[4] | data[5] << 8);
  r.status.busyCodes = data[6];
  r.status.functionCode = data[7];
  r.aliveTimer->start(kVtAliveMs, vt, &vtAliveQueue_);
  bool current;
  {
    std::lock_guard<threadfunc::mutex> lock(connMutex_);
    selectVtLocked(static_cast<uint16_t>(vt), true);
    current = currentVt_ == vt;
    if (current && activeWs == getCfHandle() && r.status.dataMask != activeDataMask_) {
      activeDataMask_ = r.status.dataMask;
      sendLocalNotification(WsmNotifyActiveMaskChanged, activeDataMask_);
    }
  }
  if (primaryVt_ == kNoVt && vtName.getFunctionInstance() == 0) primaryVt_ = static_cast<uint16_t>(vt);
  return !current;
}

// Both the VT-record and the connection mutex are held.
void IsobusMuxClientWSM::selectVtLocked(uint16_t vt, bool fromStatus) {
  if (vt >= kMaxVts || vts_[vt].handle == IsoHandle::kNone || wsVtVersion_ == 255) return;
  const int32_t now = rtkTimeMs();
  auto makeCurrent = [this](uint16_t i) {
    currentVt_ = i;
    currentHandle_ = vts_[i].handle;
  };
  if (currentVt_ >= kMaxVts) {
    if (fromStatus) {
      bool waiting = false;
      for (const TPrefVtEntry& entry : preferred_) {
        int found = -1;
        for (uint32_t i = 0; i < kMaxVts && found < 0; ++i)
          if (vts_[i].handle != IsoHandle::kNone && vts_[i].alive && getName(vts_[i].handle) == entry.name)
            found = static_cast<int>(i);
        if (found >= 0) {
          makeCurrent(static_cast<uint16_t>(found));
          break;
        }
        if (waitForPreferred_ == 1 && rtkTimeMsDiff(now, static_cast<int32_t>(entry.timeout)) < 0) {
          waiting = true;
          break;
        }
      }
      if (!waiting && currentVt_ >= kMaxVts) makeCurrent(vt);
    } else {
      makeCurrent(vt);
    }
  }
  if (!started_ && currentVt_ < kMaxVts && rtkTimeMsDiff(now, earliestStart_) >= 0) {
    handlePrefVtListLocked();
    vtFlags_ = 0;
    announceWorkingSet();
    maintenanceQueue_.tryPush(kWake);
    requestQueue_.tryPush(kWake);
    started_ = 1;
  }
}

void IsobusMuxClientWSM::handlePrefVtListLocked() {
  const uint16_t handle = vts_[currentVt_].handle;
  if (!isClaimed(handle) || preferred_.empty()) return;
  const TIsoName name = getName(handle);
  if (preferred_.front().name == name) return;
  auto it = preferred_.begin();
  for (; it != preferred_.end(); ++it)
    if (it->name == name) break;
  if (it != preferred_.end()) {
    const TPrefVtEntry entry = *it;
    preferred_.erase(it);
    preferred_.insert(preferred_.begin(), entry);
  } else {
    TPrefVtEntry entry;
    entry.name = name;
    entry.timeout = vts_[currentVt_].preferredTimeout;
    preferred_.insert(preferred_.begin(), entry);
    preferred_.pop_back();
  }
  CDEBUG_LOGF(LEV_DEBUG, "cInit", "New preferred VT selected: timeout: %8u, flags: %8X", preferred_.front().timeout,
              preferred_.front().flags);
}

bool IsobusMuxClientWSM::announceWorkingSet() {
  std::lock_guard<threadfunc::mutex> lock(announceMutex_);
  uint8_t data[8] = {static_cast<uint8_t>(members_.size() + 1), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const bool sent = send(7, IsoHandle::kGlobal, kPgnWsMaster, 8, data, 0, true);
  if (data[0] == 0 || !sent) return false;
  for (const TIsoName& member : members_) {
    const auto bytes = member.data();
    if (!send(7, IsoHandle::kGlobal, kPgnWsMember, 8, bytes.data(), 0, true)) return false;
  }
  return true;
}

bool IsobusMuxClientWSM::setVtInfoBit(uint32_t bit) {
  bool wasSet;
  {
    std::lock_guard<threadfunc::mutex> lock(connMutex_);
    wasSet = (vtFlags_ & bit) != 0;
    vtFlags_ |= bit;
    if (vtFlags_ == InfoAll) {
      sendLocalNotification(WsmNotifyVtPropertiesComplete, 0);
      vtFlags_ |= FlagAllReceived;
    }
  }
  requestQueue_.tryPush(kWake);
  return wasSet;
}

void IsobusMuxClientWSM::sendLocalNotification(uint8_t code, uint16_t value) {
  uint8_t data[8] = {code, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (code == WsmNotifyActiveMaskChanged) {
    data[1] = static_cast<uint8_t>(value);
    data[2] = static_cast<uint8_t>(value >> 8);
  }
  sendLocal(0, getCfHandle(), kPgnProprietaryA, 8, data, MuxStatusProgressOrLocal);
}

// The VT-record mutex is held; takes the connection mutex.
void IsobusMuxClientWSM::resetVtRecordsLocked(uint16_t vt) {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  if (vt != currentVt_) return;
  requestTimer_.stop();
  maintenanceTimer_.stop();
  initiatingSent_ = 0;
  const uint16_t former = nextVt_;
  currentVt_ = nextVt_ = IsoHandle::kNone;
  currentHandle_ = IsoHandle::kNone;
  started_ = 0;
  // A switch request must not outlive the VT it was made for: left set, a wake-up of the request
  // thread before the next start would drop the newly selected VT at once.
  vtFlags_ = 0;
  earliestStart_ = rtkTimeMs() + (vt != former ? 100 : 2000);
  clearCommandQueues();
  clearAuxFlags();
  sendLocalNotification(WsmNotifyVtDropped, 0);
  selectVtLocked(former, false);
}

void IsobusMuxClientWSM::onConnectionLost() {
  bool wasPrimary;
  {
    std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
    wasPrimary = primaryVt_ != kNoVt;
    if (wasPrimary) clearAuxFlags();
    for (TVtRecord& r : vts_) {
      r.aliveTimer->stop();
      r.handle = IsoHandle::kNone;
      r.alive = 0;
      r.timedOut = 0;
      r.infoFlags = 0;
      r.status = TVtStatusRecord();
    }
    primaryVt_ = kNoVt;
    std::lock_guard<threadfunc::mutex> lock(connMutex_);
    const bool hadVt = currentVt_ < kMaxVts;
    requestTimer_.stop();
    maintenanceTimer_.stop();
    initiatingSent_ = 0;
    currentVt_ = kNoVt;
    nextVt_ = IsoHandle::kNone;
    currentHandle_ = IsoHandle::kNone;
    started_ = 0;
    vtFlags_ = 0;
    activeDataMask_ = 0xFFFF;
    earliestStart_ = rtkTimeMs();
    clearCommandQueues();
    clearAuxFlags();
    if (hadVt) {
      CDEBUG_LOG(LEV_INFO, "cDefault", "The multiplexer connection ended: the VT in use is dropped");
      sendLocalNotification(WsmNotifyVtDropped, 0);
    }
  }
  IsobusMuxClient::onConnectionLost();
  if (wasPrimary) auxEventSignal.emit(Isobus::AuxEventLost, IsoHandle::kNone, IsoHandle::kGlobal);
}

void IsobusMuxClientWSM::clearCommandQueues() {
  TMuxPacket* p = nullptr;
  while (stdQueue_.tryPop(&p)) delete p;
  while (lowQueue_.tryPop(&p)) delete p;
}

bool IsobusMuxClientWSM::switchToNextVt() {
  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  auto usable = [this](uint32_t i) { return vts_[i].handle < 256 && vts_[i].alive == 1; };
  uint16_t next = kNoVt;
  if (currentVt_ < kMaxVts) {
    for (uint32_t i = currentVt_ + 1u; i < kMaxVts && next == kNoVt; ++i)
      if (usable(i)) next = static_cast<uint16_t>(i);
    for (uint32_t i = 0; i < currentVt_ && next == kNoVt; ++i)
      if (usable(i)) next = static_cast<uint16_t>(i);
    if (next == kNoVt) next = currentVt_;
  } else {
    for (uint32_t i = 0; i < kMaxVts && next == kNoVt; ++i)
      if (usable(i)) next = static_cast<uint16_t>(i);
  }
  if (next >= kMaxVts) return false;
  const uint8_t dop[8] = {0xB2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (currentHandle_ != IsoHandle::kNone) send(7, currentHandle_, kPgnEcuToVt, 8, dop, 0, true);
  vtFlags_ |= FlagSwitchRequested;
  requestTimer_.start(kSwitchTimeoutMs, kWake, &requestQueue_);
  nextVt_ = next;
  return true;
}

// ---------------------------------------------------------------- timed work

void IsobusMuxClientWSM::processMaintenance() {
  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  if (currentVt_ >= kMaxVts || !started_) return;
  uint8_t msg[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (wsVtVersion_ > 2) {
    msg[1] = initiatingSent_ ? 0 : 1;
    initiatingSent_ = 1;
    msg[2] = wsVtVersion_;
  }
  send(7, currentHandle_, kPgnEcuToVt, 8, msg, 0, true);
  maintenanceTimer_.start(kMaintenanceMs, kWake, &maintenanceQueue_);
}

void IsobusMuxClientWSM::processRequest() {
  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  uint16_t current;
  {
    std::lock_guard<threadfunc::mutex> lock(connMutex_);
    current = currentVt_;
    if ((vtFlags_ & FlagSwitchRequested) == 0) {
      if (vtFlags_ & FlagAllReceived) {
        requestTimer_.stop();
        return;
      }
      if (currentVt_ >= kMaxVts || !started_) return;
      uint8_t request[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      if ((vtFlags_ & InfoLanguage) == 0) {
        const uint8_t pgnRequest[3] = {0x0F, 0xFE, 0x00};
        send(6, currentHandle_, kPgnRequest, 3, pgnRequest, 0, true);
      } else {
        if ((vtFlags_ & InfoMemory) == 0) {
          request[0] = 0xC0;
          request[2] = request[3] = request[4] = request[5] = 0;
        } else if ((vtFlags_ & InfoSoftKeys) == 0) {
          request[0] = 0xC2;
        } else if ((vtFlags_ & InfoFonts) == 0) {
          request[0] = 0xC3;
        } else {
          request[0] = 0xC7;
        }
        send(7, currentHandle_, kPgnEcuToVt, 8, request, 0, true);
      }
      requestTimer_.start(kRequestRetryMs, kWake, &requestQueue_);
      return;
    }
  }
  resetVtRecordsLocked(current);
}

void IsobusMuxClientWSM::processVtAlive(int vt) {
  if (vt < 0 || vt >= static_cast<int>(kMaxVts)) return;
  bool wasPrimary;
  {
    std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
    wasPrimary = primaryVt_ == vt;
    if (wasPrimary) clearAuxFlags();
    vts_[vt].alive = 0;
    vts_[vt].timedOut = 1;
    CDEBUG_LOGF(LEV_INFO, "cDefault", "%6.3f - message timeout VtId %u", timeToHhmmss(timeGetTimeOfDay()),
                static_cast<unsigned>(vt));
    resetVtRecordsLocked(static_cast<uint16_t>(vt));
  }
  if (wasPrimary) auxEventSignal.emit(Isobus::AuxEventLost, IsoHandle::kNone, IsoHandle::kGlobal);
}

// ---------------------------------------------------------------- owner's view

bool IsobusMuxClientWSM::getVtState(TVtStatusRecord& out) const {
  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  const uint16_t vt = getCurrentVt();
  if (vt >= kMaxVts) return false;
  out = vts_[vt].status;
  return vts_[vt].alive != 0;
}

bool IsobusMuxClientWSM::getVtInfo(TVtLanguageRecord& out) const {
  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  const uint16_t vt = getCurrentVt();
  if (vt >= kMaxVts) return false;
  out = vts_[vt].language;
  return vts_[vt].alive != 0;
}

bool IsobusMuxClientWSM::getVtCapabilities(TVtCapabilityRecord& out) const {
  const bool oldServer = getVtSoftwareVersion() <= TVersion(std::string("1.03"));
  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  const uint16_t vt = getCurrentVt();
  if (vt >= kMaxVts) return false;
  out = vts_[vt].capabilities;
  if ((out.fontTypeAttributes & 0x80) && oldServer) out.fontTypeAttributes &= 0x7F;
  return vts_[vt].alive != 0;
}

uint16_t IsobusMuxClientWSM::getCurrentVt() const {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  return currentVt_;
}

uint16_t IsobusMuxClientWSM::getVtAddress() const { return currentHandle_.load(); }

TIsoName IsobusMuxClientWSM::getVtName() const {
  const uint16_t handle = getVtAddress();
  return handle == IsoHandle::kNone ? TIsoName() : getName(handle);
}

TVersion IsobusMuxClientWSM::getVtSoftwareVersion() const {
  TVersion version{std::string()};
  const uint16_t handle = getVtAddress();
  if (handle == IsoHandle::kNone || !getName(handle).isOwnManufacturer()) return version;
  AdrTableEntryPrivate entry;
  if (!getTableEntry(handle, entry) || entry.getState() != 3) return version;
  const auto text = entry.getSoftwareIdentification(false);
  if (text.data == nullptr) return version;
  bool found = false;
  for (const std::string& field : stringSplit(std::string(text.data, text.length), "*")) {
    std::vector<std::string> words;
    for (const std::string& w : stringSplit(field, " "))
      if (!w.empty()) words.push_back(w);
    if (words.size() == 2 && (words[0] == "SKERROW" || words[0] == "SKERROW_P")) {
      version = TVersion(words[1]);
      found = true;
    }
  }
  if (found) {
    std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
    const uint16_t vt = getCurrentVt();
    if (vt < kMaxVts && vts_[vt].capabilities.vtVersion == 3) {
      version = TVersion(std::string());
      version.setDevelopment();
    }
  }
  return version;
}

bool IsobusMuxClientWSM::isActiveOnVt() const {
  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  const uint16_t vt = getCurrentVt();
  return vt < kMaxVts && vts_[vt].status.activeWs == getCfHandle();
}

uint16_t IsobusMuxClientWSM::findPrimaryVt() const {
  std::lock_guard<threadfunc::mutex> vtLock(vtMutex_);
  for (uint32_t i = 0; i < kMaxVts; ++i)
    if (vts_[i].alive && vts_[i].handle != IsoHandle::kNone && getName(vts_[i].handle).getFunctionInstance() == 0)
      return static_cast<uint16_t>(i);
  return kNoVt;
}

void IsobusMuxClientWSM::setWaitForPreferredVt(uint8_t wait) {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  waitForPreferred_ = wait;
}

TPrefVtList IsobusMuxClientWSM::getPrefVtList() const {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  return preferred_;
}

bool IsobusMuxClientWSM::getPrefVtFlags(size_t i, uint32_t& out) const {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  if (i >= preferred_.size()) return false;
  out = preferred_[i].flags;
  return true;
}

bool IsobusMuxClientWSM::setPrefVtFlags(size_t i, uint32_t bits) {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  if (i >= preferred_.size()) return false;
  preferred_[i].flags |= bits;
  return true;
}

bool IsobusMuxClientWSM::clearPrefVtFlags(size_t i, uint32_t bits) {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  if (i >= preferred_.size()) return false;
  preferred_[i].flags &= ~bits;
  return true;
}

void IsobusMuxClientWSM::setVtManufacturerFilter(int32_t filter) {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  vtManufacturerFilter_ = filter;
}

}  // namespace DorezuDezez
