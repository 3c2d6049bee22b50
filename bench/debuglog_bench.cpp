// Debug-log benchmark: the caller's cost of an enabled (queued) and of a disabled message, the
// writer's lines per second, and a check that every line arrived in order per thread.
//
// The log's lines go to a temporary file (standard output is redirected inside the program);
// the figures are printed on the original standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/src/debuglog/cdebug.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 4;
constexpr int kMessages = 25000;
constexpr long kDisabledCalls = 20000000;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Counts the complete lines of the file, reading on from where the last call stopped.
class LineCounter {
public:
  explicit LineCounter(const std::string& path) : mFd(open(path.c_str(), O_RDONLY)) {}
  ~LineCounter() {
    if (mFd >= 0) close(mFd);
  }
  long count() {
    char buffer[1 << 16];
    ssize_t n;
    while (mFd >= 0 && (n = read(mFd, buffer, sizeof buffer)) > 0)
      mLines += std::count(buffer, buffer + n, '\n');
    return mLines;
  }

private:
  int mFd;
  long mLines = 0;
};

// Every "t<k> n<i>" line of the benchmark must appear, per thread in increasing order.
long linesInOrder(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  std::vector<int> next(kThreads, 0);
  long good = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    const char* at = std::strstr(line, "() - t");
    int t = -1;
    int i = -1;
    if (at == nullptr || std::sscanf(at, "() - t%d n%d", &t, &i) != 2 || t < 0 || t >= kThreads) continue;
    if (i == next[t]) {
      ++next[t];
      ++good;
    }
  }
  std::fclose(file);
  return good;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/debuglog_bench.XXXXXX";
  const int logFd = mkstemp(pattern);
  if (logFd < 0) {
    std::perror("mkstemp");
    return 1;
  }
  const std::string logPath = pattern;
  std::fflush(stdout);
  FILE* figures = fdopen(dup(1), "w");
  dup2(logFd, 1);
  close(logFd);

  Cdebug& log = Cdebug::getInstance();  // default options: queued, warnings enabled by switch
  LineCounter counter(logPath);

  // Disabled: one category that nothing enables.
  const Clock::time_point offStart = Clock::now();
  for (long i = 0; i < kDisabledCalls; ++i) CDEBUG_LOGF(LEV_DEBUG, "cBenchOff", "never %ld", i);
  const double disabledNs = micros(Clock::now() - offStart) * 1000.0 / kDisabledCalls;

  // Enabled: four threads, each call timed on its own.
  const long before = counter.count();
  std::vector<std::vector<double>> costs(kThreads, std::vector<double>(kMessages));
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &costs] {
      for (int i = 0; i < kMessages; ++i) {
        const Clock::time_point callStart = Clock::now();
        CDEBUG_LOGF(LEV_WARNING, "cBench", "t%d n%d", t, i);
        costs[t][i] = micros(Clock::now() - callStart);
      }
    });
  for (std::thread& thread : threads) thread.join();
  const Clock::time_point produced = Clock::now();

  log.flush();  // returns once every queued line is written
  const Clock::time_point written = Clock::now();
  const long arrived = counter.count() - before;

  std::vector<double> all;
  for (const auto& perThread : costs) all.insert(all.end(), perThread.begin(), perThread.end());
  std::sort(all.begin(), all.end());
  const double median = all[all.size() / 2];
  const double p99 = all[all.size() * 99 / 100];
  const double seconds = std::chrono::duration<double>(written - start).count();
  const long ordered = linesInOrder(logPath);

  std::fprintf(figures, "debuglog_enabled_median: %.3f us\n", median);
  std::fprintf(figures, "debuglog_enabled_p99: %.3f us\n", p99);
  std::fprintf(figures, "debuglog_disabled: %.1f ns\n", disabledNs);
  std::fprintf(figures, "debuglog_producer_time: %.3f s\n", std::chrono::duration<double>(produced - start).count());
  std::fprintf(figures, "debuglog_lines_per_second: %.0f lines/s\n", arrived / seconds);
  std::fprintf(figures, "debuglog_lines_arrived: %ld lines\n", arrived);
  std::fprintf(figures, "debuglog_lines_in_order: %ld lines\n", ordered);
  std::fclose(figures);
  std::remove(logPath.c_str());
  return arrived == static_cast<long>(kThreads) * kMessages && ordered == arrived ? 0 : 2;
}
