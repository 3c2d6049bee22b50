// The text of the bridge's OEM session file: the encoder and the checked decoder.
#include "apps/bellhaven/bellhavenSessionText.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/src/checksum/crc.h"

namespace Bellhaven {

namespace {

const char kHeader[] = "bellhaven OEM session 1";
const char kName[] = "name ";
const char kMessage[] = "message ";
const char kCheck[] = "check ";

uint32_t crcOf(const std::string& text, std::size_t length) {
  const std::unique_ptr<CRC> crc = createCrc32();
  crc->update(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(length));
  return crc->value();
}

// The digits as the encoder writes them: a text in other digits is no text it wrote.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly digits hexadecimal digits.
bool hexNumber(const std::string& text, std::size_t digits, uint64_t& value) {
  if (text.size() != digits) return false;
  value = 0;
  for (const char c : text) {
    const int d = hexDigit(c);
    if (d < 0) return false;
    value = value << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

bool hexBytes(const std::string& text, std::vector<uint8_t>& bytes) {
  if (text.empty() || text.size() % 2 != 0 || text.size() > 2 * IsoFriendly::TClientSession::kMaxMessageBytes)
    return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

bool startsWith(const std::string& line, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (line.compare(0, p.size(), p) != 0) return false;
  rest = line.substr(p.size());
  return true;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char two[3];
  for (const uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    text += two;
  }
  return text;
}

}  // namespace

std::string encodeSessionFile(const TIsoName& name, const IsoFriendly::TClientSession& session) {
  std::string text = std::string(kHeader) + "\n";
  if (!session.empty()) {
    char line[40];
    std::snprintf(line, sizeof line, "%s%016" PRIX64 "\n", kName, name.toU64());
    text += line;
    for (const IsoFriendly::TClientSession::TMessage& m : session.messages()) text += kMessage + hex(m) + "\n";
  }
  char check[24];
  std::snprintf(check, sizeof check, "%s%08" PRIX32 "\n", kCheck, crcOf(text, text.size()));
  return text + check;
}

bool decodeSessionFile(const std::string& text, TStoredSession& out, std::string& reason) {
  out = TStoredSession();
  const auto fail = [&reason](const std::string& why) {
    reason = why;
    return false;
  };
  if (text.empty()) return fail("empty");
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return fail("it begins with a byte-order mark");
  if (text.size() > kSessionFileMaximumBytes) return fail("larger than a session can be");
  if (text.back() != '\n') return fail("cut short: its last line has no end");

  std::vector<std::string> lines;
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    starts.push_back(at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines.front() != kHeader) return fail("not a bridge's OEM session file (first line)");
  std::string rest;
  uint64_t value = 0;
  if (lines.size() < 2 || !startsWith(lines.back(), kCheck, rest) || !hexNumber(rest, 8, value))
    return fail("cut short: no check line at its end");
  if (static_cast<uint32_t>(value) != crcOf(text, starts.back())) return fail("its check does not match");

  std::vector<IsoFriendly::TClientSession::TMessage> messages;
  bool named = false;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (startsWith(line, kName, rest)) {
      if (i != 1 || !hexNumber(rest, 16, value) || value == 0) return fail(where + "not a NAME");
      out.name = TIsoName::fromU64(value);
      named = true;
    } else if (startsWith(line, kMessage, rest)) {
      std::vector<uint8_t> bytes;
      if (!named) return fail(where + "a message without the NAME it belongs to");
      if (!hexBytes(rest, bytes)) return fail(where + "not a message");
      messages.push_back(bytes);
    } else {
      return fail(where + "not a line of such a file");
    }
  }
  if (named && messages.empty()) return fail("a NAME without a session");
  if (!IsoFriendly::TClientSession::fromMessages(messages, out.session))
    return fail("its messages are not the session of an OEM controller");
  out.present = named;
  return true;
}

}  // namespace Bellhaven
