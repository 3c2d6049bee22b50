// Loading, changing and crash-safe saving of ini files.
#include "base/src/settings/iniFile.h"

#include <algorithm>
#include <iostream>

#include "base/src/debuglog/cdebug.h"
#include "base/src/text/stringHelpers.h"
#include "platform/linux/base/src/files/filefunc.h"

using namespace filefunc;

namespace {

constexpr int kMaxLineLength = 1024;
const char* const kCategory = "cTIniFile";

std::string trimBlanks(const std::string& text) { return stdlibHelpers::trim(text, ' '); }

bool isHidden(const std::string& trimmedKey) { return trimmedKey.empty() || trimmedKey[0] == '#'; }

std::string entryLine(const std::string& key, const std::string& value) { return key + " = " + value; }

}  // namespace

TIniFile::TIniFile(const std::string& fileName) : mFileName(fileName) { load(); }

TIniFile::~TIniFile() = default;

void TIniFile::load() {
  if (mFileName.empty()) return;
  const std::string backup = tempFileName();
  std::string source = mFileName;
  if (fileExists(backup)) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory,
                  "Error: " << backup << " exists! Something went wrong last time we tried to save.");
    fileDelete(mFileName);
    // Should the backup refuse to move, it is still the last complete content: read it there.
    if (!fileRename(backup, mFileName)) source = backup;
  }
  const int16_t handle = fileOpenRead(source);
  if (handle < 0) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "failed to open " << mFileName);
    mLoadFailed = fileExists(source);
    return;
  }
  std::string category;
  std::string line;
  while (fileReadLine(handle, line, kMaxLineLength)) parseLine(line, category);
  // A read error ends the loop like the end of the file does; tell them apart by the position.
  uint32_t size = 0;
  const int32_t position = fileTell(handle);
  if (fileGetSize(handle, &size) && position >= 0 && static_cast<uint32_t>(position) < size)
    mLoadFailed = true;
  fileClose(handle);
  mChanged = false;
}

void TIniFile::parseLine(const std::string& rawLine, std::string& category) {
  const std::string line = trimBlanks(rawLine);
  if (line.size() <= 1) return;
  if (line.front() == '[' && line.back() == ']') {
    category = trimBlanks(line.substr(1, line.size() - 2));
    return;
  }
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  TIniEntry& entry = mCategories[category][trimBlanks(line.substr(0, eq))];
  entry.value = trimBlanks(line.substr(eq + 1));
  entry.changed = false;
}

std::string TIniFile::tempFileName() const { return mFileName + ".#$#"; }

std::string TIniFile::toText() const {
  std::string text;
  auto append = [&text](const TEntries& entries) {
    for (const auto& entry : entries) text += entryLine(entry.first, entry.second.value) + "\n";
  };
  const auto defaults = mCategories.find(std::string());
  if (defaults != mCategories.end()) append(defaults->second);
  for (const auto& category : mCategories) {
    if (category.first.empty() || category.second.empty()) continue;
    text += "[" + category.first + "]\n";
    append(category.second);
  }
  return text;
}

bool TIniFile::saveCategory(int handle, const std::string& name, TEntries& entries) {
  if (handle < 0) return false;
  bool allWritten = true;
  if (!name.empty() && !entries.empty()) {
    const std::string header = "[" + name + "]";
    const bool ok = fileWriteLine(handle, header);
    allWritten = allWritten && ok;
    CDEBUG_STREAM(LEV_DEBUG, kCategory, (ok ? "wrote " : "failed to write ") << header << " to " << mFileName);
  }
  for (auto& entry : entries) {
    const std::string line = entryLine(entry.first, entry.second.value);
    const bool ok = fileWriteLine(handle, line);
    CDEBUG_STREAM(LEV_DEBUG, kCategory, (ok ? "wrote " : "failed to write ") << line << " to " << mFileName);
    if (ok)
      entry.second.changed = false;
    else
      allWritten = false;
  }
  return allWritten;
}

bool TIniFile::saveFile(const std::string& newName) {
  if (!newName.empty()) {
    mFileName = newName;
    mChanged = true;
  }
  if (mFileName.empty()) return false;
  if (!mChanged) return true;

  const std::string backup = tempFileName();
  if (fileExists(backup)) {
    // Left by a save that did not complete: it is the last complete content, so it stays the
    // backup and the incomplete file is simply overwritten.
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "keeping backup " << backup << " of an unfinished save");
  } else if (fileExists(mFileName)) {
    if (!fileRename(mFileName, backup)) {
      CDEBUG_STREAM(LEV_DEBUG, kCategory, "failed to move " << mFileName << " to " << backup);
      return false;  // writing in place now could lose the only complete copy
    }
  } else {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "warning, no current configfile found in " << mFileName);
  }

  const int handle = fileOpen(mFileName, kOpenWriteTruncate);
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "file handle " << handle << " is " << mFileName);
  if (handle < 0) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "failed to open " << mFileName);
    return false;
  }
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "opened " << mFileName);
  bool allWritten = saveCategory(handle, std::string(), mCategories[std::string()]);
  for (auto& category : mCategories) {
    if (category.first.empty()) continue;
    if (!saveCategory(handle, category.first, category.second)) allWritten = false;
  }
  if (!fileClose(handle) || !allWritten) return false;  // the backup is restored at the next load

  mChanged = false;
  if (!fileExists(backup)) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "failed to find " << backup);
    return true;
  }
  if (fileDelete(backup)) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "deleted " << backup);
    return true;
  }
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "failed to delete " << backup);
  // The next load would put the stale backup back over the new file: give it the new content.
  if (!fileWriteAll(backup, toText(), false, kOpenWriteTruncate))
    CDEBUG_STREAM(LEV_WARNING, kCategory, "failed to replace the stale backup " << backup);
  return false;
}

std::string TIniFile::getValue(const std::string& category, const std::string& key) const {
  const std::string k = trimBlanks(key);
  if (isHidden(k)) return std::string();
  const auto c = mCategories.find(trimBlanks(category));
  if (c == mCategories.end()) return std::string();
  const auto e = c->second.find(k);
  return e == c->second.end() ? std::string() : trimBlanks(e->second.value);
}

std::string TIniFile::getValue(const std::string& key) const { return getValue(std::string(), key); }

void TIniFile::setValue(const std::string& category, const std::string& key, const std::string& value) {
  const std::string v = trimBlanks(value);
  const std::string c = trimBlanks(category);
  const std::string k = trimBlanks(key);
  if (v == getValue(c, k)) return;
  TIniEntry& entry = mCategories[c][k];
  entry.value = v;
  entry.changed = true;
  mChanged = true;
}

void TIniFile::setValue(const std::string& key, const std::string& value) { setValue(std::string(), key, value); }

int TIniFile::getIntValue(const std::string& category, const std::string& key) const {
  std::istringstream text(getValue(category, key));
  int value = 0;
  text >> value;  // a number outside the int range saturates
  return value;
}

int TIniFile::getIntValue(const std::string& key) const { return getIntValue(std::string(), key); }

void TIniFile::setIntValue(const std::string& category, const std::string& key, int value) {
  setValue(category, key, std::to_string(value));
}

void TIniFile::setIntValue(const std::string& key, int value) { setIntValue(std::string(), key, value); }

bool TIniFile::hasKey(const std::string& category, const std::string& key) const {
  const std::string k = trimBlanks(key);
  if (isHidden(k)) return false;
  const auto c = mCategories.find(category);
  return c != mCategories.end() && c->second.count(k) != 0;
}

bool TIniFile::hasKey(const std::string& key) const { return hasKey(std::string(), key); }

bool TIniFile::isChanged(const std::string& category, const std::string& key) const {
  const auto c = mCategories.find(category);
  if (c == mCategories.end()) return false;
  const auto e = c->second.find(trimBlanks(key));
  return e != c->second.end() && e->second.changed;
}

bool TIniFile::isChanged(const std::string& key) const { return isChanged(std::string(), key); }

void TIniFile::deleteKey(const std::string& category, const std::string& key) {
  const auto c = mCategories.find(trimBlanks(category));
  if (c == mCategories.end()) return;
  if (c->second.erase(trimBlanks(key)) != 0) mChanged = true;
}

std::vector<std::string> TIniFile::getCategories() const {
  std::vector<std::string> names;
  for (const auto& category : mCategories) names.push_back(category.first);
  return names;
}

std::vector<std::string> TIniFile::getKeys(const std::string& category) const {
  std::vector<std::string> keys;
  const auto c = mCategories.find(category);
  if (c != mCategories.end())
    for (const auto& entry : c->second) keys.push_back(entry.first);
  return keys;
}

std::vector<std::string> TIniFile::getChangedKeys(const std::string& category) const {
  std::vector<std::string> keys;
  const auto c = mCategories.find(category);
  if (c != mCategories.end())
    for (const auto& entry : c->second)
      if (entry.second.changed) keys.push_back(entry.first);
  return keys;
}

void TIniFile::mergeFrom(const TIniFile& other) {
  for (const auto& category : other.mCategories) {
    const std::string name = trimBlanks(category.first);
    for (const auto& entry : category.second) {
      const std::string key = trimBlanks(entry.first);
      if (isHidden(key)) continue;
      if (key[0] == '!')
        deleteKey(name, trimBlanks(key.substr(1)));
      else
        setValue(name, key, trimBlanks(entry.second.value));
    }
  }
}

void TIniFile::clear() {
  mChanged = !mCategories.empty();
  mCategories.clear();
}

void TIniFile::dump(bool onlyChanged) const {
  std::cout << "TIniFile: " << mFileName << "\n";
  const std::vector<std::string> keys = onlyChanged ? getChangedKeys(std::string()) : getKeys(std::string());
  size_t keyWidth = 0;
  size_t valueWidth = 0;
  const auto defaults = mCategories.find(std::string());
  for (const std::string& key : keys) {
    keyWidth = std::max(keyWidth, key.size());
    valueWidth = std::max(valueWidth, defaults->second.at(key).value.size());
  }
  for (const std::string& key : keys) {
    const TIniEntry& entry = defaults->second.at(key);
    std::cout << "    " << std::left << std::setw(static_cast<int>(keyWidth)) << key << " : "
              << std::setw(static_cast<int>(valueWidth)) << entry.value << (entry.changed ? " -> Changed" : "")
              << std::right << "\n";
  }
  std::cout.flush();
}
