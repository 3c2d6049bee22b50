// The GUI object-id list: entries appended per registration and the list written as one ini file.
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"

#include <cstdio>

#include "base/src/debuglog/cdebug.h"
#include "base/src/settings/foreignSettings.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "platform/linux/base/src/util/byteOrderMark.h"

namespace UtObjPool {

namespace {

constexpr std::size_t kShownBytes = 40;

std::string listPath() { return combinePath(clStorageCfgDir(), "ObjectIdList.ini"); }

bool isDigits(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// One entry: the id in decimal or "null", then "," and a second id when there is one.
bool isEntry(const std::string& entry) {
  const std::size_t comma = entry.find(',');
  const std::string id = entry.substr(0, comma);
  if (id != "null" && !isDigits(id)) return false;
  return comma == std::string::npos || isDigits(entry.substr(comma + 1));
}

// A line as the list writes it: "[section]" or "key = entry;entry...", names escaped (no control
// byte and none of the separators).
bool isListLine(const std::string& line) {
  for (const char c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  if (line.size() > 2 && line.front() == '[' && line.back() == ']')
    return line.find_first_of("[]", 1) == line.size() - 1;
  const std::size_t eq = line.find(" = ");
  if (eq == std::string::npos || eq == 0 || line.find_first_of("[]=;", 0) < eq) return false;
  const std::string value = line.substr(eq + 3);
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = value.find(';', start);
    if (!isEntry(value.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start)))
      return false;
    if (semicolon == std::string::npos) return true;
    start = semicolon + 1;
  }
}

}  // namespace

GuiObjectIdList& GuiObjectIdList::instance() {
  static GuiObjectIdList list;
  return list;
}

std::string GuiObjectIdList::escapeName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool special = c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == '=' || c == ';' || c == '%' ||
                         (i == 0 && c == '#');
    if (!special) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char code[4];
    std::snprintf(code, sizeof code, "%%%02X", c);
    out += code;
  }
  return out;
}

void GuiObjectIdList::setObjectId(const std::string& section, const std::string& key, uint16_t id,
                                  uint16_t secondId) {
  const std::string s = escapeName(section);
  const std::string k = escapeName(key);
  std::string value = getValue(s, k);
  if (!value.empty()) value += ";";
  value += id == 0xFFFF ? std::string("null") : std::to_string(id);
  if (secondId != 0xFFFF) value += "," + std::to_string(secondId);
  setValue(s, k, value);
}

std::string GuiObjectIdList::getEntry(const std::string& section, const std::string& key) const {
  return getValue(escapeName(section), escapeName(key));
}

bool GuiObjectIdList::save() {
  const std::string folder = clStorageCfgDir();
  const std::string path = listPath();
  const bool ok = filefunc::directoryCreate(folder) && saveFile(path);
  if (!ok) CDEBUG_LOGF(LEV_WARNING, "cUtWidget", "GUI object-id list not written to %s", path.c_str());
  return ok;
}

std::string GuiObjectIdList::damageOf(const std::string& marked) {
  // An editor's byte-order mark is no damage: the next save writes the file without it.
  const std::string text = withoutByteOrderMark(marked);
  std::size_t start = 0;
  std::size_t number = 0;
  while (start < text.size()) {
    ++number;
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos || !isListLine(line))
      return "line " + std::to_string(number) + (end == std::string::npos ? " without its line end" : "") + ": " +
             foreignSettingsQuoted(line, kShownBytes);
    start = end + 1;
  }
  return std::string();
}

bool GuiObjectIdList::checkStoredFile() {
  const std::string path = listPath();
  if (!filefunc::fileExists(path)) return true;
  const uint64_t size = filefunc::fileSizeOfPath(path);
  std::string why;
  std::string text;
  if (size > kMaximumBytes) {
    why = "far more than a list holds";
  } else if (!filefunc::fileReadAll(path, text, false) || text.size() > kMaximumBytes) {
    why = "not readable as a list";
  } else {
    why = damageOf(text);
    if (why.empty()) return true;
  }
  CDEBUG_STREAM(LEV_WARNING, "cUtWidget",
                path << " is no object-id list (" << (size > text.size() ? size : text.size()) << " bytes, " << why
                     << "); written again with " << (save() ? "the list as it stands" : "nothing: it cannot be written"));
  return false;
}

}  // namespace UtObjPool
