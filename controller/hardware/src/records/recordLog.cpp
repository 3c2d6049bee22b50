// The process-wide record log: the controller's data logging and debug log, unless another is
// installed.
#include "controller/hardware/src/records/recordLog.h"

#include <atomic>

#include "controller/base/src/datalog/dataLogging.h"
#include "controller/base/src/logging/debugLog.h"

namespace Ardmoor {

namespace {

// Forwards to the controller's two logs (both process-wide, made on first use).
class ControllerLogs : public RecordLog {
public:
  bool isStreamEnabled(int stream) override {
    DataLogging& logging = DataLogging::instance();
    switch (stream) {
      case kRegulationStream: return logging.isRegulationLogEnabled();
      case kTurnCompensationStream: return logging.isNozzleVelocityCompensationLogEnabled();
      case kGyroStream: return logging.isGyroDataLogEnabled();
      case kAccelerometerStream: return logging.isAccelerometerLogEnabled();
      default: return false;
    }
  }
  void logLine(const std::string& line) override { DataLogging::instance().log(line); }
  bool isDebugLogActive() override { return ardmoor::DebugLog::instance().isActive(); }
  bool isRecordTypeEnabled(int type) override { return ardmoor::DebugLog::instance().isRecordTypeEnabled(type); }
  void logRecord(int type, const std::string& text) override { ardmoor::DebugLog::instance().log(type, text); }
};

ControllerLogs gControllerLogs;
std::atomic<RecordLog*> gInstalled{nullptr};

}  // namespace

RecordLog& recordLog() {
  RecordLog* installed = gInstalled.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : gControllerLogs;
}

void setRecordLog(RecordLog* log) { gInstalled.store(log, std::memory_order_release); }

}  // namespace Ardmoor
