// Profiler: timer measurements, the global profiler, per-thread timers and the three dump formats.
#include "base/src/profiler/profiler.h"

#include "base/src/debuglog/cdebug.h"
#include "base/src/settings/iniFile.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace libbase {

namespace {

uint32_t now() { return uint32_t(rtkTimeMs()); }

struct Locked {
  explicit Locked(threadfunc::mutex& m) : mutex(m) { mutex.lock(); }
  ~Locked() { mutex.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  threadfunc::mutex& mutex;
};

const char* const kHeader =
    "  min[ms], max[ms], total[ms],    count, average[ms], interval[ms], usage[%], caption";

std::string row(const TProfiler::TTimer::Snapshot& s, uint32_t elapsed) {
  const double average = double(s.total) / double(s.count);
  const double interval = double(elapsed) / double(s.count);
  const double usage = double(s.total) * 100.0 / double(elapsed);
  char text[160];
  std::snprintf(text, sizeof text, "%9u,%8u,%10u,%9u,%12.3f,%13.1f,%9.3f, ", s.minimum, s.maximum, s.total, s.count,
                average, interval, usage);
  return text + s.name;
}

}  // namespace

TProfiler::TTimer::TTimer(const std::string& timerName) : name(timerName.empty() ? "ProfileTimer" : timerName) {}

TProfiler::TTimer::Snapshot TProfiler::TTimer::snapshot() {
  Locked guard(lock);
  return Snapshot{name, minimum, maximum, total, count};
}

TProfiler::TProfiler(const std::string& profilerName)
    : m_name(profilerName),
      m_dumpPath(combinePath(".", profilerName)),
      m_dumpSlot([this](std::string name) {
        if (addressed(name)) dump();
      }),
      m_formatSlot([this](std::string name, DumpFormat format) {
        if (!addressed(name)) return;
        Locked guard(m_lock);
        m_dumpFormat = format;
      }),
      m_clearSlot([this](std::string name, bool flag) {
        if (!addressed(name)) return;
        Locked guard(m_lock);
        m_clearOnDump = flag;
      }) {}

TProfiler::~TProfiler() = default;

TProfiler& TProfiler::getGlobalProfiler() {
  static TProfiler profiler("GlobalProfiler");
  return profiler;
}

TProfiler::TTimer* TProfiler::registerTimer(const std::string& name, bool start) {
  return getGlobalProfiler().addTimer(name, start);
}

TProfiler::TTimer* TProfiler::addTimer(const std::string& name, bool start) {
  std::unique_ptr<TTimer> timer(new TTimer(name));
  TTimer* result = timer.get();
  if (start) startTimer(result);
  Locked guard(m_lock);
  m_timers.push_back(std::move(timer));
  return result;
}

void TProfiler::startTimer(TTimer* timer) {
  if (!timer) return;
  Locked guard(timer->lock);
  timer->startTime = now();
  timer->pausedTotal = 0;
  timer->paused = false;
  timer->running = true;
}

void TProfiler::stopTimer(TTimer* timer) {
  if (!timer) return;
  Locked guard(timer->lock);
  if (!timer->running) return;
  const uint32_t t = now();
  if (timer->paused) {
    timer->pausedTotal += t - timer->pauseStart;
    timer->paused = false;
  }
  const uint32_t measured = t - timer->startTime - timer->pausedTotal;
  timer->total += measured;
  if (measured < timer->minimum) timer->minimum = measured;
  if (measured > timer->maximum) timer->maximum = measured;
  ++timer->count;
  timer->running = false;
}

void TProfiler::pauseTimer(TTimer* timer) {
  if (!timer) return;
  Locked guard(timer->lock);
  timer->pauseStart = now();
  timer->paused = true;
}

void TProfiler::resumeTimer(TTimer* timer) {
  if (!timer) return;
  Locked guard(timer->lock);
  if (!timer->paused) return;
  timer->pausedTotal += now() - timer->pauseStart;
  timer->paused = false;
}

std::string TProfiler::formatName(DumpFormat format) {
  switch (format) {
    case DumpCsv: return "csv";
    case DumpIni: return "ini";
    default: return "cout";
  }
}

std::string TProfiler::formatDuration(uint32_t ms) {
  const uint32_t hours = ms / 3600000u;
  const uint32_t minutes = (ms / 60000u) % 60u;
  const double seconds = double(ms % 60000u) / 1000.0;
  char text[48];
  if (hours > 0) std::snprintf(text, sizeof text, "%u:%02u:%06.3f", hours, minutes, seconds);
  else std::snprintf(text, sizeof text, "%u:%06.3f", minutes, seconds);
  return text;
}

void TProfiler::dump() {
  uint32_t elapsed;
  std::vector<TTimer*> timers;
  DumpFormat format;
  std::string path;
  {
    Locked guard(m_lock);
    elapsed = now() - m_lastClear;
    for (const auto& timer : m_timers) timers.push_back(timer.get());
    format = m_dumpFormat;
    path = m_dumpPath;
  }
  std::string console = "\n" + m_name + ": time since clear " + std::to_string(elapsed) + "[ms] (" +
                        formatDuration(elapsed) + ") format: " + formatName(format) + "\n";
  if (elapsed > 0) {
    int csv = -1;
    std::unique_ptr<TIniFile> ini;
    if (format == DumpConsole) {
      console += "  -----------------------------------------------------------------------------------\n";
      console += std::string(kHeader) + "\n";
    } else if (format == DumpCsv) {
      const std::string file = path + ".csv";
      if (filefunc::fileExists(file)) filefunc::fileDelete(file);
      csv = filefunc::fileOpen(file, filefunc::kOpenWriteTruncate);
      if (csv >= 0) filefunc::fileWriteLine(csv, std::string(kHeader));
    } else {
      const std::string file = path + ".ini";
      if (filefunc::fileExists(file)) filefunc::fileDelete(file);
      ini.reset(new TIniFile(file));
    }
    for (TTimer* timer : timers) {
      const TTimer::Snapshot s = timer->snapshot();
      if (s.count == 0) continue;
      if (format == DumpConsole) {
        console += row(s, elapsed) + "\n";
      } else if (format == DumpCsv) {
        if (csv >= 0) filefunc::fileWriteLine(csv, row(s, elapsed));
      } else {
        ini->setIntValue(s.name, "minimum", int(s.minimum));
        ini->setIntValue(s.name, "maximum", int(s.maximum));
        ini->setIntValue(s.name, "total", int(s.total));
        ini->setIntValue(s.name, "count", int(s.count));
        ini->setValue(s.name, "average", double(s.total) / double(s.count), 3);
        ini->setValue(s.name, "interval", double(elapsed) / double(s.count), 3);
        ini->setValue(s.name, "usage", double(s.total) * 100.0 / double(elapsed), 3);
        ini->setValue(s.name, "caption", s.name);
      }
    }
    if (csv >= 0) filefunc::fileClose(csv);
    if (ini) ini->saveFile(path + ".ini");
    if (format == DumpConsole) console += "\n";
  }
  std::fwrite(console.data(), 1, console.size(), stdout);
  std::fflush(stdout);
  if (clearOnDump()) clear();
}

void TProfiler::clear() {
  Locked guard(m_lock);
  for (const auto& timer : m_timers) {
    Locked timerGuard(timer->lock);
    timer->minimum = 0xFFFFFFFFu;
    timer->maximum = 0;
    timer->total = 0;
    timer->count = 0;
    timer->running = false;
    timer->paused = false;
    timer->startTime = 0;
  }
  m_lastClear = now();
}

void TProfiler::setDumpFolder(const std::string& folder) {
  Locked guard(m_lock);
  m_dumpPath = combinePath(folder, m_name);
}

TProfiler::DumpFormat TProfiler::dumpFormat() {
  Locked guard(m_lock);
  return m_dumpFormat;
}

bool TProfiler::clearOnDump() {
  Locked guard(m_lock);
  return m_clearOnDump;
}

std::string TProfiler::dumpPath() {
  Locked guard(m_lock);
  return m_dumpPath;
}

TProfiler::ProfileTimer::ProfileTimer(const std::string& name, bool startNow)
    : m_name(name.empty() ? "ProfileTimer" : name) {
  if (startNow) start();
}

TProfiler::TTimer* TProfiler::ProfileTimer::current(bool create) {
  const int32_t tid = threadfunc::threadTid();
  Locked guard(m_lock);
  auto found = m_timers.find(tid);
  if (found != m_timers.end()) return found->second;
  if (!create) return nullptr;
  TTimer* timer = registerTimer(m_name + "_t" + std::to_string(tid) + "_p" + std::to_string(threadfunc::threadPriority()));
  m_timers.emplace(tid, timer);
  return timer;
}

void TProfiler::ProfileTimer::start() { startTimer(current(true)); }
void TProfiler::ProfileTimer::pause() { pauseTimer(current(false)); }
void TProfiler::ProfileTimer::resume() { resumeTimer(current(false)); }
void TProfiler::ProfileTimer::stop() { stopTimer(current(false)); }

double profilerSelfTest(bool enabled) {
  const char* category = "cProfilerTestTiming";
  Cdebug::getInstance().setRuleLevel(category, LEV_DEBUG, enabled);
  const uint32_t begin = now();
  TProfiler::TTimer* timer =
      TProfiler::registerTimer(std::string("ProfilerTestTimer") + (enabled ? "Enabled" : "Disabled"));
  for (int i = 0; i < 10000; ++i) {
    if (Cdebug::getInstance().isEnabled(category, LEV_DEBUG)) TProfiler::startTimer(timer);
    if (Cdebug::getInstance().isEnabled(category, LEV_DEBUG)) TProfiler::stopTimer(timer);
  }
  return double(now() - begin) * 1000.0 / 10000.0;
}

}  // namespace libbase
