// Log lines: "   12.345 rx 80 fc=168 Change Numeric Value object=1000 value=5".
#include "sim/vt/server/vtLog.h"

#include "sim/vt/server/vtMessages.h"

namespace SimVt {

namespace {

constexpr size_t kKeptLines = 20000;

std::string stamp(int64_t nowMs) {
  char text[32];
  std::snprintf(text, sizeof text, "%9.3f", static_cast<double>(nowMs) / 1000.0);
  return text;
}

std::string hexBytes(const uint8_t* data, size_t length, size_t most) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < length && i < most; ++i) {
    std::snprintf(b, sizeof b, "%02X", data[i]);
    out += b;
  }
  if (length > most) out += "...";
  return out;
}

}  // namespace

TVtLog::~TVtLog() {
  if (own_) std::fclose(own_);
}

bool TVtLog::openFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return false;
  std::lock_guard<std::mutex> lock(lock_);
  if (own_) std::fclose(own_);
  own_ = f;
  out_ = f;
  return true;
}

void TVtLog::received(int64_t nowMs, uint8_t address, const uint8_t* data, size_t length) {
  char head[64];
  std::snprintf(head, sizeof head, " rx %02X fc=%u ", address, length ? data[0] : 0);
  const TParsedMessage m = parseMessage(data, length);
  std::string line = stamp(nowMs) + head + (m.spec ? m.spec->name : "unknown") + (m.fields.empty() ? "" : " ") + m.fields;
  if (m.spec && !m.complete) line += " (too short: " + std::to_string(length) + " bytes)";
  write(line);
}

void TVtLog::sent(int64_t nowMs, uint8_t address, uint32_t pgn, const uint8_t* data, size_t length) {
  // Function codes belong to the VT-to-ECU messages only (the Language command has none).
  char head[64];
  if (pgn == 0xE600) std::snprintf(head, sizeof head, " tx %02X pgn=%04X fc=%u ", address, pgn, length ? data[0] : 0);
  else std::snprintf(head, sizeof head, " tx %02X pgn=%04X ", address, pgn);
  write(stamp(nowMs) + head + hexBytes(data, length, 24));
}

void TVtLog::note(int64_t nowMs, const std::string& text) { write(stamp(nowMs) + " -- " + text); }

std::vector<std::string> TVtLog::lines() const {
  std::lock_guard<std::mutex> lock(lock_);
  return std::vector<std::string>(kept_.begin(), kept_.end());
}

void TVtLog::write(const std::string& line) {
  std::lock_guard<std::mutex> lock(lock_);
  kept_.push_back(line);
  if (kept_.size() > kKeptLines) kept_.pop_front();
  if (out_) {
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

}  // namespace SimVt
