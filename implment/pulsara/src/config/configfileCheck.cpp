// The check of a foreign copy of the configuration file: its lines, keys and values.
#include "implment/pulsara/src/config/configfileCheck.h"

#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/text/stringHelpers.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/config/configfileKeys.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace {

using configkey::TForm;

constexpr const char* kCategory = "cconfigfile";
constexpr std::size_t kShownBytes = 80;
// "/dev/" and at most this many letters, digits and underscores.
constexpr std::size_t kMaxDeviceNameLength = 32;

std::string trimBlanks(const std::string& text) { return stdlibHelpers::trim(text, ' '); }

bool oneOf(const std::string& value, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (value == word) return true;
  return false;
}

// A serial device as the controller service names it: "ttyO1", "/dev/ttyUSB0" and the like.
bool isDeviceName(const std::string& value) {
  const std::string name = stdlibHelpers::startsWith(value, "/dev/") ? value.substr(5) : value;
  if (name.empty() || name.size() > kMaxDeviceNameLength) return false;
  for (const char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return true;
}

// Empty when the value has the form, otherwise what the form is.
std::string formRefusal(TForm form, const std::string& value) {
  switch (form) {
    case TForm::LogDevice:
      if (oneOf(value, {"none", "stdout"}) || isDeviceName(value)) return {};
      return "the value must be none, stdout or a serial device name";
    case TForm::NetworkList:
      if (configfileNetworkTokensKnown(value)) return {};
      return "the value must be a comma list of PX, BIM1, BIM2, IOM, ARS and off";
    case TForm::PlatformList:
      if (configfilePlatformTokensKnown(value)) return {};
      return "the value must be a comma list of ADC and off";
    case TForm::Switch:
      if (oneOf(value, {"enabled", "disabled", "off"})) return {};
      return "the value must be enabled, disabled or off";
    case TForm::OnOff:
      if (oneOf(value, {"on", "off"})) return {};
      return "the value must be on or off";
    case TForm::TrueFalse:
      if (oneOf(value, {"true", "false"})) return {};
      return "the value must be true or false";
    case TForm::ManCode:
      if (configfileManufacturerCode(value) >= 0) return {};
      return "the value must be a manufacturer code from 0 to 2047";
    case TForm::IpAddress:
      if (configfileIpAddressAccepted(value)) return {};
      return "the value must be dhcp or address[;gateway[;netmask]]";
  }
  return "the value has no known form";
}

const configkey::TKey* findKey(const std::string& name) {
  for (const configkey::TKey& key : configkey::kKeys)
    if (name == key.name) return &key;
  return nullptr;
}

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
  explicit TRefusals(const std::string& path) : mPath(path) {}
  ~TRefusals() {
    if (mCount > kConfigfileMaxLoggedRefusals)
      CDEBUG_STREAM(LEV_WARNING, kCategory,
                    "configfile merge: " << mCount - kConfigfileMaxLoggedRefusals << " more lines of " << mPath
                                         << " refused");
  }
  TRefusals(const TRefusals&) = delete;
  TRefusals& operator=(const TRefusals&) = delete;

  void refuseLine(std::size_t lineNumber, const std::string& line, const std::string& why) {
    if (++mCount > kConfigfileMaxLoggedRefusals) return;
    CDEBUG_STREAM(LEV_WARNING, kCategory,
                  "configfile merge: refused line " << lineNumber << " of " << mPath << ": '"
                                                    << configfilePrintable(line, kShownBytes) << "' (" << why << ")");
  }
  std::size_t count() const { return mCount; }

private:
  std::string mPath;
  std::size_t mCount = 0;
};

}  // namespace

std::string configfileRefusal(const std::string& key, const std::string& value) {
  const configkey::TKey* known = findKey(key);
  if (known == nullptr) return "not a key of the configuration";
  if (value.empty()) return "no value";
  return formRefusal(known->form, value);
}

std::size_t configfileMergeForeign(TIniFile& working, const std::string& path) {
  TRefusals refusals(path);
  const uint64_t size = filefunc::fileSizeOfPath(path);
  if (size > kConfigfileMaxForeignSize) {
    CDEBUG_STREAM(LEV_WARNING, kCategory,
                  "configfile merge: " << path << " refused whole: " << size << " bytes, more than "
                                       << kConfigfileMaxForeignSize);
    return 1;
  }
  std::string text;
  if (!filefunc::fileReadAll(path, text, false)) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "configfile merge: cannot read " << path);
    return 0;
  }
  if (text.size() > kConfigfileMaxForeignSize) text.clear();  // grew while it was read

  std::string section;
  std::size_t number = 0;
  for (const std::string& raw : linesOf(text)) {
    ++number;
    if (raw.size() > kConfigfileMaxLineLength) {
      refusals.refuseLine(number, raw, "longer than " + std::to_string(kConfigfileMaxLineLength) + " characters");
      continue;
    }
    const std::string line = trimBlanks(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = trimBlanks(line.substr(1, line.size() - 2));
      if (!section.empty()) refusals.refuseLine(number, raw, "a section the configuration does not have");
      continue;
    }
    if (!section.empty()) {
      refusals.refuseLine(number, raw, "in section [" + section + "], which the configuration does not have");
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      refusals.refuseLine(number, raw, "not a key = value line");
      continue;
    }
    const std::string key = trimBlanks(line.substr(0, eq));
    const std::string value = trimBlanks(line.substr(eq + 1));
    if (key.empty()) {
      refusals.refuseLine(number, raw, "no key");
    } else if (key[0] == '!') {
      const std::string removed = trimBlanks(key.substr(1));
      if (findKey(removed) != nullptr) working.deleteKey(std::string(), removed);
      else refusals.refuseLine(number, raw, "removes a key the configuration does not have");
    } else {
      const std::string why = configfileRefusal(key, value);
      if (why.empty()) working.setValue(key, value);
      else refusals.refuseLine(number, raw, why);
    }
  }
  return refusals.count();
}

std::string configfilePrintable(const std::string& text, std::size_t maximum) {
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
