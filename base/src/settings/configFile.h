// Typed settings files: an ini file in a settings folder, kept complete from its shipped
// defaults file, taking over ".merge" files dropped beside it and reporting each setting to
// apply through hooks of the derived class.
#pragma once

#include <functional>
#include <string>

#include "base/src/settings/foreignSettings.h"
#include "base/src/settings/iniFile.h"

namespace libbase {

class TConfigFile {
public:
  // Creates the settings file from the defaults file, or adds the default keys it lacks. A
  // settings file that exists but cannot be read is left as it is.
  TConfigFile(const std::string& fileName, const std::string& settingsFolder, const std::string& defaultsFolder);
  virtual ~TConfigFile();
  TConfigFile(const TConfigFile&) = delete;
  TConfigFile& operator=(const TConfigFile&) = delete;

  // One setting to apply: its value is in ini, which the hook may change (saved right after).
  virtual void onValueChanged(TIniFile& ini, const std::string& category, const std::string& key) = 0;
  // End of a merge import, with the result of saving the settings file.
  virtual void onUpdateDone(bool saved) = 0;

  // Why a line of a foreign copy (importFile) is not taken, empty when it is; the default takes
  // every "key = value" (and "!key =") of any section.
  virtual std::string foreignRefusal(const TForeignEntry& entry) const;

  // Imports the merge file and deletes it (it is kept when it or the settings file could not
  // be read, so that nothing it holds is lost).
  void importMergeFile();
  // Imports a foreign copy (a file-server volume's): read bounded, each line checked with
  // foreignRefusal, the refused ones logged once.
  void importFile(const std::string& path);
  void importSettings(const TIniFile& merge);
  // Reports every key of the settings file and saves what the hooks changed.
  void reload();
  void update(TIniFile& ini, bool onlyChanged);
  std::string mergeFileName() const;

  const std::string& path() const { return mPath; }

private:
  // False when the settings file could not be read, so nothing was merged or saved.
  bool merge(const TIniFile& merge);
  bool merge(const std::function<void(TIniFile&)>& apply);

  std::string mPath;
};

}  // namespace libbase
