// Test support: collects the events posted to the process-wide event queue.
#pragma once

#include "base/src/events/eventQueue.h"

#include <cstdint>
#include <utility>
#include <vector>

class EventRecorder {
public:
  using Event = std::pair<uint32_t, uint32_t>;  // {event, parameter}

  // Starts from an empty queue: what earlier cases left in it is dispatched and dropped here.
  // Clearing it instead would leave the wake-ups of the cleared events behind, and a later
  // dispatch would then return at once without the event it was meant for.
  EventRecorder() {
    current() = this;
    eventSetHandler(handle);
    drain();
    m_events.clear();
  }
  ~EventRecorder() {
    eventSetHandler(nullptr);
    current() = nullptr;
  }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // Dispatches every event posted so far and returns them in dispatch order.
  std::vector<Event> drain() {
    m_events.clear();
    m_done = false;
    eventPost(2, kSentinel, 0);
    while (!m_done) eventDispatch();
    return m_events;
  }

  // How many times the event was among the drained ones.
  static size_t count(const std::vector<Event>& events, uint32_t event) {
    size_t n = 0;
    for (const Event& e : events) n += e.first == event ? 1 : 0;
    return n;
  }

private:
  static constexpr uint32_t kSentinel = 0xFFFF0001u;

  static EventRecorder*& current() {
    static EventRecorder* recorder = nullptr;
    return recorder;
  }
  static void handle(uint32_t event, uint32_t parameter) {
    EventRecorder* self = current();
    if (!self) return;
    if (event == kSentinel) self->m_done = true;
    else self->m_events.emplace_back(event, parameter);
  }

  std::vector<Event> m_events;
  bool m_done = false;
};
