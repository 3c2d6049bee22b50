// Benchmark of the regulation: processor time per regulation step (10 000 steps, the "01,"
// record formatted), and the period of the "01," records of the update thread at 50 ms.
//
//   regulation_bench [seconds of the period run, default 60]
// link: ctrlregulation ctrlhw ctrlbase ipc base linuxbase rtkernel
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/src/values/bitArray.h"
#include "controller/hardware/src/records/recordLog.h"
#include "controller/regulation/src/pulsaraRegulation.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

using Ardmoor::PulsaraRegulation;
using libbase::TParam;

double seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
  return values[index];
}

// A data-logging stream that is on and keeps only the arrival time of each "01," line.
class TimingLog : public Ardmoor::RecordLog {
public:
  bool isStreamEnabled(int stream) override { return stream == Ardmoor::kRegulationStream; }
  void logLine(const std::string& line) override {
    if (line.compare(0, 3, "01,") != 0 || line.compare(0, 5, "01,50") == 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_times.push_back(seconds(CLOCK_MONOTONIC));
  }
  bool isDebugLogActive() override { return false; }
  bool isRecordTypeEnabled(int) override { return false; }
  void logRecord(int, const std::string&) override {}
  std::vector<double> times() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_times;
  }

private:
  std::mutex m_mutex;
  std::vector<double> m_times;
};

void configure(PulsaraRegulation& regulation) {
  regulation.setRegulationMode(1);
  regulation.setPressureTargets(TParam<int32_t>(3000), TParam<int32_t>(600), TParam<int32_t>(6000));
  regulation.setActualPressure(3100);
  regulation.setMeasuredFlow(100000);
  regulation.setAppliedDuty(400);
  BitArray states;
  states.setSize(24);
  states.setRange(0, 24, true);
  regulation.setSectionStates(states);
  regulation.executeCommand(PulsaraRegulation::kCmdEndHold);
  regulation.setFlowTarget(100000);
}

void benchSteps() {
  TimingLog log;
  double now = 0.0;
  PulsaraRegulation regulation(nullptr, &log, [&now] { return now; });
  configure(regulation);
  constexpr int kSteps = 10000;
  const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
  for (int i = 0; i < kSteps; ++i) {
    now += 0.05;
    regulation.setActualPressure(3000 + (i % 7) * 20);
    regulation.runUpdate();
    regulation.popEvent();
  }
  const double perStep = (seconds(CLOCK_THREAD_CPUTIME_ID) - start) / kSteps;
  std::printf("regulation_update_cpu: %.2f us\n", perStep * 1e6);
}

void benchPeriod(int runSeconds) {
  TimingLog log;
  {
    PulsaraRegulation regulation(nullptr, &log);
    configure(regulation);
    regulation.setUpdateInterval(50);
    regulation.startUpdateThread();
    threadfunc::sleep(runSeconds * 1000);
  }
  const std::vector<double> times = log.times();
  std::vector<double> periods;
  for (size_t i = 1; i < times.size(); ++i) periods.push_back((times[i] - times[i - 1]) * 1000.0);
  std::printf("regulation_record_period_p50: %.2f ms\n", percentile(periods, 0.50));
  std::printf("regulation_record_period_p99: %.2f ms\n", percentile(periods, 0.99));
  std::printf("regulation_records: %zu count\n", times.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int runSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  benchSteps();
  benchPeriod(runSeconds);
  threadfunc::TTimerBase::stopTimerThread();
  return 0;
}
