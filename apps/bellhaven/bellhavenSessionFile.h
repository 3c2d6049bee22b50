// The OEM controller's session in a file of the bridge's own, "PersistentOemSession" in its
// configuration folder, so that a bridge started again can give it back when the same OEM
// controller (by its NAME) is heard: written behind each change through a temporary file and a
// rename, read once at the start, bounded and checked (its text: bellhavenSessionText.h), and
// ignored whole (named in the log) when anything in it is wrong. An empty file is the mark of a
// first write that did not finish: it holds no session, which is said as such.
#pragma once

#include <cstddef>
#include <string>

#include "apps/bellhaven/bellhavenSessionText.h"
#include "platform/linux/base/src/files/persistentObject.h"

namespace Bellhaven {

class TOemSessionFile {
public:
  static constexpr std::size_t kMaximumBytes = kSessionFileMaximumBytes;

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
