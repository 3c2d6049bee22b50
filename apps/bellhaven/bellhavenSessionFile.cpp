// The OEM controller's session file: read at the start, written behind each change.
#include "apps/bellhaven/bellhavenSessionFile.h"

#include <cinttypes>
#include <cstdio>

#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace Bellhaven {

namespace {

// The session is written soon after a change, but a burst of changes (a controller that sends its
// set-points again and again) costs one write a second at most.
constexpr int32_t kWriteDelayMs = 100;
constexpr int32_t kMaximumWriteDelayMs = 1000;

}  // namespace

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
