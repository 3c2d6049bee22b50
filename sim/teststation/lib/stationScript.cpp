// The test station's script parser and runner.
#include "sim/teststation/lib/stationScript.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

namespace teststation {

namespace {

const int kAny = -1;

bool parseHex(const std::string& word, unsigned long limit, unsigned long* value) {
  std::string digits = word;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  if (digits.empty() || digits.size() > 8) return false;
  unsigned long result = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    result = result * 16 + unsigned(digit);
  }
  if (result > limit) return false;
  *value = result;
  return true;
}

bool parseDecimal(const std::string& word, long* value) {
  if (word.empty() || word.size() > 9) return false;
  long result = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

// Bytes from words; "??" gives kAny when wildcards are allowed.
bool parseBytes(const std::vector<std::string>& words, size_t from, bool wildcards, std::vector<int>* bytes) {
  for (size_t i = from; i < words.size(); ++i) {
    if (wildcards && words[i] == "??") {
      bytes->push_back(kAny);
      continue;
    }
    unsigned long value;
    if (!parseHex(words[i], 0xFF, &value)) return false;
    bytes->push_back(int(value));
  }
  return true;
}

TBytes plain(const std::vector<int>& bytes) {
  TBytes out;
  for (int b : bytes) out.push_back(uint8_t(b));
  return out;
}

std::string hex(const TBytes& bytes) {
  std::string text;
  char part[4];
  for (uint8_t b : bytes) {
    std::snprintf(part, sizeof part, "%02X ", b);
    text += part;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

bool fileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

class TRunner {
public:
  TRunner(TStationLink& link, const std::string& signals, std::ostream& report)
      : m_link(link), m_signals(signals), m_report(report) {}

  bool run(const TStep& step) {
    m_reason.clear();
    const bool ok = execute(step);
    m_report << (ok ? "ok   " : "FAIL ") << step.line << ": " << step.text;
    if (!ok) m_report << "  -> " << m_reason;
    m_report << "\n" << std::flush;
    return ok;
  }

private:
  long number(const TStep& step, size_t index, long fallback) {
    long value = fallback;
    if (index < step.words.size()) parseDecimal(step.words[index], &value);
    return value;
  }

  uint16_t code(const TStep& step) {
    unsigned long value = 0;
    parseHex(step.words.at(0), 0xFFFF, &value);
    return uint16_t(value);
  }

  bool fail(const std::string& reason) {
    m_reason = reason;
    return false;
  }

  bool expectStatus(uint16_t expected, int timeoutMs) {
    TBytes got;
    if (!m_link.read(2, &got, timeoutMs)) return fail("status missing (got " + hex(got) + ")");
    const uint16_t status = uint16_t(got[0] | (got[1] << 8));
    if (status != expected) return fail("status " + hex(got));
    return true;
  }

  bool expectReply(uint16_t expected, const std::vector<int>& data, int timeoutMs) {
    TBytes head;
    if (!m_link.read(3, &head, timeoutMs)) return fail("reply missing (got " + hex(head) + ")");
    TBytes rest;
    if (!m_link.read(size_t(head[2]) + 2, &rest, 1000)) return fail("reply cut short: " + hex(head) + " " + hex(rest));
    TBytes frame = head;
    frame.insert(frame.end(), rest.begin(), rest.end() - 2);
    const uint16_t sum = uint16_t(rest[rest.size() - 2] | (rest[rest.size() - 1] << 8));
    const std::string seen = hex(frame);
    if (sum != frameSum(frame)) return fail("reply checksum wrong: " + seen);
    if (uint16_t(head[0] | (head[1] << 8)) != expected || head[2] != data.size()) return fail("reply " + seen);
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] != kAny && frame[3 + i] != uint8_t(data[i])) return fail("reply " + seen);
    }
    return true;
  }

  bool connect(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int attempt = 0; std::chrono::steady_clock::now() < deadline; ++attempt) {
      m_link.send(requestFrame(0x0000, {1}));
      if (expectStatus(0x0F00, 1500) && expectReply(0x0001, {kAny, kAny}, 1000)) {
        // Earlier attempts that waited in kestrun's input are answered now too: let them pass.
        if (attempt > 0) m_link.drain(500);
        return true;
      }
      m_link.drain(300);
    }
    return fail("no answer to the identification");
  }

  bool execute(const TStep& step) {
    const std::string& verb = step.verb;
    if (verb == "connect") return connect(int(number(step, 0, 10000)));
    if (verb == "send" || verb == "send-bad-checksum") {
      std::vector<int> data;
      parseBytes(step.words, 1, false, &data);
      TBytes frame = requestFrame(code(step), plain(data));
      if (verb == "send-bad-checksum") frame.back() = uint8_t(frame.back() + 1);
      return m_link.send(frame) || fail("write failed");
    }
    if (verb == "send-raw") {
      std::vector<int> data;
      parseBytes(step.words, 0, false, &data);
      return m_link.send(plain(data)) || fail("write failed");
    }
    if (verb == "status") return expectStatus(code(step), int(number(step, 1, 3000)));
    if (verb == "reply") {
      std::vector<int> data;
      parseBytes(step.words, 1, true, &data);
      return expectReply(code(step), data, 3000);
    }
    if (verb == "silence") {
      TBytes got;
      if (m_link.read(1, &got, int(number(step, 0, 0)))) return fail("unexpected byte " + hex(got));
      return true;
    }
    if (verb == "wait") {
      std::this_thread::sleep_for(std::chrono::milliseconds(number(step, 0, 0)));
      return true;
    }
    if (verb == "signal") {
      std::ofstream(m_signals + "/" + step.words.at(0)) << "1\n";
      return true;
    }
    if (verb == "wait-file") {
      const std::string path = m_signals + "/" + step.words.at(0);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(number(step, 1, 10000));
      while (!fileExists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return fail("no " + path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return true;
    }
    return fail("unknown step");
  }

  TStationLink& m_link;
  std::string m_signals;
  std::ostream& m_report;
  std::string m_reason;
};

// How many words each verb takes (at least, at most).
bool wordsFit(const std::string& verb, size_t words) {
  if (verb == "connect") return words <= 1;
  if (verb == "send" || verb == "send-bad-checksum") return words >= 1 && words <= 101;
  if (verb == "send-raw") return words >= 1 && words <= 200;
  if (verb == "status") return words >= 1 && words <= 2;
  if (verb == "reply") return words >= 1 && words <= 101;
  if (verb == "silence" || verb == "wait" || verb == "signal") return words == 1;
  if (verb == "wait-file") return words >= 1 && words <= 2;
  return false;
}

bool validWords(const TStep& step) {
  const std::string& verb = step.verb;
  std::vector<int> bytes;
  unsigned long value;
  long ms;
  if (verb == "send" || verb == "send-bad-checksum" || verb == "status" || verb == "reply") {
    if (!parseHex(step.words[0], 0xFFFF, &value)) return false;
    if (verb == "status") return step.words.size() < 2 || parseDecimal(step.words[1], &ms);
    return parseBytes(step.words, 1, verb == "reply", &bytes);
  }
  if (verb == "send-raw") return parseBytes(step.words, 0, false, &bytes);
  if (verb == "connect" || verb == "silence" || verb == "wait") return step.words.empty() || parseDecimal(step.words[0], &ms);
  if (verb == "signal" || verb == "wait-file") {
    const std::string& name = step.words[0];
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return false;
    return verb == "signal" || step.words.size() < 2 || parseDecimal(step.words[1], &ms);
  }
  return false;
}

}  // namespace

bool parseScript(const std::string& text, std::vector<TStep>* steps, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    TStep step;
    step.line = number;
    if (!(words >> step.verb)) continue;
    for (std::string word; words >> word;) step.words.push_back(word);
    step.text = line;
    while (!step.text.empty() && (step.text.back() == ' ' || step.text.back() == '\r')) step.text.pop_back();
    if (!wordsFit(step.verb, step.words.size()) || !validWords(step)) {
      if (error) *error = "line " + std::to_string(number) + ": " + step.text;
      return false;
    }
    steps->push_back(step);
  }
  return true;
}

bool runScript(TStationLink& link, const std::vector<TStep>& steps, const std::string& signalFolder,
               std::ostream& report) {
  TRunner runner(link, signalFolder, report);
  for (const TStep& step : steps) {
    if (!runner.run(step)) return false;
  }
  return true;
}

}  // namespace teststation
