// Settings files with defaults and merge import.
#include "base/src/settings/configFile.h"

#include "base/src/debuglog/cdebug.h"
#include "base/src/settings/foreignSettings.h"
#include "platform/linux/base/src/files/filefunc.h"

using namespace filefunc;

namespace {
const char* const kCategory = "cconfigfile";
}

namespace libbase {

TConfigFile::TConfigFile(const std::string& fileName, const std::string& settingsFolder,
                         const std::string& defaultsFolder)
    : mPath(combinePath(settingsFolder, fileName)) {
  const std::string defaultsPath = combinePath(defaultsFolder, fileName);
  if (!fileExists(mPath)) {
    directoryCreate(settingsFolder);
    fileCopyNoOverwrite(mPath, defaultsPath);
    return;
  }
  TIniFile settings(mPath);
  if (settings.loadFailed()) {
    // Completing it from the defaults and saving would replace the user's settings.
    CDEBUG_STREAM(LEV_WARNING, kCategory, "cannot read " << mPath << ", left as it is");
    return;
  }
  const TIniFile defaults(defaultsPath);
  for (const std::string& category : defaults.getCategories()) {
    for (const std::string& key : defaults.getKeys(category)) {
      if (settings.hasKey(category, key)) continue;
      const std::string value = defaults.getValue(category, key);
      settings.setValue(category, key, value);
      CDEBUG_STREAM(LEV_DEBUG, kCategory, "Set default value [" << category << "] " << key << " = " << value);
    }
  }
  settings.saveFile("");
}

TConfigFile::~TConfigFile() = default;

std::string TConfigFile::mergeFileName() const { return mPath + ".merge"; }

void TConfigFile::importMergeFile() {
  const std::string mergePath = mergeFileName();
  const TIniFile mergeIni(mergePath);
  if (mergeIni.loadFailed()) {
    CDEBUG_STREAM(LEV_WARNING, kCategory, "cannot read " << mergePath << ", kept for a later import");
    onUpdateDone(false);
    return;
  }
  if (!merge(mergeIni)) return;  // kept: its changes have not reached the settings file
  fileDelete(mergePath);
}

std::string TConfigFile::foreignRefusal(const TForeignEntry&) const { return std::string(); }

void TConfigFile::importFile(const std::string& path) {
  TForeignCheck check;
  check.category = kCategory;
  check.logPrefix = "config file import";
  check.sectionsAllowed = true;
  check.removalsAllowed = true;
  check.refusal = [this](const TForeignEntry& entry) { return foreignRefusal(entry); };
  const TForeignResult result = foreignSettingsRead(path, check);
  // Only the lines taken reach the settings, as a merge file's lines would.
  merge([&result](TIniFile& settings) {
    for (const TForeignEntry& entry : result.entries) {
      if (entry.remove) settings.deleteKey(entry.section, entry.key);
      else settings.setValue(entry.section, entry.key, entry.value);
    }
  });
}

void TConfigFile::importSettings(const TIniFile& mergeIni) { merge(mergeIni); }

bool TConfigFile::merge(const TIniFile& mergeIni) {
  return merge([&mergeIni](TIniFile& settings) { settings.mergeFrom(mergeIni); });
}

bool TConfigFile::merge(const std::function<void(TIniFile&)>& apply) {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "merge begin");
  TIniFile settings(mPath);
  if (settings.loadFailed()) {
    CDEBUG_STREAM(LEV_WARNING, kCategory, "cannot read " << mPath << ", nothing merged");
    CDEBUG_LOG(LEV_DEBUG, kCategory, "merge complete: Error");
    onUpdateDone(false);
    return false;
  }
  apply(settings);
  update(settings, true);
  const bool saved = settings.saveFile("");
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "merge complete: " << (saved ? "Ok" : "Error"));
  onUpdateDone(saved);
  return true;
}

void TConfigFile::reload() {
  TIniFile settings(mPath);
  if (settings.loadFailed()) {
    CDEBUG_STREAM(LEV_WARNING, kCategory, "cannot read " << mPath << ", not reloaded");
    return;
  }
  update(settings, false);
  settings.saveFile("");
}

void TConfigFile::update(TIniFile& ini, bool onlyChanged) {
  for (const std::string& category : ini.getCategories()) {
    const std::vector<std::string> keys = onlyChanged ? ini.getChangedKeys(category) : ini.getKeys(category);
    for (const std::string& key : keys) {
      CDEBUG_STREAM(LEV_DEBUG, kCategory, key << "' -> '" << ini.getValue(category, key));
      onValueChanged(ini, category, key);
    }
  }
}

}  // namespace libbase
