// The GUI object-id list: entries appended per registration and the list written as one ini file.
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"

#include <cstdio>

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"

namespace UtObjPool {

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
  const std::string path = combinePath(folder, "ObjectIdList.ini");
  const bool ok = filefunc::directoryCreate(folder) && saveFile(path);
  if (!ok) CDEBUG_LOGF(LEV_WARNING, "cUtWidget", "GUI object-id list not written to %s", path.c_str());
  return ok;
}

}  // namespace UtObjPool
