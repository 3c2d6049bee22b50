// Profiler: named timers with minimum, maximum, total and count, dumped to the console, csv or ini.
#pragma once

#include "base/src/sigslot/libbaseSignal.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace libbase {

class TProfiler {
public:
  enum DumpFormat : int32_t { DumpConsole = 0, DumpCsv = 1, DumpIni = 2 };

  // One timer's statistics, guarded by its own lock.
  class TTimer {
  public:
    explicit TTimer(const std::string& name);
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    struct Snapshot {
      std::string name;
      uint32_t minimum, maximum, total, count;
    };
    Snapshot snapshot();

  private:
    friend class TProfiler;
    threadfunc::mutex lock;
    std::string name;
    uint32_t minimum = 0xFFFFFFFFu;
    uint32_t maximum = 0;
    uint32_t total = 0;
    uint32_t startTime = 0;
    uint32_t pausedTotal = 0;
    uint32_t pauseStart = 0;
    uint32_t count = 0;
    // Separate flags: a clock reading of 0 is a valid start or pause time.
    bool running = false;
    bool paused = false;
  };

  // Times the enclosing block with the timer.
  class Scope {
  public:
    explicit Scope(TTimer* timer) : m_timer(timer) { TProfiler::startTimer(m_timer); }
    ~Scope() { TProfiler::stopTimer(m_timer); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    TTimer* m_timer;
  };

  // One timer per thread under a common name, registered with the global profiler on first use.
  class ProfileTimer {
  public:
    explicit ProfileTimer(const std::string& name, bool start = false);
    ProfileTimer(const ProfileTimer&) = delete;
    ProfileTimer& operator=(const ProfileTimer&) = delete;
    void start();
    void pause();
    void resume();
    void stop();

  private:
    TTimer* current(bool create);
    threadfunc::mutex m_lock;
    std::string m_name;
    std::unordered_map<int32_t, TTimer*> m_timers;
  };

  explicit TProfiler(const std::string& name);
  virtual ~TProfiler();
  TProfiler(const TProfiler&) = delete;
  TProfiler& operator=(const TProfiler&) = delete;

  static TProfiler& getGlobalProfiler();
  // Adds a timer to the global profiler.
  static TTimer* registerTimer(const std::string& name, bool start = false);

  TTimer* addTimer(const std::string& name, bool start = false);
  static void startTimer(TTimer* timer);
  static void stopTimer(TTimer* timer);
  static void pauseTimer(TTimer* timer);
  static void resumeTimer(TTimer* timer);

  void dump();
  void clear();
  void setDumpFolder(const std::string& folder);

  const std::string& name() const { return m_name; }
  DumpFormat dumpFormat();
  bool clearOnDump();
  std::string dumpPath();

  // Requests from the profiler settings file: each acts when the name is empty or this profiler's.
  Slot<std::string>& dumpSlot() { return m_dumpSlot; }
  Slot<std::string, DumpFormat>& formatSlot() { return m_formatSlot; }
  Slot<std::string, bool>& clearSlot() { return m_clearSlot; }

  static std::string formatName(DumpFormat format);
  // "H:MM:SS.sss" from one hour on, "M:SS.sss" below.
  static std::string formatDuration(uint32_t ms);

private:
  bool addressed(const std::string& name) const { return name.empty() || name == m_name; }

  std::string m_name;
  std::list<std::unique_ptr<TTimer>> m_timers;
  DumpFormat m_dumpFormat = DumpConsole;
  uint32_t m_lastClear = 0;
  bool m_clearOnDump = true;
  std::string m_dumpPath;
  threadfunc::mutex m_lock;
  // Last, so that they are disconnected before anything they use is destroyed.
  Slot<std::string> m_dumpSlot;
  Slot<std::string, DumpFormat> m_formatSlot;
  Slot<std::string, bool> m_clearSlot;
};

// Microseconds per start and stop of a timer guarded by a debug-log rule that is on or off.
double profilerSelfTest(bool enabled);

}  // namespace libbase
