// A log written as a series of numbered files with size-driven rotation, a window of kept files,
// and the move of the whole series into a new numbered folder (for example on a USB stick).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/src/logfiles/numberedLogSeries.h"
#include "base/src/sigslot/libbaseSignal.h"

namespace libbase {

// The class takes no lock: its owner keeps write (with its rotation) apart from open, close and
// moveLogFiles. The signals are emitted on the calling thread.
class FileLoggerBase {
public:
  libbase::Signal<void(bool)> openChanged;
  libbase::Signal<void(bool)> moveDone;
  // file count, maximum file count, last number
  libbase::Signal<void(unsigned int, unsigned int, unsigned int)> filesChanged;

  // Copies one file during a move (destination, source); true when the copy is complete.
  using TCopyFunction = std::function<bool(const std::string&, const std::string&)>;

  // A maximum file count of 0 is taken as 1. Scans the folder; opens no file.
  FileLoggerBase(const std::string& path, unsigned int maxFileSize, unsigned int maxFiles, bool createFolder);
  FileLoggerBase(const FileLoggerBase&) = delete;
  FileLoggerBase& operator=(const FileLoggerBase&) = delete;
  virtual ~FileLoggerBase();

  // When closed: scan, then open the file of the last number. Returns isOpen.
  bool open();
  void close();
  // Rotates first when the bytes would take a non-empty file past the maximum size.
  bool write(const void* data, unsigned int count);
  void flush();
  // Moves every numbered file into a new numbered folder of destination; only while closed.
  bool moveLogFiles(const std::string& destination);
  bool folderExists() const;
  void emitStatus();

  bool isOpen() const { return m_fd >= 0; }
  unsigned int fileCount() const { return m_window.count; }
  unsigned int maxFiles() const { return m_maxFiles; }
  unsigned int lastIndex() const { return m_window.last; }
  const NumberedLogSeries& series() const { return m_series; }

  // The copy used by moveLogFiles (tests put a failing one in to stand for a medium pulled
  // mid-copy). The default copies without overwriting and syncs the copy.
  void setCopyFunction(TCopyFunction copy) { m_copy = std::move(copy); }

private:
  void scan();
  bool openFile();
  void rotate();

  unsigned int m_maxFileSize;
  unsigned int m_maxFiles;
  NumberedLogSeries m_series;
  bool m_createFolder;
  int m_fd = -1;
  TLogWindow m_window;
  TCopyFunction m_copy;
};

// Text lines: the text and its line end go as two writes, each checked against the limit.
class FileLoggerString : public FileLoggerBase {
public:
  using FileLoggerBase::FileLoggerBase;
  ~FileLoggerString() override = default;

  bool write(const std::string& text, bool newline);
};

}  // namespace libbase
