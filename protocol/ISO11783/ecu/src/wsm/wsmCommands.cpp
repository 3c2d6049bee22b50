// Working-set master: VT command queues and pacing, auxiliary input devices, and the event-posting subclass.
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

namespace DorezuDezez {

namespace {

constexpr uint32_t kPgnEcuToVt = 0xE700;

int64_t nowMs() { return threadfunc::monotonicUs() / 1000; }

}  // namespace

bool IsobusMuxClientWSM::isResponseMatched(uint8_t code) {
  return code == 0x92 || (code >= 0xA0 && code <= 0xB4) || code == 0xB6 || code == 0xB7;
}

// ---------------------------------------------------------------- queue choice

void IsobusMuxClientWSM::beginLowPriority() {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  lowUsed_ = 1;
  ++lowDepth_;
  lowActive_ = true;
}

void IsobusMuxClientWSM::endLowPriority() {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  if (lowDepth_ > 0) --lowDepth_;
  if (lowDepth_ == 0) lowActive_ = false;
}

void IsobusMuxClientWSM::setLowPriority(bool low) {
  bool nested;
  {
    std::lock_guard<threadfunc::mutex> lock(connMutex_);
    nested = lowUsed_ != 0;
    if (!nested) lowActive_ = low;
  }
  if (nested) {
    if (low)
      beginLowPriority();
    else
      endLowPriority();
  }
}

int32_t IsobusMuxClientWSM::getTxQueueCount() {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  return lowActive_ ? lowQueue_.count() : stdQueue_.count();
}

int32_t IsobusMuxClientWSM::getTxQueueFree() {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  return lowActive_ ? lowQueue_.freeCount() : stdQueue_.freeCount();
}

int32_t IsobusMuxClientWSM::getLowQueueCount() {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  return lowQueue_.count();
}

int32_t IsobusMuxClientWSM::getLowQueueFree() {
  std::lock_guard<threadfunc::mutex> lock(connMutex_);
  return lowQueue_.freeCount();
}

// ---------------------------------------------------------------- sending to the VT

bool IsobusMuxClientWSM::sendParameterGroupToVt(uint32_t length, const uint8_t* data, uint8_t status) {
  const uint16_t handle = currentHandle_.load();
  if (handle == IsoHandle::kNone) return false;
  if (data == nullptr || length == 0) return false;
  TMuxPacket* packet = buildTxPacket(7, handle, kPgnEcuToVt, length, data, status != 0 ? 1 : 0);
  if (packet == nullptr) {
    CDEBUG_LOGF(LEV_WARNING, "cDefault", "Message lost due to insufficient memory, size: %u", length);
    return false;
  }
  const bool paced = isResponseMatched(data[0]);
  bool queued;
  if (!paced) {
    // On a full transmit queue the layer frees the packet itself (and nulls the pointer).
    queued = sendPacket(packet, true);
  } else {
    std::lock_guard<threadfunc::mutex> lock(connMutex_);
    queued = (lowActive_ ? lowQueue_ : stdQueue_).tryPush(packet);
    if (!queued) delete packet;
  }
  if (queued) {
    if (paced) {
      // While a command is out, its response (or its time-out) takes this one on.
      std::lock_guard<threadfunc::mutex> lock(paceMutex_);
      if (!awaiting_) paceWake_.notifyOne();
    }
    return true;
  }
  const TLostCommand lost = lostCommandOf(length, data);
  const TLostCommandReport::TNoted noted = lostReport_.note(lost, nowMs());
  if (noted.ended) tellLostWindow(noted.endedWindow);
  if (noted.opened) {
    CDEBUG_LOGF(LEV_WARNING, "cDefault",
                "Message lost buffer overflow, Queued: %s, Free elements: std %i, low %i, waiting: std %i, low %i; "
                "lost: function 0x%02X object %u",
                paced ? "Yes" : "No", stdQueue_.freeCount(), lowQueue_.freeCount(), stdQueue_.count(), lowQueue_.count(),
                static_cast<unsigned>(lost.functionCode), static_cast<unsigned>(lost.objectId));
    // An idle transmit thread waits without end: it now waits for the window to pass.
    std::lock_guard<threadfunc::mutex> lock(paceMutex_);
    paceWake_.notifyOne();
  }
  return false;
}

// The standard queue first: a command of the low-priority queue leaves only when no standard
// one waits.
TMuxPacket* IsobusMuxClientWSM::takeNextCommand() {
  TMuxPacket* packet = nullptr;
  if (stdQueue_.tryPop(&packet)) {
    noteTaken(stdQueue_, stdDrainCount_, stdHighWater_);
    return packet;
  }
  if (lowQueue_.tryPop(&packet)) {
    noteTaken(lowQueue_, lowDrainCount_, lowHighWater_);
    return packet;
  }
  return nullptr;
}

void IsobusMuxClientWSM::noteTaken(TVtCommandQueue& queue, std::atomic<uint32_t>& drains,
                                   std::atomic<uint32_t>& highWater) {
  const int32_t left = queue.count();
  if (left <= 0) {
    drains.fetch_add(1);
    return;
  }
  uint32_t seen = highWater.load();
  while (static_cast<uint32_t>(left) > seen && !highWater.compare_exchange_weak(seen, static_cast<uint32_t>(left))) {
  }
}

TMuxPacket* IsobusMuxClientWSM::takeAwaitedLocked(uint32_t& seq) {
  for (;;) {
    TMuxPacket* packet = takeNextCommand();
    if (packet == nullptr) return nullptr;
    if (packet->size() <= kMuxMessageHeader) {
      delete packet;
      continue;
    }
    awaiting_ = true;
    awaitedCode_ = packet->payload()[kMuxMessageHeader];
    seq = ++awaitedSeq_;
    awaitDeadlineUs_ = INT64_MAX;
    return packet;
  }
}

void IsobusMuxClientWSM::sendAwaited(TMuxPacket* packet, uint32_t seq) {
  sendPacket(packet, false);
  std::lock_guard<threadfunc::mutex> lock(paceMutex_);
  // The response may have come already (and the next command been taken).
  if (awaiting_ && awaitedSeq_ == seq) awaitDeadlineUs_ = threadfunc::monotonicUs() + kResponseTimeoutMs * 1000LL;
}

void IsobusMuxClientWSM::onCommandResponse(uint8_t code) {
  uint8_t awaited = 0;
  uint32_t seq = 0;
  TMuxPacket* next = nullptr;
  {
    std::lock_guard<threadfunc::mutex> lock(paceMutex_);
    if (!awaiting_ || stop_) return;  // nothing out: a late response after its time-out
    awaited = awaitedCode_;
    awaiting_ = false;
    if (txQueueCount() == 0) {
      next = takeAwaitedLocked(seq);
    } else {
      // Packets wait for the socket: a send here might have to wait for room, and this thread also
      // carries the VT status. The transmit thread takes the next command.
      paceWake_.notifyOne();
    }
  }
  if (code != awaited)
    CDEBUG_LOGF(LEV_WARNING, "cDefault", "Unexpected Cmd-response. Tx: %02X, Rx: %02X", awaited,
                static_cast<unsigned>(code));
  if (next != nullptr) sendAwaited(next, seq);
}

void IsobusMuxClientWSM::tellLostWindow(const TLostCommandReport::TWindow& window) {
  CDEBUG_LOGF(LEV_WARNING, "cDefault",
              "Message lost buffer overflow: %u commands lost within %lld ms, the first function 0x%02X object %u, "
              "the last function 0x%02X object %u",
              static_cast<unsigned>(window.count), static_cast<long long>(window.spanMs),
              static_cast<unsigned>(window.first.functionCode), static_cast<unsigned>(window.first.objectId),
              static_cast<unsigned>(window.last.functionCode), static_cast<unsigned>(window.last.objectId));
}

void IsobusMuxClientWSM::tellEndedLostWindow(std::unique_lock<threadfunc::mutex>& lock) {
  TLostCommandReport::TWindow window;
  if (!lostReport_.takeEnded(nowMs(), window)) return;
  lock.unlock();
  tellLostWindow(window);
  lock.lock();
}

int64_t IsobusMuxClientWSM::waitUntilLostWindowEnds(int64_t waitUs) const {
  const int64_t leftMs = lostReport_.msToEnd(nowMs());
  if (leftMs < 0) return waitUs;
  // A millisecond more: the window's clock counts whole milliseconds.
  return std::min<int64_t>(waitUs, (leftMs + 1) * 1000);
}

void IsobusMuxClientWSM::processTxCommand() {
  std::unique_lock<threadfunc::mutex> lock(paceMutex_);
  while (!stop_) {
    tellEndedLostWindow(lock);
    if (stop_) break;
    if (awaiting_) {
      const int64_t now = threadfunc::monotonicUs();
      if (now < awaitDeadlineUs_) {
        // A deadline still unset (its send under way) is looked at again after one time-out.
        const int64_t wait = std::min<int64_t>(awaitDeadlineUs_ - now, kResponseTimeoutMs * 1000LL);
        paceWake_.waitFor(paceMutex_, waitUntilLostWindowEnds(wait));
        continue;
      }
      const uint8_t code = awaitedCode_;
      awaiting_ = false;
      lock.unlock();
      CDEBUG_LOGF(LEV_WARNING, "cDefault", "Cmd-response (%02X) not received within %ums. Sending next cmd", code,
                  static_cast<unsigned>(kResponseTimeoutMs));
      lock.lock();
      continue;
    }
    uint32_t seq = 0;
    TMuxPacket* packet = takeAwaitedLocked(seq);
    if (packet == nullptr) {
      const int64_t wait = waitUntilLostWindowEnds(INT64_MAX);
      if (wait == INT64_MAX)
        paceWake_.wait(paceMutex_);
      else
        paceWake_.waitFor(paceMutex_, wait);
      continue;
    }
    lock.unlock();
    sendAwaited(packet, seq);
    lock.lock();
  }
}

// ---------------------------------------------------------------- auxiliary input devices

bool IsobusMuxClientWSM::matchesAuxName(uint16_t handle, const TIsoName& name) const {
  const TIsoName mask(0xFFFEFFFFu, 0xFFE00000u);
  return getName(handle).masked(mask) == name.masked(mask);
}

void IsobusMuxClientWSM::clearAuxFlags() {
  std::lock_guard<threadfunc::mutex> lock(auxFlagMutex_);
  poolUploaded_ = 0;
  auxReadySent_ = 0;
  auxEnabled_ = 0;
}

void IsobusMuxClientWSM::handleAuxMaintenance(uint16_t source, uint32_t length, const uint8_t* data) {
  if (length < 4) return;  // model and status are bytes 1 to 3
  bool primaryKnown;
  {
    std::lock_guard<threadfunc::mutex> lock(vtMutex_);
    primaryKnown = primaryVt_ != kNoVt;
  }
  bool due = false;
  {
    std::lock_guard<threadfunc::mutex> lock(auxDeviceMutex_);
    bool allReady = true;
    int own = -1, freeSlot = -1;
    for (size_t i = 0; i < auxDevices_.size(); ++i) {
      const TAuxDevice& d = auxDevices_[i];
      if (d.handle == source)
        own = static_cast<int>(i);
      else if (d.handle == IsoHandle::kNone) {
        if (freeSlot < 0) freeSlot = static_cast<int>(i);
      } else if (d.status == 0)
        allReady = false;
    }
    if (own < 0) {
      if (freeSlot >= 0) {
        own = freeSlot;
      } else {
        auxDevices_.emplace_back();
        auxDevices_.back().timer = std::make_unique<threadfunc::timer_template<int>>(&auxQueue_);
        own = static_cast<int>(auxDevices_.size() - 1);
      }
      auxDevices_[own].handle = source;
    }
    TAuxDevice& d = auxDevices_[own];
    d.model = static_cast<uint16_t>(data[1] | data[2] << 8);
    d.status = data[3];
    {
      std::lock_guard<threadfunc::mutex> flags(auxFlagMutex_);
      if (d.status != 0)
        due = poolUploaded_ == 1 && auxReadySent_ == 0 && allReady && primaryKnown && auxEnabled_ == 1;
      else
        auxReadySent_ = 0;
    }
    d.timer->start(kAuxAliveMs, own, &auxQueue_);
  }
  if (due) {
    auxEventSignal.emit(Isobus::AuxEventReady, IsoHandle::kNone, IsoHandle::kGlobal);
    std::lock_guard<threadfunc::mutex> flags(auxFlagMutex_);
    auxReadySent_ = 1;
  }
}

void IsobusMuxClientWSM::processAuxInputDeviceAlive(int position) {
  uint16_t handle = IsoHandle::kNone;
  {
    std::lock_guard<threadfunc::mutex> lock(auxDeviceMutex_);
    if (position < 0 || static_cast<size_t>(position) >= auxDevices_.size()) return;
    TAuxDevice& d = auxDevices_[position];
    handle = d.handle;
    {
      std::lock_guard<threadfunc::mutex> flags(auxFlagMutex_);
      auxReadySent_ = 0;
    }
    d.handle = IsoHandle::kNone;
    d.model = 0;
    d.status = 0;
  }
  if (handle != IsoHandle::kNone) auxEventSignal.emit(Isobus::AuxEventLost, handle, IsoHandle::kGlobal);
}

// ---------------------------------------------------------------- event-posting subclass

IsobusMuxClientWSM_VLevents::IsobusMuxClientWSM_VLevents(const std::string& name, uint16_t eventParam,
                                                         uint16_t stdCapacity, uint16_t lowCapacity,
                                                         uint8_t wsVtVersion, const TPrefVtList& preferred,
                                                         const TWsMemberList& members, uint32_t messageEvent,
                                                         int port, const char* host)
    : IsobusMuxClientWSM(name, stdCapacity, lowCapacity, wsVtVersion, preferred, members, port, host),
      eventParam_(eventParam),
      messageEvent_(messageEvent),
      packets_(kPacketQueueCapacity) {}

IsobusMuxClientWSM_VLevents::IsobusMuxClientWSM_VLevents(const std::string& name, uint32_t messageEvent, int port,
                                                         const char* host)
    : IsobusMuxClientWSM_VLevents(name, 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), messageEvent, port, host) {
  setVtManufacturerFilter(32767);
}

IsobusMuxClientWSM_VLevents::~IsobusMuxClientWSM_VLevents() {
  // The reader and the client's threads reach forwardMsgToAppl: both end before the queue goes.
  closeSocket(false);
  stopThreads();
  TMuxPacket* p = nullptr;
  while (packets_.tryPop(&p)) delete p;
}

void IsobusMuxClientWSM_VLevents::forwardMsgToAppl(TMuxPacket* packet) {
  if (packet == nullptr) return;
  // Never waits: a stalled application must not hold up the reader thread, which also carries
  // the VT status that keeps the VT selected.
  if (!packets_.tryPush(packet)) {
    delete packet;
    noteRxDrop("application queue");
    ++droppedMessages_;
    return;
  }
  eventPost(2, messageEvent_, eventParam_);
}

TMuxPacket* IsobusMuxClientWSM_VLevents::popMessage() {
  TMuxPacket* p = nullptr;
  return packets_.tryPop(&p) ? p : nullptr;
}

}  // namespace DorezuDezez
