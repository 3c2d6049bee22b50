// The controller's debug-log output: the console line as every program writes it, plus two
// numbered files in the debug folder, an error log of warnings, criticals and fatals and a data
// log of the messages of level logging.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/src/debuglog/cdebug.h"
#include "base/src/logfiles/fileLogger.h"

// A plain numbered log: opened at construction (missing folders are created), rotated at its
// size, the newest files kept. No signals, no move.
class FileLogger {
public:
  FileLogger(unsigned int maxFileSize, const std::string& path, unsigned int maxFiles);
  FileLogger(const FileLogger&) = delete;
  FileLogger& operator=(const FileLogger&) = delete;
  virtual ~FileLogger() = default;

  bool write(const std::string& text);
  void flush() { m_files.flush(); }
  bool isOpen() const { return m_files.isOpen(); }

private:
  libbase::FileLoggerBase m_files;
};

// Options read from the debug log: Colorizer, Console, DataLogger, ErrorLogger, PathDepth,
// PathDepthSevere (ExitOnAssert is the debug log's own).
class ControllerDebugOutput : public CDebugOutput {
public:
  static constexpr unsigned int kMaxFileSize = 40000;
  static constexpr unsigned int kMaxFiles = 5;

  // Files in the folder; with an empty folder, relative to the working folder.
  explicit ControllerDebugOutput(const std::string& folder);

  // The output in the storage debug folder (or the working folder when it cannot be created),
  // installed into the process's debug log.
  static std::shared_ptr<ControllerDebugOutput> install();

  void write(const CDebugMsg& msg) override;
  // Standard output, then the error log, then the data log.
  void flush() override;

private:
  std::mutex m_lock;  // a flush on the exiting thread against a rotation on the writer thread
  FileLogger m_errorLog;
  FileLogger m_dataLog;
};
