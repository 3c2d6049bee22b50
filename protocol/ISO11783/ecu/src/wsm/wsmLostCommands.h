// The log's account of VT commands lost to full queues: the first loss is told at once, and the
// rest of a burst (how many, the first and the last) once its window of 2 s has passed.
#pragma once

#include <cstdint>
#include <mutex>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace DorezuDezez {

// What a lost command was, for the log: its function code and the object id that most commands
// carry in their next two bytes (65535 where the command is shorter).
struct TLostCommand {
  uint8_t functionCode = 0;
  uint16_t objectId = 0xFFFF;
};
TLostCommand lostCommandOf(uint32_t length, const uint8_t* data);

// Thread-safe: losses are noted on the senders' threads, windows are told on the client's own.
class TLostCommandReport {
public:
  static constexpr int64_t kWindowMs = 2000;

  // The commands one window lost, the one that opened it among them.
  struct TWindow {
    uint32_t count = 0;
    TLostCommand first;
    TLostCommand last;
    int64_t spanMs = 0;  // from the first loss to the last
  };
  struct TNoted {
    bool opened = false;  // this loss opened a window: tell it now
    bool ended = false;   // and the window before it, which had ended untold: tell that first
    TWindow endedWindow;
  };

  TNoted note(const TLostCommand& lost, int64_t nowMs);
  // The window that has ended by now, when it lost more than the command that opened it (that
  // one was told); a window of one loss ends without a word.
  bool takeEnded(int64_t nowMs, TWindow& out);
  // Ends the open window whatever its time (its client goes), as takeEnded does.
  bool takeOpen(TWindow& out);
  // Milliseconds until the open window ends (0 once it has), or -1 when none is open.
  int64_t msToEnd(int64_t nowMs) const;

private:
  bool closeLocked(TWindow& out);

  mutable threadfunc::mutex m_mutex;
  bool m_open = false;
  int64_t m_firstMs = 0;
  int64_t m_lastMs = 0;
  TWindow m_window;
};

}  // namespace DorezuDezez
