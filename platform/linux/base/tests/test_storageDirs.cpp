// The storage-folder layout below the base folder of root or of the user's HOME.
#include "platform/linux/base/src/files/storageDirs.h"

#include "platform/linux/base/src/util/applicationName.h"

#include <doctest/doctest.h>

#include <cstdlib>
#include <unistd.h>

namespace {
// Root's base is the system folder whatever HOME says; other users' follows HOME.
std::string baseFor(const std::string& home) { return getuid() == 0 ? "/usr/local/velmora" : home + "/.velmora"; }
}  // namespace

TEST_SUITE("base") {
TEST_CASE("the base folder follows the user and HOME") {
  if (getuid() == 0) {
    setenv("HOME", "/home/op", 1);
    CHECK(clBaseDir() == "/usr/local/velmora");
    return;
  }
  struct Case {
    const char* home;  // null: unset
    const char* base;
  } cases[] = {
      {"/home/op", "/home/op/.velmora"}, {"/", "/.velmora"}, {"", ".velmora"}, {nullptr, "/usr/local/velmora"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.base);
    if (c.home != nullptr) setenv("HOME", c.home, 1);
    else unsetenv("HOME");
    CHECK(clBaseDir() == c.base);
  }
}

TEST_CASE("every folder of a program hangs off the base folder") {
  setenv("HOME", "/home/op", 1);
  unsetenv("GPS_INFO_FILES_DIRECTORY");
  setApplicationName("corrimal");
  const std::string b = baseFor("/home/op");
  CHECK(clAppDir() == b + "/corrimal");
  CHECK(clBinDir() == b + "/bin");
  CHECK(clSystemDir() == b + "/system");
  CHECK(clLocaleDir() == b + "/share/locale");
  CHECK(clCfgDir() == b + "/corrimal/config");
  CHECK(clHexfileDir() == b + "/corrimal/hexfile");
  CHECK(clStorageCfgDir() == b + "/storage/corrimal/config");
  CHECK(clStorageDebugDir() == b + "/storage/corrimal/debug");
  CHECK(clStorageLanguagesDir() == b + "/storage/corrimal/languages");
  CHECK(clTaskDataDir() == b + "/storage/share/TASKDATA");
  CHECK(clGuideLinesFile() == b + "/storage/share/TASKDATA/GUIDELNS.GLN");
  CHECK(clSettingsDbFile() == b + "/storage/share/settings.db");
  CHECK(clLastRunFile() == b + "/corrimal/data/lastrun.txt");
  CHECK(clPrebuildManifestFile() == b + "/bin/prebuild.manifest");
  CHECK(clGpsModelFile() == b + "/corrimal/data/gpsinfo/model.inf");
  CHECK(clAuxDir() == b + "/corrimal/data/aux");
  CHECK(clCfgSlotDir(0) == b + "/corrimal/config/S0000");
  CHECK(clCfgSlotDir(12345) == b + "/corrimal/config/S12345");
  CHECK(clCfgSlotDir(-1) == b + "/corrimal/config/S-001");
  setenv("GPS_INFO_FILES_DIRECTORY", "/mnt/gps", 1);
  CHECK(clGpsInfoDir() == "/mnt/gps");
  CHECK(clGpsModelFile() == "/mnt/gps/model.inf");
}

TEST_CASE("the relative application folder is fixed at its first use") {
  setenv("HOME", "/home/op", 1);
  setApplicationName("ardmoor");
  const std::string& first = clAppRelativeDir();
  CHECK(first == "ardmoor");
  setApplicationName("bellhaven");
  setenv("HOME", "/home/other", 1);
  CHECK(&clAppRelativeDir() == &first);
  CHECK(clStorageAppDir() == baseFor("/home/other") + "/storage/ardmoor");
  CHECK(clAppDir() == baseFor("/home/other") + "/bellhaven");
}

TEST_CASE("an unnamed program keeps its storage under app") {
  setenv("HOME", "/home/op", 1);
  setApplicationName("");
  CHECK(clAppDir() == baseFor("/home/op"));
  CHECK(clAppRelativeDir() == "app");
  CHECK(clStorageCfgDir() == baseFor("/home/op") + "/storage/app/config");
}

TEST_CASE("an absolute application name gives a relative folder without its first slash") {
  setApplicationName("/opt/prog");
  CHECK(clAppDir() == "/opt/prog");
  CHECK(clAppRelativeDir() == "opt/prog");
}
}
