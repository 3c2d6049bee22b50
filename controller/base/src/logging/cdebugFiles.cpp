// The controller's debug-log output with its error and data log files.
#include "controller/base/src/logging/cdebugFiles.h"

#include <cstdio>
#include <iostream>

#include "platform/linux/base/src/files/filefunc.h"

FileLogger::FileLogger(unsigned int maxFileSize, const std::string& path, unsigned int maxFiles)
    : m_files(path, maxFileSize, maxFiles, true) {
  m_files.open();
}

bool FileLogger::write(const std::string& text) {
  return m_files.write(text.data(), static_cast<unsigned int>(text.size()));
}

namespace {

std::string debugLine(const CDebugMsg& msg, const std::string& level, const std::string& file, const std::string& text) {
  char line[16];
  std::snprintf(line, sizeof line, "%5d", msg.line);
  return "[" + msg.time + " " + level + "][" + line + "][" + msg.category + "] " + file + " - " + msg.function +
         "() - " + text;
}

}  // namespace

ControllerDebugOutput::ControllerDebugOutput(const std::string& folder)
    : m_errorLog(kMaxFileSize, combinePath(folder, "cdebugErrorLog.txt"), kMaxFiles),
      m_dataLog(kMaxFileSize, combinePath(folder, "cdebugDataLog.txt"), kMaxFiles) {}

std::shared_ptr<ControllerDebugOutput> ControllerDebugOutput::install() {
  const std::string folder = clStorageDebugDir();
  auto output = std::make_shared<ControllerDebugOutput>(filefunc::directoryCreate(folder) ? folder : std::string());
  Cdebug::getInstance().setOutput(output);
  return output;
}

void ControllerDebugOutput::write(const CDebugMsg& msg) {
  Cdebug& log = Cdebug::getInstance();
  const int32_t depth = log.getOutputOption(Cdebug::OPT_PATH_DEPTH);
  const int32_t severeDepth = log.getOutputOption(Cdebug::OPT_PATH_DEPTH_SEVERE);
  const bool severe = msg.level == LEV_WARNING || msg.level == LEV_CRITICAL || msg.level == LEV_FATAL;
  const bool known = msg.level >= LEV_DEBUG && msg.level <= LEV_FATAL;
  const std::string letter = known ? cdebugLevelLetter(msg.level) : std::string();
  const std::string file = known ? cdebugShortenPath(msg.file, severe ? severeDepth : depth) : std::string();
  const std::string text = msg.level == LEV_FATAL ? ">>> FATAL( " + msg.message + " ) <<<" : msg.message;

  std::lock_guard<std::mutex> guard(m_lock);
  if (msg.level == LEV_LOGGING && log.getOutputOption(Cdebug::OPT_DATA_LOGGER) != 0)
    m_dataLog.write("[" + msg.time + "][" + msg.category + "], " + msg.message + "\n");

  std::string console;
  if (msg.category == "cProdCmd") {
    console = msg.message;
  } else if (msg.category == "cProdRes") {
    console = msg.message + (msg.level == LEV_LOGGING ? "\n" : "");
  } else {
    const std::string level = log.formatLevel(log.getOutputOption(Cdebug::OPT_COLORIZER) != 0, msg.level, letter);
    console = debugLine(msg, level, file, text) + "\n";
  }
  if (log.getOutputOption(Cdebug::OPT_CONSOLE) != 0 || msg.level == LEV_FATAL) std::cout << console << std::flush;

  if (severe && log.getOutputOption(Cdebug::OPT_ERROR_LOGGER) != 0) {
    m_errorLog.write(debugLine(msg, cdebugLevelLetter(msg.level), file, text) + "\n");
    m_errorLog.flush();
  }
}

void ControllerDebugOutput::flush() {
  std::lock_guard<std::mutex> guard(m_lock);
  std::cout.flush();
  m_errorLog.flush();
  m_dataLog.flush();
}
