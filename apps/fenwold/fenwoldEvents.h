// Fenwold's events on the process event queue, each posted with priority 0 and parameter 0.
#pragma once

#include <cstdint>

namespace fenwold {

enum : uint32_t {
  EV_QUIT = 21,            // SIGINT or SIGTERM
  EV_NO_CLIENTS = 22,      // the server's last client has disconnected
  EV_STOP_WHEN_IDLE = 23,  // a client sent command 1005
  EV_START_UPLOAD = 24,    // the server accepted an upload request
  EV_CHECK_STOP = 25,      // a stop waits for the running upload: look whether it has ended
};

// Posts one of the events above.
bool postEvent(uint32_t event);

}  // namespace fenwold
