// Tests of the settings files: completion from defaults, merge import and reload.
#include <doctest/doctest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/src/settings/configFile.h"
#include "tests/support/noAccessOverride.h"
#include "tests/support/testFolder.h"

namespace {

// Records every hook call; an optional action lets a hook change the ini it is given.
class RecordingConfig : public libbase::TConfigFile {
public:
  using libbase::TConfigFile::TConfigFile;

  void onValueChanged(TIniFile& ini, const std::string& category, const std::string& key) override {
    changed.push_back(category + "." + key + "=" + ini.getValue(category, key));
    if (category == "s" && key == "trigger" && ini.getValue(category, key) == "1") ini.setValue("s", "trigger", "0");
  }
  void onUpdateDone(bool saved) override { done.push_back(saved); }

  std::vector<std::string> changed;
  std::vector<bool> done;
};

struct Folders {
  TestFolder root;
  std::string settings = root.file("settings");
  std::string defaults = root.file("defaults");
  Folders() { mkdir(defaults.c_str(), 0755); }
  std::string settingsFile() const { return settings + "/p.conf"; }
  std::string defaultsFile() const { return defaults + "/p.conf"; }
};

}  // namespace

TEST_SUITE("base") {
  TEST_CASE("settings file is created as a copy of its defaults") {
    Folders f;
    writeText(f.defaultsFile(), "[s]\na=1\n# comment line\n");
    RecordingConfig config("p.conf", f.settings, f.defaults);
    CHECK(readText(f.settingsFile()) == "[s]\na=1\n# comment line\n");
    CHECK(config.changed.empty());
    CHECK(config.done.empty());
  }

  TEST_CASE("settings file is completed with the default keys it lacks") {
    Folders f;
    mkdir(f.settings.c_str(), 0755);
    writeText(f.defaultsFile(), "[s]\na=1\nb=2\n");
    writeText(f.settingsFile(), "[s]\na=7\n");
    RecordingConfig config("p.conf", f.settings, f.defaults);
    CHECK(readText(f.settingsFile()) == "[s]\na = 7\nb = 2\n");
    CHECK(config.changed.empty());

    // Complete already: not written again (its own spelling stays).
    writeText(f.settingsFile(), "[s]\na=7\nb=3\n");
    RecordingConfig again("p.conf", f.settings, f.defaults);
    CHECK(readText(f.settingsFile()) == "[s]\na=7\nb=3\n");
  }

  TEST_CASE("merge file changes settings reports each change and is removed") {
    Folders f;
    mkdir(f.settings.c_str(), 0755);
    writeText(f.settingsFile(), "[s]\nsame=5\nx=1\ny=3\n");
    RecordingConfig config("p.conf", f.settings, f.defaults);
    writeText(config.mergeFileName(), "[s]\nx=2\n!y=\nsame=5\n#ignored=1\n");
    config.importMergeFile();
    CHECK(config.changed == std::vector<std::string>{"s.x=2"});
    CHECK(config.done == std::vector<bool>{true});
    CHECK(readText(f.settingsFile()) == "[s]\nsame = 5\nx = 2\n");
    CHECK_FALSE(pathExists(config.mergeFileName()));

    // Without a merge file: an empty merge that still ends with the done hook.
    config.changed.clear();
    config.importMergeFile();
    CHECK(config.changed.empty());
    CHECK(config.done == std::vector<bool>{true, true});
  }

  TEST_CASE("reload reports every key and saves what the hooks changed") {
    Folders f;
    mkdir(f.settings.c_str(), 0755);
    writeText(f.settingsFile(), "top=1\n[s]\n#note=x\nv=2\n");
    RecordingConfig config("p.conf", f.settings, f.defaults);
    config.reload();
    CHECK(config.changed == std::vector<std::string>{".top=1", "s.#note=", "s.v=2"});
    CHECK(readText(f.settingsFile()) == "top=1\n[s]\n#note=x\nv=2\n");  // nothing changed: not written

    writeText(f.settingsFile(), "[s]\ntrigger=1\n");
    config.reload();
    CHECK(readText(f.settingsFile()) == "[s]\ntrigger = 0\n");
  }

  TEST_CASE("an unreadable settings file is left untouched") {
    NoAccessOverride permissionsChecked;  // root too is refused the file below
    REQUIRE(permissionsChecked.active());
    Folders f;
    mkdir(f.settings.c_str(), 0755);
    writeText(f.defaultsFile(), "[s]\na=1\nb=2\n");
    writeText(f.settingsFile(), "[s]\na=9\n");
    chmod(f.settingsFile().c_str(), 0);
    RecordingConfig config("p.conf", f.settings, f.defaults);
    writeText(config.mergeFileName(), "[s]\nc=3\n");
    config.importMergeFile();
    config.reload();
    chmod(f.settingsFile().c_str(), 0644);
    CHECK(readText(f.settingsFile()) == "[s]\na=9\n");
    CHECK_FALSE(pathExists(f.settingsFile() + ".#$#"));
    CHECK(config.changed.empty());
    CHECK(config.done == std::vector<bool>{false});
    CHECK(readText(config.mergeFileName()) == "[s]\nc=3\n");  // kept for a later import
  }
}
