// Fuzz target: a settings file kept complete from its defaults file, taking over a ".merge"
// file dropped beside it and reporting every setting to the program's hooks.
//
// Input: the settings file, the defaults file and the merge file, separated by lines "%%"; a
// file whose part is absent is not there (no settings file: it is made from the defaults).
#include <cstdint>
#include <string>
#include <vector>

#include "base/src/settings/configFile.h"
#include "fuzz/fuzzSupport.h"

namespace {

std::string gSettings;
std::string gDefaults;

// A program's settings: every reported value is read, and some are corrected as a program
// does with a value it cannot use (which makes the settings file be saved again).
class Settings : public libbase::TConfigFile {
public:
  Settings() : libbase::TConfigFile("app.ini", gSettings, gDefaults) {}

  void onValueChanged(TIniFile& ini, const std::string& category, const std::string& key) override {
    const int value = ini.getIntValue(category, key);
    if (value < 0) ini.setIntValue(category, key, 0);
    ++reported;
  }
  void onUpdateDone(bool) override { ++done; }

  unsigned reported = 0;
  unsigned done = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& folder = fuzzsupport::setUp();
  gSettings = folder + "/settings";
  gDefaults = folder + "/defaults";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 3);
  std::filesystem::create_directories(gSettings);
  std::filesystem::create_directories(gDefaults);
  fuzzsupport::emptyFolder(gSettings);
  fuzzsupport::emptyFolder(gDefaults);
  // A single part is the settings file alone; with two the second is the defaults, with three
  // the third is the merge file.
  if (!parts[0].empty() || parts.size() == 1) fuzzsupport::writeFile(gSettings + "/app.ini", parts[0]);
  if (parts.size() > 1) fuzzsupport::writeFile(gDefaults + "/app.ini", parts[1]);
  if (parts.size() > 2) fuzzsupport::writeFile(gSettings + "/app.ini.merge", parts[2]);

  Settings settings;
  settings.importMergeFile();
  settings.reload();
  fuzzsupport::expect(settings.done == 1, "a merge import ended without its report");
  return 0;
}
