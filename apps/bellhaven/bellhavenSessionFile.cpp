// The OEM controller's session file: its text both ways, and the file read at the start and
// written behind each change.
#include "apps/bellhaven/bellhavenSessionFile.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "apps/bellhaven/bellhavenState.h"
#include "base/src/checksum/crc.h"
#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace Bellhaven {

namespace {

const char kHeader[] = "bellhaven OEM session 1";
const char kName[] = "name ";
const char kMessage[] = "message ";
const char kCheck[] = "check ";
// The session is written soon after a change, but a burst of changes (a controller that sends its
// set-points again and again) costs one write a second at most.
constexpr int32_t kWriteDelayMs = 100;
constexpr int32_t kMaximumWriteDelayMs = 1000;

uint32_t crcOf(const std::string& text, std::size_t length) {
  const std::unique_ptr<CRC> crc = createCrc32();
  crc->update(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(length));
  return crc->value();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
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
  if (text.size() > TOemSessionFile::kMaximumBytes) return fail("larger than a session can be");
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

TOemSessionFile::TOemSessionFile()
    : m_file("OemSession", kWriteDelayMs, kMaximumWriteDelayMs, kMaximumBytes) {
  std::string reason;
  if (m_file.refusedBytes() != 0) {
    reason = "larger than a session can be (" + std::to_string(m_file.refusedBytes()) + " bytes)";
  } else if (!filefunc::fileExists(m_file.filePath())) {
    say(LEV_INFO, "There is no OEM session file " + path() + ": no OEM controller's session is given back");
    return;
  } else if (m_file.getData().empty()) {
    // The file is made empty before its first content is written beside it and renamed over
    // it: an empty one is a first write that never finished (the bridge stopped or the write
    // failed), so nothing was stored yet. No damage to name.
    say(LEV_INFO, "The OEM session file " + path() +
                      " is empty (its first write did not finish): it holds no OEM controller's session to give back");
    return;
  } else if (decodeSessionFile(m_file.getData(), m_stored, reason)) {
    m_written = m_file.getData();
    if (m_stored.present) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "The OEM controller's session (NAME %016" PRIX64 ", %u messages) is in %s: it is given back "
                    "when that controller is heard",
                    m_stored.name.toU64(), static_cast<unsigned>(m_stored.session.messages().size()),
                    path().c_str());
      say(LEV_INFO, text);
    }
    return;
  }
  m_damaged = true;
  m_stored = TStoredSession();
  say(LEV_WARNING, "The OEM session file " + path() + " is damaged (" + reason + "): it is ignored");
}

void TOemSessionFile::save(const TIsoName& name, const IsoFriendly::TClientSession& session) {
  const std::string text = encodeSessionFile(name, session);
  if (text == m_written) return;
  m_written = text;
  m_file.setData(text);
}

}  // namespace Bellhaven
