// The GUI object-id list: the ids that generated screen elements received in this run, by data-mask name and element name, written to "ObjectIdList.ini".
//
// The program only writes the list (for the people who script tests of the screens against
// the VT); it never reads it back, and starts empty at every start. Section = the mask name,
// key = the element's name ("mask" for the mask itself), value = one entry per registration,
// ";"-joined: the id in decimal or "null", and ",second" when a second id is given. Names are
// the application's texts: a byte that would break the file's lines or its section, key and
// entry separators (a line break or other control byte, "[", "]", "=", ";", "%", a leading "#")
// is written as "%XX", so the file stays readable by any ini reader. Main event thread only.
//
// The list is written once the start is complete, which a run that never meets a VT does not
// reach: the file a former run left is looked at when the program starts, and one that is no
// object-id list (random bytes, a line cut short, far more than a list holds) is named in the log
// and written again at once with the list as it stands, then whole with this run's ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/src/settings/iniFile.h"

namespace UtObjPool {

class GuiObjectIdList : private TIniFile {
public:
  ~GuiObjectIdList() override = default;
  GuiObjectIdList(const GuiObjectIdList&) = delete;
  GuiObjectIdList& operator=(const GuiObjectIdList&) = delete;

  static GuiObjectIdList& instance();

  // Appends an entry to the value of (section, key); a second id of 0xFFFF adds none.
  void setObjectId(const std::string& section, const std::string& key, uint16_t id, uint16_t secondId);
  void setMaskId(const std::string& section, uint16_t id) { setObjectId(section, "mask", id, 0xFFFF); }
  // Writes the whole list to the configuration folder's "ObjectIdList.ini" (the folder is made
  // when missing); false when it could not be written (the list stays for a later save).
  bool save();
  // Looks at the file a former run left in the configuration folder and writes it again when it
  // is no object-id list; false when it was one of those (a missing file is in order).
  bool checkStoredFile();
  // Why the text is no file this list writes; empty when it is one.
  static std::string damageOf(const std::string& text);

  // The most a stored list is read for its check: far more than the ids of any pool.
  static constexpr std::size_t kMaximumBytes = std::size_t(1) << 20;
  // The value of (section, key) as it will be written; empty when there is none.
  std::string getEntry(const std::string& section, const std::string& key) const;
  // Forgets every entry (the list of a new pool, tests).
  void clear() { TIniFile::clear(); }

  // The name as the file carries it.
  static std::string escapeName(const std::string& name);

private:
  GuiObjectIdList() : TIniFile(std::string()) {}
};

}  // namespace UtObjPool
