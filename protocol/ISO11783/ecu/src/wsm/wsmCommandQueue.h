// A queue of VT commands: a fixed number of places that callers pace themselves by, and an ordered
// backlog behind them that takes a burst beyond the places instead of losing it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace DorezuDezez {

class TVtCommandQueue {
public:
  // A burst may fill this many times the places once more before a command is refused: the
  // session restored after a return of the controller service sends several hundred at once.
  static constexpr uint32_t kBacklogFactor = 8;

  explicit TVtCommandQueue(uint16_t places);
  TVtCommandQueue(const TVtCommandQueue&) = delete;
  TVtCommandQueue& operator=(const TVtCommandQueue&) = delete;

  // Takes the packet on success; on a full backlog the caller keeps it.
  bool tryPush(TMuxPacket* packet);
  // The oldest command, or false when none waits.
  bool tryPop(TMuxPacket** out);
  // Commands waiting, in the places and the backlog.
  int32_t count() const;
  // Places free; 0 while the backlog holds anything.
  int32_t freeCount() const;
  // Deletes every command waiting.
  void clear();

private:
  const uint32_t m_places;
  const uint32_t m_limit;
  mutable threadfunc::mutex m_mutex;
  std::deque<std::unique_ptr<TMuxPacket>> m_commands;
};

}  // namespace DorezuDezez
