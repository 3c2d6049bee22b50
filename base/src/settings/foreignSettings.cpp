// Foreign copies of settings files: bounded reading, the byte-order mark, and the check of each line.
#include "base/src/settings/foreignSettings.h"

#include "base/src/debuglog/cdebug.h"
#include "base/src/text/stringHelpers.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/util/byteOrderMark.h"

namespace {

constexpr std::size_t kShownBytes = 80;

std::string trimBlanks(const std::string& text) { return stdlibHelpers::trim(text, ' '); }

// The lines as the ini file reads them: each ends at "\r", "\n", "\r\n" or "\n\r".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (start < text.size() && (text[start] == '\r' || text[start] == '\n') && text[start] != text[end]) ++start;
  }
  return lines;
}

// Counts the refused lines of one copy and logs the first of them.
class TRefusals {
public:
  TRefusals(const TForeignCheck& check, const std::string& path) : mCheck(check), mPath(path) {}
  ~TRefusals() {
    if (mCount > kForeignMaxLoggedRefusals)
      CDEBUG_STREAM(LEV_WARNING, mCheck.category,
                    mCheck.logPrefix << ": " << mCount - kForeignMaxLoggedRefusals << " more lines of " << mPath
                                     << " refused");
  }
  TRefusals(const TRefusals&) = delete;
  TRefusals& operator=(const TRefusals&) = delete;

  void refuseLine(std::size_t lineNumber, const std::string& line, const std::string& why) {
    if (++mCount > kForeignMaxLoggedRefusals) return;
    CDEBUG_STREAM(LEV_WARNING, mCheck.category,
                  mCheck.logPrefix << ": refused line " << lineNumber << " of " << mPath << ": '"
                                   << foreignSettingsPrintable(line, kShownBytes) << "' (" << why << ")");
  }
  std::size_t count() const { return mCount; }

private:
  const TForeignCheck& mCheck;
  std::string mPath;
  std::size_t mCount = 0;
};

}  // namespace

TForeignResult foreignSettingsRead(const std::string& path, const TForeignCheck& check) {
  const uint64_t size = filefunc::fileSizeOfPath(path);
  std::string text;
  if (size <= kForeignMaxSize && !filefunc::fileReadAll(path, text, false)) {
    CDEBUG_STREAM(LEV_DEBUG, check.category, check.logPrefix << ": cannot read " << path);
    return TForeignResult();
  }
  if (size > kForeignMaxSize || text.size() > kForeignMaxSize) {  // too large, or grew while it was read
    CDEBUG_STREAM(LEV_WARNING, check.category,
                  check.logPrefix << ": " << path << " refused whole: " << (size > text.size() ? size : text.size())
                                  << " bytes, more than " << kForeignMaxSize);
    TForeignResult result;
    result.tooLarge = true;
    result.refused = 1;
    return result;
  }
  return foreignSettingsCheck(text, path, check);
}

TForeignResult foreignSettingsCheck(const std::string& text, const std::string& path, const TForeignCheck& check) {
  TForeignResult result;
  result.read = true;
  TRefusals refusals(check, path);
  // Editors write a byte-order mark before the first line; it is no part of the first key.
  result.markRemoved = startsWithByteOrderMark(text);
  std::string section;
  std::size_t number = 0;
  for (const std::string& raw : linesOf(withoutByteOrderMark(text))) {
    ++number;
    if (raw.size() > kForeignMaxLineLength) {
      refusals.refuseLine(number, raw, "longer than " + std::to_string(kForeignMaxLineLength) + " characters");
      continue;
    }
    const std::string line = trimBlanks(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = trimBlanks(line.substr(1, line.size() - 2));
      if (!section.empty() && !check.sectionsAllowed)
        refusals.refuseLine(number, raw, "a section the configuration does not have");
      continue;
    }
    if (!section.empty() && !check.sectionsAllowed) {
      refusals.refuseLine(number, raw,
                          "in section [" + foreignSettingsPrintable(section, kShownBytes) +
                              "], which the configuration does not have");
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      refusals.refuseLine(number, raw, "not a key = value line");
      continue;
    }
    TForeignEntry entry;
    entry.section = section;
    entry.key = trimBlanks(line.substr(0, eq));
    entry.value = trimBlanks(line.substr(eq + 1));
    if (entry.key.empty()) {
      refusals.refuseLine(number, raw, "no key");
      continue;
    }
    if (check.removalsAllowed && entry.key[0] == '!') {
      entry.key = trimBlanks(entry.key.substr(1));
      entry.remove = true;
    }
    const std::string why = check.refusal ? check.refusal(entry) : std::string();
    if (why.empty()) result.entries.push_back(entry);
    else refusals.refuseLine(number, raw, why);
  }
  result.refused = refusals.count();
  return result;
}

std::string foreignSettingsPrintable(const std::string& text, std::size_t maximum) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::size_t shown = text.size() > maximum ? maximum : text.size();
  std::string out;
  out.reserve(shown + 16);
  for (std::size_t i = 0; i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " characters)";
  return out;
}

std::string foreignSettingsQuoted(const std::string& text, std::size_t maximum) {
  const std::string printable = foreignSettingsPrintable(text, maximum);
  std::string quoted = "\"";
  for (const char c : printable) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}
