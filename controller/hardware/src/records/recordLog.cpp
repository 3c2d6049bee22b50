// The process-wide record log and its switched-off default.
#include "controller/hardware/src/records/recordLog.h"

#include <atomic>

namespace Ardmoor {

namespace {

class SwitchedOffLog : public RecordLog {
public:
  bool isStreamEnabled(int) override { return false; }
  void logLine(const std::string&) override {}
  bool isDebugLogActive() override { return false; }
  bool isRecordTypeEnabled(int) override { return false; }
  void logRecord(int, const std::string&) override {}
};

SwitchedOffLog gSwitchedOff;
std::atomic<RecordLog*> gInstalled{nullptr};

}  // namespace

RecordLog& recordLog() {
  RecordLog* installed = gInstalled.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : gSwitchedOff;
}

void setRecordLog(RecordLog* log) { gInstalled.store(log, std::memory_order_release); }

}  // namespace Ardmoor
