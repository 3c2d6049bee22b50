// The text of the bridge's OEM session file, both ways, bounded and checked: what a bridge
// started again reads back is exactly a session it wrote, or it is refused with the reason.
//
// The text, one item a line: "bellhaven OEM session 1"; for a session, "name " and the OEM
// controller's NAME as 16 hexadecimal digits, then "message " and the bytes of each of its
// messages in hexadecimal, in the order to give them again; last "check " and the CRC-32 of every
// byte before that line, as 8 hexadecimal digits. Without a session (its controller left) the
// first and the last line only.
#pragma once

#include <cstddef>
#include <string>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2ClientSession.h"
#include "protocol/ISO11783/base/src/names/isoName.h"

namespace Bellhaven {

struct TStoredSession {
  bool present = false;
  TIsoName name;
  IsoFriendly::TClientSession session;
};

// Far more than the largest session (every setting, request and set at its most parts).
constexpr std::size_t kSessionFileMaximumBytes = 256 * 1024;

// An empty session is written as none.
std::string encodeSessionFile(const TIsoName& name, const IsoFriendly::TClientSession& session);
// The stored session of a text the encoder wrote (present false for none); false with the reason
// for any other text.
bool decodeSessionFile(const std::string& text, TStoredSession& out, std::string& reason);

}  // namespace Bellhaven
