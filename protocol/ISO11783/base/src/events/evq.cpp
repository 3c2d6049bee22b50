// The event queue's ring, list and processing step in their three program variants.
#include "protocol/ISO11783/base/src/events/evq.h"

#include <deque>
#include <map>
#include <utility>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

// Held for the few steps of a post or a take: the process-wide critical section, which the CAN
// port layer and others share.
class TCritical {
public:
  TCritical() { rtkEnterCritical(); }
  ~TCritical() { rtkLeaveCritical(); }
  TCritical(const TCritical&) = delete;
  TCritical& operator=(const TCritical&) = delete;
};

struct TEventQueue {
  EvqVariant variant = EVQ_RING;
  uint32_t events[EVQ_RING_SIZE] = {};  // 0 marks a free entry
  uint32_t parameters[EVQ_RING_SIZE] = {};
  uint16_t writePos = 0;
  uint16_t readPos = 0;
  bool pending = false;
  EvqEvent last = {0, 0, 0};
  bool lastValid = false;
  TRtkQueue wakeUp = nullptr;        // EVQ_RING: one byte per accepted post
  TRtkSemaphore listSignal = nullptr;  // EVQ_LIST: one count per listed event
  std::map<uint32_t, std::deque<std::pair<uint32_t, uint32_t>>> lists;  // EVQ_LIST, by port
  EvqHandler handler = nullptr;
};

TEventQueue& queue() {
  static TEventQueue* instance = new TEventQueue;  // lives to the end of the process, handlers too
  return *instance;
}

uint32_t take(uint32_t port, uint32_t* parameter) {
  TEventQueue& q = queue();
  TCritical guard;
  q.lastValid = false;
  uint32_t event = 0;
  uint32_t value = 0;
  if (q.variant == EVQ_LIST) {
    auto& list = q.lists[port];
    if (list.empty()) return 0;
    event = list.front().first;
    value = list.front().second;
    list.pop_front();
  } else {
    if (q.events[q.readPos] == 0) return 0;
    event = q.events[q.readPos];
    value = q.parameters[q.readPos];
    q.events[q.readPos] = 0;
    q.readPos = static_cast<uint16_t>((q.readPos + 1) % EVQ_RING_SIZE);
  }
  if (parameter != nullptr) *parameter = value;
  q.last = {event, value, port};
  q.lastValid = true;
  return event;
}

}  // namespace

void evqInit(EvqVariant variant) {
  TEventQueue& q = queue();
  TCritical guard;
  q.variant = variant;
  for (uint32_t i = 0; i < EVQ_RING_SIZE; ++i) {
    q.events[i] = 0;
    q.parameters[i] = 0;
  }
  q.writePos = 0;
  q.readPos = 0;
  q.pending = false;
  q.last = {0, 0, 0};
  q.lastValid = false;
  q.lists.clear();
  // The kernel objects are made once and emptied on a later set-up.
  if (q.wakeUp == nullptr) rtkQueueCreate(&q.wakeUp, EVQ_RING_SIZE);
  rtkQueueClear(&q.wakeUp);
  // A processing thread may wait on it: counts left over only wake it to find nothing.
  if (q.listSignal == nullptr) rtkSemaphoreCreate(&q.listSignal, 0);
}

EvqVariant evqVariant() { return queue().variant; }

bool evqPost(uint32_t port, uint32_t event, uint32_t parameter) {
  if (port != 0) return false;
  TEventQueue& q = queue();
  TCritical guard;
  if (q.variant == EVQ_LIST) {
    q.lists[port].emplace_back(event, parameter);
    q.pending = true;
    rtkSemaphoreSignal(&q.listSignal);
    return true;
  }
  if (q.events[q.writePos] != 0) return false;  // full: the event is lost
  q.pending = true;
  q.events[q.writePos] = event;
  q.parameters[q.writePos] = parameter;
  if (q.variant == EVQ_RING) rtkQueueTryPut(&q.wakeUp, 0);
  q.writePos = static_cast<uint16_t>((q.writePos + 1) % EVQ_RING_SIZE);
  return true;
}

uint32_t evqGet(uint32_t* parameter) { return take(0, parameter); }

uint32_t evqGetPort(uint32_t port, uint32_t* parameter) {
  if (port != 0) return 0;
  return take(port, parameter);
}

bool evqLastEvent(EvqEvent* last) {
  TEventQueue& q = queue();
  TCritical guard;
  if (last != nullptr) *last = q.last;
  return q.lastValid;
}

bool evqPending() {
  TEventQueue& q = queue();
  TCritical guard;
  const bool empty = q.variant == EVQ_LIST ? q.lists[0].empty() : q.events[q.readPos] == 0;
  if (empty) q.pending = false;
  return q.pending;
}

bool evqHasEvent(uint32_t port) {
  if (port != 0) return false;
  TEventQueue& q = queue();
  TCritical guard;
  return q.variant == EVQ_LIST ? !q.lists[0].empty() : q.events[q.readPos] != 0;
}

int32_t evqProcess() {
  TEventQueue& q = queue();
  EvqHandler handler;
  uint32_t parameter = 0;
  uint32_t event = 0;
  switch (q.variant) {
    case EVQ_POLLED:
      event = evqGet(&parameter);
      if (event == 0) return 0;
      {
        TCritical guard;
        handler = q.handler;
      }
      if (handler != nullptr) handler(event, parameter);
      return 1;
    case EVQ_LIST:
      rtkSemaphoreWait(&q.listSignal);
      event = evqGet(&parameter);
      {
        TCritical guard;
        handler = q.handler;
      }
      if (handler != nullptr && event != 0) handler(event, parameter);
      return 1;
    case EVQ_RING:
    default:
      rtkQueueGet(&q.wakeUp);
      event = evqGet(&parameter);
      {
        TCritical guard;
        handler = q.handler;
      }
      // A wake-up that finds nothing still calls the handler, with event 0, which it ignores.
      if (handler != nullptr) handler(event, parameter);
      return 1;
  }
}

void evqRegisterHandler(EvqHandler handler) {
  TEventQueue& q = queue();
  TCritical guard;
  q.handler = handler;
}
