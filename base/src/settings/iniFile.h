// Ini files: categories of key = value lines, read whole into memory, changed through typed
// accessors and written back whole, with a backup that protects against an interrupted save.
#pragma once

#include <cstdint>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct TIniEntry {
  std::string value;
  bool changed = false;
};

class TIniFile {
public:
  using TEntries = std::map<std::string, TIniEntry>;
  using TCategories = std::map<std::string, TEntries>;

  // Loads the file; an empty name gives an in-memory object. A backup left by an interrupted
  // save is put back in place of the file first.
  explicit TIniFile(const std::string& fileName);
  TIniFile(const TIniFile&) = default;
  TIniFile& operator=(const TIniFile&) = default;
  virtual ~TIniFile();

  // Writes the file when it changed (a new name counts as a change); false when it was not
  // written completely, in which case the previous content stays restorable from the backup.
  bool saveFile(const std::string& newName);

  std::string getValue(const std::string& category, const std::string& key) const;
  std::string getValue(const std::string& key) const;
  void setValue(const std::string& category, const std::string& key, const std::string& value);
  void setValue(const std::string& key, const std::string& value);
  // The value in fixed notation with the precision (which matters only for floating point).
  template <typename T>
  void setValue(const std::string& category, const std::string& key, const T& value, int precision) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(precision) << value;
    setValue(category, key, text.str());
  }

  int getIntValue(const std::string& category, const std::string& key) const;
  int getIntValue(const std::string& key) const;
  void setIntValue(const std::string& category, const std::string& key, int value);
  void setIntValue(const std::string& key, int value);

  bool hasKey(const std::string& category, const std::string& key) const;
  bool hasKey(const std::string& key) const;
  bool isChanged(const std::string& category, const std::string& key) const;
  bool isChanged(const std::string& key) const;
  void deleteKey(const std::string& category, const std::string& key);

  std::vector<std::string> getCategories() const;
  std::vector<std::string> getKeys(const std::string& category) const;
  std::vector<std::string> getChangedKeys(const std::string& category) const;

  // Applies another file: "!key" deletes key, "#..." and empty keys are skipped, every other
  // entry is set (only new or different values become changed).
  void mergeFrom(const TIniFile& other);
  void clear();
  void dump(bool onlyChanged) const;
  // The backup name: the file name followed by ".#$#".
  std::string tempFileName() const;

  // True when the file exists but could not be read completely; the object is then empty
  // (or partial), and saving it would replace content that was never seen.
  bool loadFailed() const { return mLoadFailed; }

private:
  void load();
  void parseLine(const std::string& rawLine, std::string& category);
  bool saveCategory(int handle, const std::string& name, TEntries& entries);
  std::string toText() const;

  std::string mFileName;
  bool mChanged = false;
  bool mLoadFailed = false;
  TCategories mCategories;
};
