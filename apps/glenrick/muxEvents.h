// glenrick's event table and the one handler of its event queue, run on the main thread.
#pragma once

#include <cstdint>

constexpr uint32_t MUX_EVENT_100MS = 5;    // periodic: one step of the service-port selection
constexpr uint32_t MUX_EVENT_1000MS = 9;   // periodic: nothing yet
constexpr uint32_t MUX_EVENT_QUIT = 21;    // a stop signal came

void muxEventHandler(uint32_t event, uint32_t parameter);
bool muxQuitRequested();
