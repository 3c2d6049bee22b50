// The raw CAN socket of a boom-network module driver (boom interface, input/output, angular rate):
// one receive filter, a 1 s receive time-out, and the write that is repeated while the interface's
// queue is full until a deadline.
#pragma once

#include <linux/can.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/base/src/can/canSocket.h"

namespace Ardmoor {

// 0x18EF0000 | destination << 8 | source with the extended-frame flag.
inline uint32_t moduleFrameId(uint32_t destination, uint32_t source) {
  return CAN_EFF_FLAG | 0x18EF0000u | (destination & 0xFF) << 8 | (source & 0xFF);
}
// Every identifier bit but the three priority bits, and the extended-frame flag.
constexpr uint32_t kModuleFilterMask = 0x83FFFFFFu;

// A module driver built with this mark has no thread and opens no socket: only the decoding of
// the frames handed to it, its events and its values work (tests and fuzz targets, which would
// otherwise race the thread's loss handling on a missing bus).
struct TWithoutThread {};
constexpr TWithoutThread kWithoutThread{};

class ModuleSocket {
public:
  // Opens the interface with one filter that passes frames from source to destination (any
  // priority). Failures are printed with the label of the failing step and leave the socket closed.
  bool open(const std::string& interface, uint32_t destination, uint32_t source);
  void close() { m_socket.reset(); }
  bool isOpen() const { return m_socket != nullptr; }

  enum class TWrite { Ok, Short, Failed };
  // Writes, repeating on EINTR and, after 10 ms, on ENOBUFS while running is set; onLate runs after
  // each failed attempt once deadlineMs has passed.
  template <typename Late>
  TWrite write(const can_frame& frame, const std::atomic<bool>& running, int deadlineMs, Late onLate);
  // One frame; Timeout after the receive time-out.
  libbase::TCanResult read(can_frame& frame);
  int lastError() const { return m_socket ? m_socket->lastError() : EBADF; }

private:
  TWrite writeOnce(const can_frame& frame, bool& retry);
  std::unique_ptr<libbase::TCanSocket> m_socket;
};

}  // namespace Ardmoor

#include "controller/hardware/src/modules/moduleSocketWrite.h"
