// The OEM controller's session in a file of the bridge's own, "PersistentOemSession" in its
// configuration folder, so that a bridge started again can give it back when the same OEM
// controller (by its NAME) is heard: written behind each change through a temporary file and a
// rename, read once at the start, bounded and checked, and ignored whole (named in the log) when
// anything in it is wrong. An empty file is the mark of a first write that did not finish: it
// holds no session, which is said as such.
//
// The text, one item a line: "bellhaven OEM session 1"; for a session, "name " and the OEM
// controller's NAME as 16 hexadecimal digits, then "message " and the bytes of each of its
// messages in hexadecimal, in the order to give them again; last "check " and the CRC-32 of every
// byte before that line, as 8 hexadecimal digits. Without a session (its controller left) the
// first and the last line only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/linux/base/src/files/persistentObject.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ClientSession.h"
#include "protocol/ISO11783/base/src/names/isoName.h"

namespace Bellhaven {

struct TStoredSession {
  bool present = false;
  TIsoName name;
  IsoFriendly::TClientSession session;
};

// An empty session is written as none.
std::string encodeSessionFile(const TIsoName& name, const IsoFriendly::TClientSession& session);
// The stored session of a text the encoder wrote (present false for none); false with the reason
// for any other text.
bool decodeSessionFile(const std::string& text, TStoredSession& out, std::string& reason);

class TOemSessionFile {
public:
  // Far more than the largest session (every setting, request and set at its most parts).
  static constexpr std::size_t kMaximumBytes = 256 * 1024;

  // Reads the file; a damaged one is named in the log once, with its fault, and counts as none,
  // as does an empty one (said once, as a first write that did not finish).
  TOemSessionFile();
  TOemSessionFile(const TOemSessionFile&) = delete;
  TOemSessionFile& operator=(const TOemSessionFile&) = delete;

  const std::string& path() const { return m_file.filePath(); }
  // What the file held at the start.
  const TStoredSession& stored() const { return m_stored; }
  bool damaged() const { return m_damaged; }

  // Writes the session (none when it is empty) unless the file holds it already.
  void save(const TIsoName& name, const IsoFriendly::TClientSession& session);

private:
  PersistentObject m_file;
  TStoredSession m_stored;
  bool m_damaged = false;
  std::string m_written;
};

}  // namespace Bellhaven
