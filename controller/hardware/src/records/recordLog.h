// Where the controller's trace records go: the data-logging streams ("01," regulation, "02," turn
// compensation, "03," gyroscope, "04," accelerometer) and the record types of the controller's
// debug-log file. The regulation, the turn compensation and the hardware platform write through
// this interface: by default into the controller's data logging and debug log.
#pragma once

#include <string>

namespace Ardmoor {

// Record types of the data-logging streams: the number in a line's leading "0N,".
enum RecordStream : int {
  kRegulationStream = 1,
  kTurnCompensationStream = 2,
  kGyroStream = 3,
  kAccelerometerStream = 4,
};

class RecordLog {
public:
  virtual ~RecordLog() = default;

  // True when the data-logging stream of that record type goes to a device (not "none").
  virtual bool isStreamEnabled(int stream) = 0;
  // One line with its own line end; the stream is chosen by the line's leading record type.
  // Returns at once.
  virtual void logLine(const std::string& line) = 0;

  // The controller's debug-log file: switched on by its control file, record types 1, 2, 3...
  virtual bool isDebugLogActive() = 0;
  virtual bool isRecordTypeEnabled(int type) = 0;
  virtual void logRecord(int type, const std::string& text) = 0;
};

// The process-wide record log: the installed one, or the controller's data logging and debug
// log (DataLogging, ardmoor::DebugLog).
RecordLog& recordLog();
// Installs another process-wide record log (null: the controller's logs again). The log must
// outlive every writer; install it before the writers start.
void setRecordLog(RecordLog* log);

// The log a writer uses: its own when it was given one, else the process-wide one.
inline RecordLog& recordLogOr(RecordLog* own) { return own != nullptr ? *own : recordLog(); }

}  // namespace Ardmoor
