// Small named values kept in one file each and written behind the caller's back on a thread of their own.
//
// A change waits for a quiet time (delay) after the last change, or at most the maximum delay
// after the first unwritten one, so that a burst of changes costs one write. The file is
// replaced through "<file>.tmp" and a rename, so that an interruption at any point leaves one
// whole content; a failed write keeps the change pending and is tried again.
//
// A stored file is read only up to a size the owner names: one that holds more is not a content
// the owner ever wrote, and reading it whole would cost its size in memory, so it is refused
// unread and the content stays empty (the owner logs it and writes its value in force again).
#pragma once

#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <cstdint>
#include <string>
#include <vector>

// The engine: the file "Persistent<typeName>" in a folder given by the caller.
class PersistentObjectPath {
public:
  // What a stored file may hold unless the owner names less.
  static constexpr std::size_t kDefaultMaximumBytes = std::size_t(1) << 20;

  PersistentObjectPath(const std::string& typeName, const std::string& folder, int32_t delay, int32_t maximumDelay,
                       std::size_t maximumBytes = kDefaultMaximumBytes);
  PersistentObjectPath(const PersistentObjectPath&) = delete;
  PersistentObjectPath& operator=(const PersistentObjectPath&) = delete;
  // Writes a pending change, then stops and joins the writer thread.
  virtual ~PersistentObjectPath();

  // Replaces the whole content and schedules its write; never waits for the disk.
  void setData(const std::string& text);
  // The content as loaded or as last set. Read it only while no other thread sets it.
  const std::string& getData() const { return m_content; }

  const std::string& filePath() const { return m_filePath; }
  std::size_t maximumBytes() const { return m_maximumBytes; }
  // The size of the stored file when it was refused for holding more than the maximum (at
  // least the maximum plus one), else 0.
  uint64_t refusedBytes() const { return m_refusedBytes; }
  // True when a stored file was there and read at construction (or refused for its size): an
  // empty content is then an empty file, not a missing one.
  bool storedFileFound() const { return m_storedFileFound; }

  // How long a failed write waits before it is tried again.
  static constexpr int32_t kRetryMs = 1000;

private:
  enum Command : int { kWrite = 0, kWriteAndStop = 1 };

  static void* updateThread(void* object);
  void serve();
  // Takes a pending change and writes it; false when the write failed.
  bool writePending();
  bool writeFile(const std::string& content);
  void loadFile();

  std::string m_folder;
  std::string m_filePath;
  std::string m_tempPath;
  int32_t m_delay;
  int32_t m_maximumDelay;
  std::size_t m_maximumBytes;
  uint64_t m_refusedBytes = 0;
  bool m_storedFileFound = false;
  threadfunc::mutex m_lock;
  threadfunc::queue_template<int> m_commands;
  threadfunc::timer_template<int> m_delayTimer;
  threadfunc::timer_template<int> m_maximumDelayTimer;
  threadfunc::TThreadHandle m_thread = 0;
  bool m_dirty = false;
  bool m_failureLogged = false;
  std::string m_content;
};

// The same in the program's storage configuration folder.
class PersistentObject : public PersistentObjectPath {
public:
  PersistentObject(const std::string& typeName, int32_t delay, int32_t maximumDelay,
                   std::size_t maximumBytes = kDefaultMaximumBytes);
  ~PersistentObject() override = default;
};

// A list of text lines, one line of the file "PersistentString<name>" per entry. A file refused
// for its size is logged and written again as the empty list; a UTF-8 byte-order mark that an
// editor put before the first line is no part of it.
class PersistentString : public PersistentObject {
public:
  PersistentString(const std::string& name, int32_t delay, int32_t maximumDelay);
  ~PersistentString() override = default;

  // The line, or an empty text for an index beyond the list.
  const std::string& getString(unsigned index) const;
  // Stores a line (the list grows with empty lines as needed). A value with a line feed is
  // refused: it would come back as two lines.
  void setString(const std::string& value, unsigned index);

  std::string getValue() const { return getString(0); }
  void setValue(const std::string& value) { setString(value, 0); }
  const char* c_str() const { return getString(0).c_str(); }
  bool operator==(const std::string& value) const { return getString(0) == value; }
  bool operator!=(const std::string& value) const { return !(*this == value); }
  std::size_t lineCount() const { return m_lines.size(); }
  // Keeps the first count lines; a list that held more is written again with these alone.
  void keepFirstLines(std::size_t count);

  // One line of the list, readable and assignable.
  class Element {
  public:
    Element(PersistentString& owner, unsigned index) : m_owner(owner), m_index(index) {}
    operator std::string() const { return m_owner.getString(m_index); }
    bool operator==(const std::string& value) const { return m_owner.getString(m_index) == value; }
    Element& operator=(const std::string& value) {
      m_owner.setString(value, m_index);
      return *this;
    }

  private:
    PersistentString& m_owner;
    unsigned m_index;
  };
  Element operator[](unsigned index) { return Element(*this, index); }

private:
  void saveLines();

  std::vector<std::string> m_lines;
};
