// The VT client's event numbers and the queue they are posted and timed on.
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"

#include "base/src/events/eventQueue.h"

namespace {

bool defaultTimerStart(int32_t priority, uint32_t event, uint32_t ms) { return eventTimerStart(priority, event, ms); }

TVtClientEvents g_events;
TVtClientQueue g_queue{eventPost, defaultTimerStart, eventTimerStop};

}  // namespace

void vtclientSetEvents(const TVtClientEvents& events) { g_events = events; }
const TVtClientEvents& vtclientEvents() { return g_events; }

void vtclientSetQueue(const TVtClientQueue& queue) {
  g_queue.post = queue.post != nullptr ? queue.post : eventPost;
  g_queue.timerStart = queue.timerStart != nullptr ? queue.timerStart : defaultTimerStart;
  g_queue.timerStop = queue.timerStop != nullptr ? queue.timerStop : eventTimerStop;
}

bool vtclientPost(uint32_t event, uint32_t parameter) {
  return event != 0 && g_queue.post(kVtClientEventPriority, event, parameter);
}

bool vtclientTimerStart(uint32_t event, uint32_t ms) {
  return event != 0 && g_queue.timerStart(kVtClientEventPriority, event, ms);
}

bool vtclientTimerStop(uint32_t event) { return event != 0 && g_queue.timerStop(kVtClientEventPriority, event); }
