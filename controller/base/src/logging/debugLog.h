// The controller service's debug log: the one thread file logger with the service's file names,
// record types and limits, plus a trace of the spot-spraying traffic while "Spt" is wanted.
#pragma once

#include <string>

#include "controller/base/src/logging/spotSprayTrace.h"
#include "controller/base/src/logging/threadFileLogger.h"

namespace ardmoor {

// Files: "amdebug.cfg" in the storage configuration folder controls it; the numbered files
// amdebug_NNNNN.txt (1 MiB, 25 kept) go to the storage debug folder, which must exist; an export
// moves them to the first USB storage device ("/media/sda1" below the device root).
class DebugLog : public threadfunc::ThreadFileLogger {
public:
  enum RecordKind : int { KindReg = 1, KindVal = 2, KindCnt = 3, KindSpt = 4 };

  static constexpr uint32_t kMaxFileSize = 1048576;
  static constexpr uint32_t kMaxFiles = 25;
  static constexpr uint32_t kMaxTracedBytes = 512;

  static DebugLog& instance();

  // The same log with other files (tests).
  DebugLog(const std::string& controlFile, const std::string& logFile, const std::string& exportFolder);
  ~DebugLog() override;

  using ThreadFileLogger::isRecordTypeEnabled;
  using ThreadFileLogger::log;
  // False for a kind without a name, while logging is inactive or the kind is not enabled.
  bool log(int kind, const std::string& text);
  bool isRecordTypeEnabled(int kind) const;
  static std::string recordTypeName(int kind);

  // Traces the server's packets while logging is active and "Spt" enabled; null forgets it.
  void setSpotSprayServer(PulsaraTcpSocket::PulsaraServer* server);
  bool isTracing() { return m_trace.isRegistered(); }

  // The text of one "Spt" record: port, client, direction text, then the command and the payload
  // size with at most 512 byte values, each in decimal.
  static std::string traceText(int port, int client, const std::string& text,
                               const libbase::TParam<unsigned short>& command, const libbase::TData& payload);

private:
  SpotSprayTrace m_trace;

public:
  libbase::Slot<bool> logActiveInput;
  libbase::Slot<std::string, bool> recordTypeInput;
};

}  // namespace ardmoor
