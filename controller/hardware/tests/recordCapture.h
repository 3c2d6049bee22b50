// A record log for tests: streams and debug-log record types switched on and off at will, and
// every line kept for inspection.
#pragma once

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controller/hardware/src/records/recordLog.h"

class RecordCapture : public Ardmoor::RecordLog {
public:
  void enableStream(int stream, bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (on) m_streams.insert(stream);
    else m_streams.erase(stream);
  }
  void setDebugLog(bool active, std::set<int> types) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_debugActive = active;
    m_types = std::move(types);
  }

  bool isStreamEnabled(int stream) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streams.count(stream) != 0;
  }
  void logLine(const std::string& line) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
  }
  bool isDebugLogActive() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_debugActive;
  }
  bool isRecordTypeEnabled(int type) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_types.count(type) != 0;
  }
  void logRecord(int type, const std::string& text) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.emplace_back(type, text);
  }

  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }
  // The lines that start with the prefix ("03," ...).
  std::vector<std::string> lines(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const std::string& line : m_lines)
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
  }
  std::vector<std::pair<int, std::string>> records() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_records.clear();
  }
  // Polls until at least count lines with the prefix were logged or the time is up.
  bool waitForLines(const std::string& prefix, size_t count, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (lines(prefix).size() < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

private:
  std::mutex m_mutex;
  std::set<int> m_streams;
  bool m_debugActive = false;
  std::set<int> m_types;
  std::vector<std::string> m_lines;
  std::vector<std::pair<int, std::string>> m_records;
};
