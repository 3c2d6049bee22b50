// Whether the bridge still hears glenrick while its connections stay open: the own control
// function's connection is pinged once a second (glenrick's socket layer answers every ping, busy
// bus or idle), and every packet on either connection counts as hearing it. A glenrick that is
// stopped or hung keeps its connections but answers nothing, and neither does a bus link of a
// bridge that itself stood still: both are silences, in which the OEM controller's messages could
// not reach the bridge either.
#pragma once

#include <atomic>
#include <cstdint>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Bellhaven {

class TGlenrickHearing {
public:
  // Longer than a ping's period with its answer's way on a loaded machine: a glenrick that runs is
  // heard at least this often.
  static constexpr int64_t kSilenceMs = 1800;
  static constexpr int64_t kSampleMs = 100;

  TGlenrickHearing(DorezuDezez::IsobusMuxClient& own, DorezuDezez::IsobusMuxClient& remote);
  ~TGlenrickHearing();
  TGlenrickHearing(const TGlenrickHearing&) = delete;
  TGlenrickHearing& operator=(const TGlenrickHearing&) = delete;

  // Starts the pings and the watch of what arrives.
  void start();
  // Ends both threads. The pings end only with the own connection, which this ends for good: for
  // the program's shutdown.
  void stop();

  // How long nothing has come on either connection (0 while it is heard).
  int64_t silentForMs() const;
  // How long ago the last silence ended; -1 when there was none.
  int64_t sinceSilenceEndedMs() const;

private:
  static void* pingThread(void* self);
  static void* watchThread(void* self);
  void pingLoop();
  void watchLoop();
  uint32_t heardCount() const;
  bool stopped();

  DorezuDezez::IsobusMuxClient& m_own;
  DorezuDezez::IsobusMuxClient& m_remote;
  threadfunc::mutex m_lock;
  threadfunc::condition m_wake;
  bool m_stop = false;  // under m_lock
  threadfunc::TThreadHandle m_pingThread = 0;
  threadfunc::TThreadHandle m_watchThread = 0;
  std::atomic<int64_t> m_heardAtMs{0};
  std::atomic<int64_t> m_silenceEndedAtMs{-1};
};

// The program's instance; null without one.
extern TGlenrickHearing* glenrickHearing;

}  // namespace Bellhaven
