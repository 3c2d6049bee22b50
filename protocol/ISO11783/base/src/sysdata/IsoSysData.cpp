// The ISO system data module: threads, timers and the mailbox around the engine.
#include "protocol/ISO11783/base/src/sysdata/IsoSysData.h"

#include <mutex>
#include <vector>

#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/rxstore/isoMsgStore.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

using namespace isosysdata;

constexpr uint8_t kStopMark = 255;

class TSysDataModule : public TSysDataHooks {
public:
  TSysDataModule() : engine(*this) {}
  void restartButtonTimer(uint8_t slot, int32_t ms) override { rtkTimerStart(&timers[slot], ms, slot); }
  void postEvent(Event event, uint32_t parameter) override {
    pending.emplace_back(event == EventImplOperations ? events.implOperationsState : events.isbError, parameter);
  }
  void flush(std::unique_lock<std::mutex>& held) {
    std::vector<std::pair<uint32_t, uint32_t>> toPost;
    toPost.swap(pending);
    held.unlock();
    for (const auto& e : toPost) eventPost(2, e.first, e.second);
  }

  std::mutex lock;  // the time table, the button slots and the implement-operations state
  TSysDataEngine engine;
  TIsoSysDataEvents events{0, 0};
  std::vector<std::pair<uint32_t, uint32_t>> pending;
  bool created = false;
  bool running = false;
  TRtkMailbox mailbox = nullptr;
  TRtkQueue expired = nullptr;
  TRtkTimer timers[kSlotCount] = {};
  threadfunc::TThreadHandle receiver = 0, timerThread = 0;
};

TSysDataModule& module() {
  static TSysDataModule m;
  return m;
}

void* receiveThread(void*) {
  TSysDataModule& m = module();
  for (;;) {
    IsoMsgHandle handle = rtkMailboxGet(&m.mailbox);
    if (handle == nullptr) break;
    const TIsoMsgBlock* record = isoMsg(handle);
    std::unique_lock<std::mutex> held(m.lock);
    m.engine.onMessage(record->pgn, record->sourceHandle, isoMsgData(handle), record->length);
    m.flush(held);
    isoMsgFree(handle);
  }
  return nullptr;
}

void* timerThread(void*) {
  TSysDataModule& m = module();
  for (;;) {
    const uint8_t slot = rtkQueueGet(&m.expired);
    if (slot == kStopMark) break;
    std::unique_lock<std::mutex> held(m.lock);
    m.engine.onButtonTimeout(slot);
    m.flush(held);
  }
  return nullptr;
}

}  // namespace

bool isoSysDataInit(const TIsoSysDataEvents& events) {
  TSysDataModule& m = module();
  {
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.running) return true;
    m.events = events;
    if (!m.created) {
      rtkMailboxCreate(&m.mailbox, 100);
      rtkQueueCreate(&m.expired, 50);
      for (TRtkTimer& timer : m.timers) rtkTimerCreate(&timer, &m.expired);
      m.created = true;
    }
    m.running = true;
  }
  m.receiver = threadfunc::ThreadCreate(22, receiveThread, nullptr, 0, __FILE__, __LINE__, "sysdata_receive");
  m.timerThread = threadfunc::ThreadCreate(25, timerThread, nullptr, 0, __FILE__, __LINE__, "sysdata_timer");
  return netmanRegisterSysDataQueue(&m.mailbox);
}

void isoSysDataShutdown() {
  TSysDataModule& m = module();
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
  for (TRtkTimer& timer : m.timers) rtkTimerStop(&timer);
  if (m.timerThread != 0) {
    rtkQueuePut(&m.expired, kStopMark);
    threadfunc::threadJoin(m.timerThread);
    m.timerThread = 0;
    rtkQueueClear(&m.expired);
  }
  isoMsgDrainMailbox(&m.mailbox);
}

TRtkMailbox* isoSysDataMailbox() { return &module().mailbox; }

bool isoSysDataGetLocalTime(TRtkTime* time, TRtkDate* date) {
  std::lock_guard<std::mutex> guard(module().lock);
  return module().engine.getLocalTime(time, date);
}

bool isoSysDataGetTimeDate(uint16_t workingSet, isosysdata::TIsoTimeDate* out) {
  std::lock_guard<std::mutex> guard(module().lock);
  return module().engine.getTimeDate(workingSet, out);
}

uint16_t isoSysDataGetTimeSource(uint16_t workingSet) {
  std::lock_guard<std::mutex> guard(module().lock);
  return module().engine.getTimeSource(workingSet);
}

uint16_t isoSysDataGetTimeSourceSlot(uint16_t workingSet, uint16_t slot) {
  std::lock_guard<std::mutex> guard(module().lock);
  return module().engine.getTimeSourceSlot(workingSet, slot);
}

uint8_t isoSysDataSelectTimeSource(uint16_t workingSet, uint16_t ecuId) {
  std::lock_guard<std::mutex> guard(module().lock);
  return module().engine.selectTimeSource(workingSet, ecuId);
}

uint32_t isoSysDataGetImplState() {
  std::lock_guard<std::mutex> guard(module().lock);
  return module().engine.getImplState();
}
