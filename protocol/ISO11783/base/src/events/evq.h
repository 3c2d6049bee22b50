// The multiplexer's event queue: numbered events with a 32-bit parameter, posted from any thread
// or a signal handler and handed one at a time to the one handler on the processing thread.
//
// One module serves the three programs that carry it, chosen when the queue is set up:
// - EVQ_RING (glenrick, Bellhaven): a ring of 200 events and a wake-up byte queue; evqProcess
//   sleeps until an event was posted and calls the handler once per accepted post.
// - EVQ_POLLED (Eskdale): the same ring without wake-ups; evqProcess returns 0 at once when
//   nothing waits, otherwise handles one event and returns 1. The caller polls.
// - EVQ_LIST (Fenwold): an unbounded first-in first-out list and a counting semaphore; the
//   handler is called only for events other than 0.
// The port argument is kept for a multi-port design; only port 0 exists, any other is refused.
#pragma once

#include <cstdint>

enum EvqVariant : uint32_t {
  EVQ_RING = 0,
  EVQ_POLLED = 1,
  EVQ_LIST = 2,
};

constexpr uint32_t EVQ_RING_SIZE = 200;

using EvqHandler = void (*)(uint32_t event, uint32_t parameter);

struct EvqEvent {
  uint32_t event;
  uint32_t parameter;
  uint32_t port;
};

// Clears the queue and the last-event record and selects the variant (EVQ_RING by default).
// Call it before the first post; events still waiting are dropped.
void evqInit(EvqVariant variant = EVQ_RING);
EvqVariant evqVariant();

// Stores the event (0 is not a valid event). False when the port is not 0 or the ring is full;
// the event is lost then. Safe from any thread; not from a signal handler, since it takes the
// process-wide critical section (a handler sets a flag that the main loop turns into a post).
bool evqPost(uint32_t port, uint32_t event, uint32_t parameter);
// Takes the next event of port 0: its code, 0 when none; *parameter (when given) its parameter.
uint32_t evqGet(uint32_t* parameter);
uint32_t evqGetPort(uint32_t port, uint32_t* parameter);
// Copies the last event taken; false when the last take found nothing.
bool evqLastEvent(EvqEvent* last);
// True while an event waits; clears the pending mark when the queue is empty.
bool evqPending();
bool evqHasEvent(uint32_t port);
// One processing step on the one processing thread (see the variants above).
int32_t evqProcess();
void evqRegisterHandler(EvqHandler handler);
