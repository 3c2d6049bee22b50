// The VT client's events: the numbers the linking program gives them, and the event queue and timers they go through.
//
// The VT client posts and times its events on the process-wide event queue with priority 2.
// Their numbers are the program's (its event table): it hands them in with ECU control's
// application table (ecu_ctrl.h). An event number of 0 means that the program has none for it;
// such an event is not posted and its timer not started. Unit tests replace the queue.
#pragma once

#include <cstdint>

struct TVtClientEvents {
  uint32_t timer100ms = 0;             // periodic, acted on by ECU control
  uint32_t timer1000ms = 0;            // periodic, acted on by ECU control and the transfers' watchdog
  uint32_t messageReceived = 0;        // the working-set master client queued a message (parameter: working set)
  uint32_t poolReadyForUpload = 0;     // a pool was created; top byte of the parameter: the creation count
  uint32_t poolUploaded = 0;           // the pool is active on the VT for the first time
  uint32_t versionRequestTimeout = 0;  // Get, Delete, Load or Store Version unanswered for 1500 ms
  uint32_t languageChanged = 0;        // a language pool reached the VT
  uint32_t decimalPointChanged = 0;
  uint32_t timeDateFormatChanged = 0;
  uint32_t unitsChanged = 0;
  uint32_t memoryRequestTimeout = 0;   // Get Memory unanswered for 1500 ms
};

// The queue and timer functions the VT client uses (by default those of the process-wide queue).
struct TVtClientQueue {
  bool (*post)(int32_t priority, uint32_t event, uint32_t parameter) = nullptr;
  bool (*timerStart)(int32_t priority, uint32_t event, uint32_t ms) = nullptr;
  bool (*timerStop)(int32_t priority, uint32_t event) = nullptr;
};

constexpr int32_t kVtClientEventPriority = 2;

void vtclientSetEvents(const TVtClientEvents& events);
const TVtClientEvents& vtclientEvents();
// Null members restore the process-wide queue's functions.
void vtclientSetQueue(const TVtClientQueue& queue);

// Post, start and stop through the queue in use; nothing for event number 0.
bool vtclientPost(uint32_t event, uint32_t parameter);
bool vtclientTimerStart(uint32_t event, uint32_t ms);
bool vtclientTimerStop(uint32_t event);
