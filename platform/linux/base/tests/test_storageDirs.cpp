// The storage-folder layout below the base folder of root or of the user's HOME.
#include "platform/linux/base/src/files/storageDirs.h"

#include "platform/linux/base/src/util/applicationName.h"

#include "tests/support/scopedEnv.h"

#include <doctest/doctest.h>

#include <cstdlib>
#include <unistd.h>

namespace {
// Root's base is the system folder whatever HOME says; other users' follows HOME.
std::string baseFor(const std::string& home) { return getuid() == 0 ? "/usr/local/velmora" : home + "/.velmora"; }

// Each case starts as a fresh program does (no relative folder fixed yet) and leaves HOME, the GPS
// folder and the program name as it found them for the cases that run after it in this process.
class FreshProgram {
public:
  FreshProgram() : mName(applicationName()) { clResetAppRelativeDirForTest(); }
  FreshProgram(const FreshProgram&) = delete;
  FreshProgram& operator=(const FreshProgram&) = delete;
  ~FreshProgram() {
    setApplicationName(mName);
    clResetAppRelativeDirForTest();
  }

  ScopedEnv env;

private:
  std::string mName;
};
}  // namespace

TEST_SUITE("base") {
TEST_CASE_FIXTURE(FreshProgram, "the base folder follows the user and HOME") {
  if (getuid() == 0) {
    env.set("HOME", "/home/op");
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
    env.set("HOME", c.home);
    CHECK(clBaseDir() == c.base);
  }
}

TEST_CASE_FIXTURE(FreshProgram, "every folder of a program hangs off the base folder") {
  env.set("HOME", "/home/op");
  env.set("GPS_INFO_FILES_DIRECTORY", nullptr);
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
  env.set("GPS_INFO_FILES_DIRECTORY", "/mnt/gps");
  CHECK(clGpsInfoDir() == "/mnt/gps");
  CHECK(clGpsModelFile() == "/mnt/gps/model.inf");
}

TEST_CASE_FIXTURE(FreshProgram, "the relative application folder is fixed at its first use") {
  env.set("HOME", "/home/op");
  setApplicationName("ardmoor");
  const std::string& first = clAppRelativeDir();
  CHECK(first == "ardmoor");
  setApplicationName("bellhaven");
  env.set("HOME", "/home/other");
  CHECK(&clAppRelativeDir() == &first);
  CHECK(clStorageAppDir() == baseFor("/home/other") + "/storage/ardmoor");
  CHECK(clAppDir() == baseFor("/home/other") + "/bellhaven");
}

TEST_CASE_FIXTURE(FreshProgram, "an unnamed program keeps its storage under app") {
  env.set("HOME", "/home/op");
  setApplicationName("");
  CHECK(clAppDir() == baseFor("/home/op"));
  CHECK(clAppRelativeDir() == "app");
  CHECK(clStorageCfgDir() == baseFor("/home/op") + "/storage/app/config");
}

TEST_CASE_FIXTURE(FreshProgram, "an absolute application name gives a relative folder without its first slash") {
  setApplicationName("/opt/prog");
  CHECK(clAppDir() == "/opt/prog");
  CHECK(clAppRelativeDir() == "opt/prog");
}
}
