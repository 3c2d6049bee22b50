// Event timers: sixteen one-shot or periodic timers that post their event into the event queue
// (evq.h) from one timer thread. Used by glenrick and Bellhaven.
#pragma once

#include <cstdint>

constexpr uint32_t EV_TIMER_SLOTS = 16;

// Sets up the slots and starts the timer thread; starts are refused before it. Once per process
// (a later call only frees every slot again).
void ev_timerInit();

// One-shot: posts (port, event, parameter) once after ms. A running one-shot of the same event
// is restarted with the new time. False when the port is not 0, before ev_timerInit, or when all
// sixteen slots are in use.
bool ev_timerStart(uint32_t port, uint32_t event, uint32_t ms);
bool ev_timerStart(uint32_t port, uint32_t event, uint32_t parameter, uint32_t ms);
// Periodic, every ms without drift (missed periods follow at 1 ms intervals); a periodic and a
// one-shot timer of one event are two slots. ms 0 stops the event's timer (ev_timerStop).
bool ev_timerStartPeriodic(uint32_t port, uint32_t event, uint32_t ms);
bool ev_timerStartPeriodic(uint32_t port, uint32_t event, uint32_t parameter, uint32_t ms);
// Stops the lowest slot that last carried the event, whatever its kind; true when there was one
// (also for a one-shot that has already fired, whose free slot keeps its event).
bool ev_timerStop(uint32_t port, uint32_t event);

// Bellhaven's shut-down: frees every slot and refuses later starts until ev_timerInit; expiries
// still under way are ignored.
void ev_timerClearAll();
