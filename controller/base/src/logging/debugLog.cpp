// The service debug log and its spot-spraying packet trace.
#include "controller/base/src/logging/debugLog.h"

#include <algorithm>

#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace ardmoor {

namespace {

const stdlibHelpers::TStringList& recordTypes() {
  static const stdlibHelpers::TStringList types{"Reg", "Val", "Cnt", "Spt"};
  return types;
}

}  // namespace

DebugLog& DebugLog::instance() {
  static DebugLog log(combinePath(clStorageCfgDir(), "amdebug.cfg"), combinePath(clStorageDebugDir(), "amdebug.txt"),
                      filefunc::devicePath("/media/sda1"));
  return log;
}

DebugLog::DebugLog(const std::string& controlFile, const std::string& logFile, const std::string& exportFolder)
    : ThreadFileLogger(controlFile, logFile, exportFolder, recordTypes(), kMaxFileSize, kMaxFiles, false),
      m_trace(
          [this](const ProprietarySocketCommon&, int port, int client, const std::string& text,
                 const libbase::TParam<unsigned short>& command,
                 const libbase::TData& payload) { log(KindSpt, traceText(port, client, text, command, payload)); },
          [this]() { return isActive() && isRecordTypeEnabled(KindSpt); }),
      logActiveInput([this](bool) { m_trace.update(); }),
      recordTypeInput([this](std::string, bool) { m_trace.update(); }) {
  logActiveChanged.connect(&logActiveInput);
  recordTypeChanged.connect(&recordTypeInput);
}

DebugLog::~DebugLog() = default;

std::string DebugLog::recordTypeName(int kind) {
  return kind >= KindReg && kind <= KindSpt ? recordTypes()[static_cast<size_t>(kind - 1)] : std::string();
}

bool DebugLog::log(int kind, const std::string& text) {
  const std::string name = recordTypeName(kind);
  return !name.empty() && ThreadFileLogger::log(name, text);
}

bool DebugLog::isRecordTypeEnabled(int kind) const {
  const std::string name = recordTypeName(kind);
  return !name.empty() && ThreadFileLogger::isRecordTypeEnabled(name);
}

void DebugLog::setSpotSprayServer(PulsaraTcpSocket::PulsaraServer* server) { m_trace.setServer(server); }

std::string DebugLog::traceText(int port, int client, const std::string& text,
                                const libbase::TParam<unsigned short>& command, const libbase::TData& payload) {
  std::string line = std::to_string(port) + "," + std::to_string(client) + "," + text;
  if (command.isSet()) line += "," + std::to_string(command.get());
  if (!payload.empty()) {
    line += "," + std::to_string(payload.size());
    const uint32_t shown = std::min(payload.size(), kMaxTracedBytes);
    for (uint32_t i = 0; i < shown; ++i) line += "," + std::to_string(payload[i]);
  }
  return line;
}

}  // namespace ardmoor
