// Names that come from a file server (listing entries, volume names) made safe before they
// become part of a local path.
#pragma once

#include <cstddef>
#include <string>

namespace Isobus {

constexpr std::size_t kMaxRemoteNameLength = 255;

// A plain base name: not empty, not "." or "..", at most 255 bytes, without "/", "\", NUL or
// other control characters.
bool isSafeBaseName(const std::string& name);

// A volume name as a part of a local file name: kept when made only of letters, digits, "_" and
// "-" (at most 64 of them), otherwise "hex-" and its bytes in hexadecimal (at most 64 bytes).
std::string safeVolumeToken(const std::string& volume);

// A server's text (a volume name, a path with it) as a log line shows it: printable ASCII as it
// is, every other byte (control characters, the escape of a terminal sequence, bytes above 0x7E)
// as "\xHH", at most kMaxPrintedRemoteText bytes of it, a longer one ending in "..." and its length.
constexpr std::size_t kMaxPrintedRemoteText = 512;
std::string printableRemoteText(const std::string& text);

// folder + "/" + name when name is a safe base name and the result, links resolved, stays below
// the folder; false otherwise (out untouched).
bool joinInside(const std::string& folder, const std::string& name, std::string& out);

}  // namespace Isobus
