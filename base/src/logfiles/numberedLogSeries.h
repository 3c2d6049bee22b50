// A log kept as numbered files of one folder ("trace_00000.log", "trace_00001.log", ...): naming,
// the scan that keeps only a window of the newest numbers, and rotation to the next number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace libbase {

// One or more of the characters '0' to '9'.
bool isDecimalNumber(const std::string& text);
// Reads a decimal number of the unsigned 32-bit range; false for anything else (no digits, other
// characters, or a number above 4294967295), leaving value alone.
bool toUnsigned32(const std::string& text, uint32_t& value);

// The window of kept numbers after a scan: every kept file lies in (last - maxFiles, last].
struct TLogWindow {
  uint32_t count = 1;  // numbered files, counting the one that is or will be open
  uint32_t first = 0;  // lowest number kept
  uint32_t last = 0;   // newest number: the file that is or will be open
};

// The file names of one numbered log, derived once from its path. For "/data/log/trace.log":
// folder "/data/log/", prefix "trace_", extension ".log", files "/data/log/trace_00000.log" on.
// The class touches the file system only in list, scan and nextFreeNumber.
class NumberedLogSeries {
public:
  // A leading "~" is replaced by the user's home folder first.
  explicit NumberedLogSeries(const std::string& path);

  const std::string& folder() const { return m_folder; }
  const std::string& prefix() const { return m_prefix; }
  const std::string& extension() const { return m_extension; }
  const std::string& pathPrefix() const { return m_pathPrefix; }

  // "%s%05u%s" of path prefix, number and extension.
  std::string filePath(uint32_t number) const;

  struct TEntry {
    uint32_t number;
    std::string name;  // the entry's own name in the folder, as listed
  };
  // The numbered files of the folder, in the directory's order: regular entries (not folders)
  // named prefix + digits (+ anything from a last ".") + extension whose number fits 32 bits.
  std::vector<TEntry> list() const;

  // Deletes the lowest numbers until every file lies in the window of maxFiles numbers ending at
  // the newest. An entry that cannot be deleted is left alone and no longer counted, and each
  // entry is deleted under the name it was listed with (whatever its digits), so the scan always
  // ends. An empty folder gives count 1 and number 0.
  TLogWindow scan(uint32_t maxFiles) const;

  // The first number above last whose name is free (any entry of that name counts as taken).
  uint32_t nextFreeNumber(uint32_t last) const;

  // After nextFreeNumber moved window.last on: deletes what falls out of the window (counting only
  // files that were there and went), then counts the new file.
  void advanceWindow(TLogWindow& window, uint32_t maxFiles) const;

private:
  std::string m_folder;
  std::string m_prefix;
  std::string m_extension;
  std::string m_pathPrefix;
};

}  // namespace libbase
