// Names from a file server checked and reduced before they become part of a local path.
#include "protocol/ISO11783/base/src/fileclient/fsPathSafety.h"

#include <algorithm>

#include <filesystem>
#include <system_error>

namespace Isobus {

namespace {
constexpr std::size_t kMaxVolumeToken = 64;

bool plainTokenChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
}  // namespace

bool isSafeBaseName(const std::string& name) {
  if (name.empty() || name.size() > kMaxRemoteNameLength || name == "." || name == "..") return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

std::string safeVolumeToken(const std::string& volume) {
  bool plain = volume.size() <= kMaxVolumeToken && volume.compare(0, 4, "hex-") != 0;
  for (const char ch : volume) plain = plain && plainTokenChar(static_cast<unsigned char>(ch));
  if (plain) return volume;
  static const char digits[] = "0123456789abcdef";
  std::string out = "hex-";
  for (std::size_t i = 0; i < volume.size() && i < kMaxVolumeToken; ++i) {
    const auto c = static_cast<unsigned char>(volume[i]);
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string printableRemoteText(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  const std::size_t shown = std::min(text.size(), kMaxPrintedRemoteText);
  std::string out;
  out.reserve(shown + 16);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

bool joinInside(const std::string& folder, const std::string& name, std::string& out) {
  namespace fs = std::filesystem;
  if (folder.empty() || !isSafeBaseName(name)) return false;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) return false;
  const fs::path joined = fs::weakly_canonical(base / name, ec);
  if (ec || joined.parent_path() != base) return false;
  std::string result = folder;
  if (result.back() != '/') result += '/';
  out = result + name;
  return true;
}

}  // namespace Isobus
