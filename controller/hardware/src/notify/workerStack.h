// Stack size of the controller's worker threads (notification workers, sensor readers, the
// converter and regulation threads).
#pragma once

#include <cstdint>

namespace Ardmoor {

// The thread runtime's minimum of 16 KiB is not enough for what these threads do: the first
// debug-log message of a process sets the log up on the caller's stack (files read, rules
// parsed), and string streams and file streams need several KiB each on a 64-bit machine.
constexpr uint32_t kWorkerStackSize = 65536;

}  // namespace Ardmoor
