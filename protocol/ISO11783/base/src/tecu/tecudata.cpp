// The tractor-ECU data module: threads, timers and the mailbox around the engine.
#include "protocol/ISO11783/base/src/tecu/tecudata.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/rxstore/isoMsgStore.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

using namespace tecu;

constexpr uint8_t kStopMark = 255;  // ends a time-out or the maintain-power thread
constexpr uint32_t kReceivePriority = 22;
constexpr uint32_t kTimeoutPriority = 23;
constexpr uint32_t kMaintainPriority = 20;

class TTecuModule : public TTecuHooks {
public:
  TTecuModule() : engine(*this) {}

  // TTecuHooks: called with the lock held; sends and events wait for flush().
  void restartTimeout(uint8_t table, uint8_t entry, int32_t ms) override {
    rtkTimerStart(&timers[table][entry], ms, entry);
  }
  void startMaintainTimer(int32_t ms) override { rtkTimerStart(&maintainTimer, ms, 1); }
  void postEvent(Event event, uint32_t parameter) override {
    pendingEvents.emplace_back(event == EventPowerOffState ? events.powerOffState : events.vehicleSpeedAlarm,
                               parameter);
  }
  void sendMaintainPower(uint16_t cfIndex, const uint8_t (&data)[8]) override {
    TPending send;
    send.cfIndex = cfIndex;
    for (int k = 0; k < 8; ++k) send.data[k] = data[k];
    pendingSends.push_back(send);
  }

  // Runs what the engine asked for while the lock was held, then releases it.
  void flush(std::unique_lock<std::mutex>& held) {
    std::vector<std::pair<uint32_t, uint32_t>> toPost;
    std::vector<TPending> toSend;
    toPost.swap(pendingEvents);
    toSend.swap(pendingSends);
    held.unlock();
    for (const TPending& s : toSend)
      netmanSend(6, 0xFFFF, s.cfIndex, kPgnMaintainPower, 8, false, s.data, 0, true);
    for (const auto& e : toPost) eventPost(2, e.first, e.second);
  }

  struct TPending {
    uint16_t cfIndex;
    uint8_t data[8];
  };

  std::mutex lock;
  TTecuEngine engine;
  TTecuEventNumbers events{0, 0};
  std::vector<std::pair<uint32_t, uint32_t>> pendingEvents;
  std::vector<TPending> pendingSends;

  bool created = false;
  bool running = false;
  TRtkMailbox mailbox = nullptr;
  TRtkQueue expiry[kTableCount] = {};
  TRtkTimer timers[kTableCount][kEntryCount] = {};
  TRtkQueue maintainQueue = nullptr;
  TRtkTimer maintainTimer = nullptr;
  threadfunc::TThreadHandle receiver = 0, speeder = 0, maintainer = 0;
  threadfunc::TThreadHandle timeouts[kTableCount] = {};
  std::mutex sleepLock;
  std::condition_variable sleepWake;
  std::atomic<bool> stopSpeed{false};
  std::atomic<uint32_t> received{0};
  std::atomic<uint16_t> highWater{0};
};

TTecuModule& module() {
  static TTecuModule m;
  return m;
}

void* receiveThread(void*) {
  TTecuModule& m = module();
  for (;;) {
    const int16_t waiting = rtkMailboxCount(&m.mailbox);
    if (waiting > 0 && static_cast<uint16_t>(waiting) > m.highWater) m.highWater = static_cast<uint16_t>(waiting);
    IsoMsgHandle handle = rtkMailboxGet(&m.mailbox);
    if (handle == nullptr) break;  // the stop mark
    const TIsoMsgBlock* record = isoMsg(handle);
    std::unique_lock<std::mutex> held(m.lock);
    m.engine.onMessage(record->pgn, record->sourceHandle, isoMsgData(handle), record->length);
    m.flush(held);
    isoMsgFree(handle);
    ++m.received;
  }
  return nullptr;
}

void* timeoutThread(void* argument) {
  TTecuModule& m = module();
  const uint8_t table = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(argument));
  for (;;) {
    const uint8_t entry = rtkQueueGet(&m.expiry[table]);
    if (entry == kStopMark) break;
    std::unique_lock<std::mutex> held(m.lock);
    m.engine.onTimeout(table, entry);
    m.flush(held);
  }
  return nullptr;
}

void* speedThread(void*) {
  TTecuModule& m = module();
  while (!m.stopSpeed) {
    {
      std::unique_lock<std::mutex> held(m.lock);
      m.engine.speedCycle(rtkTimeMs64());
      m.flush(held);
    }
    std::unique_lock<std::mutex> sleeping(m.sleepLock);
    m.sleepWake.wait_for(sleeping, std::chrono::milliseconds(100), [&m] { return m.stopSpeed.load(); });
  }
  return nullptr;
}

void* maintainThread(void*) {
  TTecuModule& m = module();
  for (;;) {
    const uint8_t trigger = rtkQueueGet(&m.maintainQueue);
    if (trigger == kStopMark) break;
    std::unique_lock<std::mutex> held(m.lock);
    m.engine.onMaintainTrigger();
    m.flush(held);
  }
  return nullptr;
}

// Runs an engine call under the lock and carries out what it asked for.
template <typename F>
auto locked(F call) -> decltype(call(module().engine)) {
  TTecuModule& m = module();
  std::unique_lock<std::mutex> held(m.lock);
  auto result = call(m.engine);
  m.flush(held);
  return result;
}

template <typename F>
void lockedVoid(F call) {
  TTecuModule& m = module();
  std::unique_lock<std::mutex> held(m.lock);
  call(m.engine);
  m.flush(held);
}

}  // namespace

bool tecuInit(const TTecuEventNumbers& events) {
  TTecuModule& m = module();
  {
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.running) return true;
    m.events = events;
    if (!m.created) {
      // Queues and timers live for the rest of the process; threads come and go with init.
      rtkMailboxCreate(&m.mailbox, 100);
      for (uint8_t t = 0; t < kTableCount; ++t) {
        rtkQueueCreate(&m.expiry[t], kEntryCount + 1);
        for (uint8_t e = 0; e < kEntryCount; ++e) rtkTimerCreate(&m.timers[t][e], &m.expiry[t]);
      }
      rtkQueueCreate(&m.maintainQueue, 10);
      rtkTimerCreate(&m.maintainTimer, &m.maintainQueue);
      m.created = true;
    }
    m.running = true;
    m.stopSpeed = false;
  }
  for (uint8_t t = 0; t < kTableCount; ++t)
    m.timeouts[t] = threadfunc::ThreadCreate(kTimeoutPriority, timeoutThread, reinterpret_cast<void*>(uintptr_t{t}), 0,
                                             __FILE__, __LINE__, "tecu_timeout" + std::to_string(t));
  m.receiver = threadfunc::ThreadCreate(kReceivePriority, receiveThread, nullptr, 0, __FILE__, __LINE__, "tecu_receive");
  m.speeder = threadfunc::ThreadCreate(kReceivePriority, speedThread, nullptr, 0, __FILE__, __LINE__, "tecu_speed");
  m.maintainer =
      threadfunc::ThreadCreate(kMaintainPriority, maintainThread, nullptr, 0, __FILE__, __LINE__, "tecu_maintain");
  return netmanRegisterTractorQueue(&m.mailbox);
}

void tecuShutdown() {
  TTecuModule& m = module();
  {
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.running) return;
    m.running = false;
  }
  if (m.receiver != 0) {
    rtkMailboxPut(&m.mailbox, nullptr);
    threadfunc::threadJoin(m.receiver);
    m.receiver = 0;
  }
  for (uint8_t t = 0; t < kTableCount; ++t) {
    for (uint8_t e = 0; e < kEntryCount; ++e) rtkTimerStop(&m.timers[t][e]);
    if (m.timeouts[t] == 0) continue;
    rtkQueuePut(&m.expiry[t], kStopMark);
    threadfunc::threadJoin(m.timeouts[t]);
    m.timeouts[t] = 0;
    rtkQueueClear(&m.expiry[t]);
  }
  if (m.speeder != 0) {
    {
      std::lock_guard<std::mutex> sleeping(m.sleepLock);
      m.stopSpeed = true;
    }
    m.sleepWake.notify_all();
    threadfunc::threadJoin(m.speeder);
    m.speeder = 0;
  }
  if (m.maintainer != 0) {
    rtkTimerStop(&m.maintainTimer);
    rtkQueuePut(&m.maintainQueue, kStopMark);
    threadfunc::threadJoin(m.maintainer);
    m.maintainer = 0;
    rtkQueueClear(&m.maintainQueue);
  }
  isoMsgDrainMailbox(&m.mailbox);
}

TRtkMailbox* tecuMailbox() { return &module().mailbox; }
uint32_t tecuReceivedCount() { return module().received.load(); }
uint16_t tecuMailboxHighWater() { return module().highWater.load(); }

uint16_t tecuGetSpeed(bool* reverse) {
  return locked([reverse](TTecuEngine& e) { return e.getSpeed(reverse); });
}
bool tecuIsDirectionValid(bool* reverse) {
  return locked([reverse](TTecuEngine& e) { return e.isDirectionValid(reverse); });
}
uint32_t tecuGetDistance() {
  return locked([](TTecuEngine& e) { return e.getDistance(); });
}
// Read under the lock like everything else: the speed thread writes it in every cycle.
uint8_t tecuGetActiveSpeedSource() {
  return locked([](TTecuEngine& e) { return e.getActiveSpeedSource(); });
}
bool tecuIsSimulationActive() {
  return locked([](TTecuEngine& e) { return e.isSimulationActive(); });
}
uint16_t tecuGetAutoSpeed() {
  return locked([](TTecuEngine& e) { return e.getAutoSpeed(); });
}
bool tecuSetSpeedSource(int source) {
  return locked([source](TTecuEngine& e) { return e.setSpeedSource(source); });
}
void tecuSetSpeedLossDelay(uint16_t seconds) {
  lockedVoid([seconds](TTecuEngine& e) { e.setSpeedLossDelay(seconds); });
}
void tecuSetExternalSpeed(uint16_t speed, uint32_t distance, uint8_t direction) {
  lockedVoid([=](TTecuEngine& e) { e.setExternalSpeed(speed, distance, direction); });
}
void tecuSetSimulatedSpeed(uint16_t speed, bool reverse) {
  lockedVoid([=](TTecuEngine& e) { e.setSimulatedSpeed(speed, reverse); });
}
void tecuSetSimulation(bool on, uint16_t limit) {
  lockedVoid([=](TTecuEngine& e) { e.setSimulation(on, limit); });
}
void tecuExcludeSpeedSource(uint8_t n) {
  lockedVoid([n](TTecuEngine& e) { e.excludeSpeedSource(n); });
}
void tecuIncludeSpeedSource(uint8_t n) {
  lockedVoid([n](TTecuEngine& e) { e.includeSpeedSource(n); });
}
uint16_t tecuGetSourceSpeed(uint8_t source) {
  return locked([source](TTecuEngine& e) { return e.getSourceSpeed(source); });
}
uint32_t tecuGetSourceDistance(uint8_t source) {
  return locked([source](TTecuEngine& e) { return e.getSourceDistance(source); });
}
uint8_t tecuGetSourceDirection(uint8_t source) {
  return locked([source](TTecuEngine& e) { return e.getSourceDirection(source); });
}
bool tecuIsSourceDirectionValid(uint8_t source, bool* reverse) {
  return locked([=](TTecuEngine& e) { return e.isSourceDirectionValid(source, reverse); });
}
uint16_t tecuGetSourceSender(uint8_t source) {
  return locked([source](TTecuEngine& e) { return e.getSourceSender(source); });
}
uint16_t tecuGetSourceSenderAt(uint8_t source, uint16_t index) {
  return locked([=](TTecuEngine& e) { return e.getSourceSenderAt(source, index); });
}
bool tecuSelectSourceSender(uint8_t source, uint16_t ecuId) {
  return locked([=](TTecuEngine& e) { return e.selectSourceSender(source, ecuId); });
}
bool tecuAddSecondarySender(uint16_t ecuId) {
  return locked([ecuId](TTecuEngine& e) { return e.addSecondarySender(ecuId); });
}
uint16_t tecuGetPtoSpeed() {
  return locked([](TTecuEngine& e) { return e.getPtoSpeed(); });
}
void tecuMaintainEcuPower(uint16_t cfIndex, bool on) {
  lockedVoid([=](TTecuEngine& e) { e.maintainEcuPower(cfIndex, on); });
}
void tecuMaintainActuatorPower(uint16_t cfIndex, bool on) {
  lockedVoid([=](TTecuEngine& e) { e.maintainActuatorPower(cfIndex, on); });
}
