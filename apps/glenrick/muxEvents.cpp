// glenrick's event handler.
#include "apps/glenrick/muxEvents.h"

#include <atomic>

#include "base/src/serial/comselect.h"

namespace {
std::atomic<bool> g_quit{false};
}

void muxEventHandler(uint32_t event, uint32_t) {
  switch (event) {
    case MUX_EVENT_100MS: comselectPoll(); break;
    case MUX_EVENT_QUIT: g_quit = true; break;
    default: break;
  }
}

bool muxQuitRequested() { return g_quit.load(); }
