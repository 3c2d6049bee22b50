// Fuzz target: the bridge's OEM session file as a bridge started again reads it, and the OEM2
// server's rebuild of a session from its messages, which the reader relies on to refuse what no
// OEM controller's session could be. In memory only: no file, no thread.
//
// A text the reader accepts must be exactly what the writer writes for the session it gives
// (present exactly when that session holds something); a refused one gives no session and says
// why. A session rebuilt from messages holds exactly those messages, every set complete, within
// its bounds, and comes out unchanged when its own messages are given to it again, as the server
// does when the controller is heard again.
//
// Input: a first byte 0 takes the rest as messages, each a length byte and that many bytes, for
// the rebuild alone. Any other input is a file's text, read as it stands and once more with the
// check line it needs appended, so that the lines behind the check are reached too.
// link: isoprop pulsara isobase base linuxbase rtkernel
// sources: apps/bellhaven/bellhavenSessionText.cpp
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/bellhaven/bellhavenSessionText.h"
#include "base/src/checksum/crc.h"
#include "fuzz/fuzzSupport.h"

namespace {

using fuzzsupport::expect;
using IsoFriendly::TClientSession;

void checkSession(const TClientSession& session) {
  expect(session.settled(), "a rebuilt session with a set half received");
  expect(session.entries().size() <= TClientSession::kMaxEntries, "a session of more entries than its bound");
  for (const TClientSession::TEntry& entry : session.entries()) {
    expect(!entry.messages.empty(), "an entry without a message");
    expect(entry.messages.size() <= TClientSession::kMaxSetParts, "a set of more parts than its bound");
    uint16_t key = 0;
    expect(TClientSession::keyOf(entry.messages.front(), key) && key == entry.key, "an entry under another key");
    for (const TClientSession::TMessage& m : entry.messages)
      expect(!m.empty() && m.size() <= TClientSession::kMaxMessageBytes, "a kept message out of its bounds");
  }
  // Given its own messages again in order, as after an outage, a session stays as it is.
  TClientSession again = session;
  for (const TClientSession::TMessage& m : session.messages()) again.note(m);
  expect(again == session, "a session changed by its own messages");
}

void rebuild(const std::vector<TClientSession::TMessage>& messages) {
  TClientSession session;
  if (!TClientSession::fromMessages(messages, session)) {
    expect(session.empty() && session.settled(), "a refused rebuild left a session");
    return;
  }
  expect(session.messages() == messages, "a rebuilt session of other messages");
  checkSession(session);
}

void read(const std::string& text) {
  Bellhaven::TStoredSession stored;
  std::string reason;
  if (!Bellhaven::decodeSessionFile(text, stored, reason)) {
    expect(!stored.present && stored.session.empty(), "a refused file gave a session");
    expect(!reason.empty(), "a refused file without its reason");
    return;
  }
  expect(stored.present == !stored.session.empty(), "a session present and empty, or absent and not");
  expect(!stored.present || stored.name.toU64() != 0, "a session without the NAME it belongs to");
  checkSession(stored.session);
  expect(Bellhaven::encodeSessionFile(stored.name, stored.session) == text,
         "an accepted text the writer would not write");
}

std::string withCheck(const std::string& body) {
  const std::unique_ptr<CRC> crc = createCrc32();
  crc->update(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
  char line[24];
  std::snprintf(line, sizeof line, "check %08X\n", static_cast<unsigned>(crc->value()));
  return body + line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::setUp();
  if (size > Bellhaven::kSessionFileMaximumBytes + 16) return 0;
  if (size > 0 && data[0] == 0) {
    std::vector<TClientSession::TMessage> messages;
    for (size_t at = 1; at < size;) {
      const size_t length = data[at++];
      const size_t end = at + length < size ? at + length : size;
      messages.emplace_back(data + at, data + end);
      at = end;
    }
    rebuild(messages);
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  read(text);
  read(withCheck(text));
  return 0;
}
