// The VT's message log: one line per message received (time, sender, function code, decoded fields) and per message sent, for people and for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace SimVt {

class TVtLog {
public:
  // Writes to the stream (not owned; null: memory only). The last lines stay readable in memory.
  explicit TVtLog(FILE* out = stdout) : out_(out) {}
  ~TVtLog();
  TVtLog(const TVtLog&) = delete;
  TVtLog& operator=(const TVtLog&) = delete;

  // Writes to a file of its own from now on (appending); false when it cannot be opened.
  bool openFile(const std::string& path);
  void received(int64_t nowMs, uint8_t address, const uint8_t* data, size_t length);
  void sent(int64_t nowMs, uint8_t address, uint32_t pgn, const uint8_t* data, size_t length);
  void note(int64_t nowMs, const std::string& text);
  // The lines kept in memory (the newest 20000).
  std::vector<std::string> lines() const;

private:
  void write(const std::string& line);
  FILE* out_;
  FILE* own_ = nullptr;
  mutable std::mutex lock_;
  std::deque<std::string> kept_;
};

}  // namespace SimVt
