// The repeated write of a module driver's socket (template part of moduleSocket.h).
#pragma once

#include "controller/hardware/src/modules/moduleSocket.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

template <typename Late>
ModuleSocket::TWrite ModuleSocket::write(const can_frame& frame, const std::atomic<bool>& running, int deadlineMs,
                                         Late onLate) {
  const int32_t deadline = rtkTimeMs() + deadlineMs;
  for (;;) {
    bool retry = false;
    const TWrite result = writeOnce(frame, retry);
    if (result == TWrite::Ok) return result;
    if (rtkTimeMs() - deadline >= 0) onLate();
    if (!retry || !running.load()) return result;
  }
}

}  // namespace Ardmoor
