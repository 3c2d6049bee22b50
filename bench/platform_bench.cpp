// Benchmark of the hardware platform: processor time of the platform thread while its
// accelerometer notifies 100 times a second (records fed through a FIFO in a fake device tree).
//
//   platform_bench [seconds, default 10]
// link: ctrlhw ctrlbase ipc base linuxbase rtkernel
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/input/inputRecord.h"
#include "controller/hardware/src/platform/hardwarePlatform.h"
#include "controller/hardware/src/records/recordLog.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

std::set<int> threadIds() {
  std::set<int> ids;
  DIR* folder = opendir("/proc/self/task");
  if (folder == nullptr) return ids;
  while (dirent* entry = readdir(folder)) {
    const int id = std::atoi(entry->d_name);
    if (id > 0) ids.insert(id);
  }
  closedir(folder);
  return ids;
}

// Time one thread has spent on a processor, in seconds (the scheduler's nanosecond count).
double threadCpu(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  unsigned long long runNs = 0;
  in >> runNs;
  return static_cast<double>(runNs) / 1e9;
}

std::vector<uint8_t> record(uint16_t type, uint16_t code, int32_t value) {
  Ardmoor::InputRecord r;
  r.type = type;
  r.code = code;
  r.value = value;
  return Ardmoor::encodeInputRecord(r);
}

// The accelerometer stream is on, its lines are dropped: the formatting is part of the cost.
class DroppingLog : public Ardmoor::RecordLog {
public:
  bool isStreamEnabled(int stream) override { return stream == Ardmoor::kAccelerometerStream; }
  void logLine(const std::string&) override {}
  bool isDebugLogActive() override { return false; }
  bool isRecordTypeEnabled(int) override { return false; }
  void logRecord(int, const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int runSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  char pattern[] = "/tmp/nozzle-platform-bench-XXXXXX";
  const std::string root = mkdtemp(pattern);
  std::filesystem::create_directories(root + "/dev/input");
  mkfifo((root + "/dev/input/event0").c_str(), 0600);
  const int device = open((root + "/dev/input/event0").c_str(), O_RDWR | O_CLOEXEC);
  filefunc::setDeviceRootForTest(root);

  DroppingLog log;
  Cdebug::getInstance();  // the debug log's threads exist before the platform's are counted
  const std::set<int> before = threadIds();
  double cpu = 0.0;
  int notifications = 0;
  {
    Ardmoor::HardwarePlatform platform("vantry", 1, nullptr, &log);
    // New now: the platform thread (and the idle writer of the reference vector).
    std::set<int> platformThreads = threadIds();
    for (int id : before) platformThreads.erase(id);
    platform.addEmbeddedAccelerometer();

    auto write = [device](const std::vector<uint8_t>& bytes) {
      if (::write(device, bytes.data(), bytes.size()) < 0) std::perror("platform_bench: write");
    };
    write(record(4, 2, 1000));
    for (int i = 0; i < 55; ++i) write(record(0, 0, 0));  // settling
    threadfunc::sleep(500);
    std::map<int, double> start;
    for (int id : platformThreads) start[id] = threadCpu(id);
    for (int i = 0; i < runSeconds * 100; ++i) {
      write(record(0, 0, 0));
      ++notifications;
      threadfunc::sleep(10);
    }
    threadfunc::sleep(200);
    for (int id : platformThreads) cpu = std::max(cpu, threadCpu(id) - start[id]);
  }
  close(device);
  std::filesystem::remove_all(root);
  std::printf("platform_thread_cpu: %.3f %%\n", cpu * 100.0 / runSeconds);
  std::printf("platform_cpu_per_notification: %.1f us\n", notifications > 0 ? cpu * 1e6 / notifications : 0.0);
  threadfunc::TTimerBase::stopTimerThread();
  return 0;
}
