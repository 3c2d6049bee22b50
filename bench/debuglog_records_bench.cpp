// The controller's debug log under load: 200000 records from 4 threads. Prints the caller's cost
// per record, the time the writer needs to drain after the last record, and checks that every
// line reached the files, each thread's in the order it logged them.
// link: ctrlbase ipc pulsara base linuxbase rtkernel
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/base/src/logging/debugLog.h"
#include "tests/support/testFolder.h"

int main() {
  using Clock = std::chrono::steady_clock;
  constexpr int kThreads = 4;
  constexpr int kRecords = 200000 / kThreads;
  TestFolder folder;
  std::filesystem::create_directory(folder / "debug");
  double costNs = 0;
  double drainMs = 0;
  {
    ardmoor::DebugLog log(folder / "amdebug.cfg", folder / "debug/amdebug.txt", folder / "usb");
    log.recordTypeRequest.emit("Reg", true);
    log.logActiveRequest.emit(true);
    if (!log.isActive()) return 1;
    std::vector<double> perThread(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const std::string prefix = "t" + std::to_string(t) + ",";
        const auto start = Clock::now();
        for (int i = 0; i < kRecords; ++i) log.log(ardmoor::DebugLog::KindReg, prefix + std::to_string(i));
        perThread[t] = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kRecords;
      });
    }
    for (std::thread& thread : threads) thread.join();
    const auto stop = Clock::now();
    log.logActiveRequest.emit(false);  // writes what is queued, then joins the writer
    drainMs = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
    for (double cost : perThread) costNs += cost / kThreads;
  }

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "debug")) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<int> next(kThreads, 0);
  long lines = 0;
  for (const std::string& file : files) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(",Reg,t");
      if (at == std::string::npos) continue;
      const int thread = line[at + 6] - '0';
      const int number = std::atoi(line.c_str() + at + 8);
      if (thread < 0 || thread >= kThreads || number != next[thread]) {
        std::printf("debuglog_order: broken at thread %d record %d\n", thread, number);
        return 1;
      }
      ++next[thread];
      ++lines;
    }
  }
  std::printf("debuglog_record_cost: %.0f ns\n", costNs);
  std::printf("debuglog_drain: %.1f ms\n", drainMs);
  std::printf("debuglog_lines_in_order: %ld lines\n", lines);
  std::printf("debuglog_files: %zu files\n", files.size());
  return lines == kThreads * kRecords ? 0 : 1;
}
