// Corrimal's command line and the moves from the older folder layout, in-process.
#include <doctest/doctest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/corrimal/main/corrimalOptions.h"
#include "apps/corrimal/main/corrimalStartup.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "platform/linux/base/src/util/applicationName.h"
#include "tests/support/testChild.h"
#include "tests/support/testFolder.h"

// The settings move of the first start after an upgrade on a full disk: no file of the process
// may grow beyond 0 bytes.
TEST_CHILD_BODY(moveOnFullDisk, "corrimal-move-on-full-disk") {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{0, 0};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 0;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
  setApplicationName("corrimal");
  return corrimalMoveSettings() ? 0 : 4;
}

namespace {

struct TParsed {
  int result = 0;
  std::string err;
  TCorrimalSettings settings;
};

TParsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "corrimal");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  TParsed p;
  char* text = nullptr;
  size_t size = 0;
  FILE* err = open_memstream(&text, &size);
  REQUIRE(err != nullptr);
  p.result = parseOptions(static_cast<int>(words.size()), argv.data(), p.settings, err);
  std::fclose(err);
  p.err.assign(text, size);
  std::free(text);
  return p;
}

// HOME pointed at a fresh folder for the storage paths, the previous one back afterwards.
class THome {
public:
  THome() {
    const char* previous = std::getenv("HOME");
    m_previous = previous != nullptr ? previous : "";
    ::setenv("HOME", folder.path().c_str(), 1);
    setApplicationName("corrimal");
  }
  ~THome() { ::setenv("HOME", m_previous.c_str(), 1); }
  TestFolder folder;

private:
  std::string m_previous;
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the options in command-line order with their exit codes and the port lines") {
  struct Case {
    std::vector<std::string> words;
    int result;
    std::string errStart;  // what standard error starts with ("" for nothing)
  };
  const std::string portLines = "Valid range        : [2000..65535]\n";
  const Case cases[] = {
      {{}, -1, ""},
      {{"-n", "-q", "-v", "-m", "2000", "-l65535", "-s", "mux.host", "-L", "ctl.host", "-f", "/tmp/logs"}, -1, ""},
      {{"-h"}, 0, "Usage: corrimal [<option>]*\n"},
      {{"-?"}, 1, "Usage: corrimal"},
      {{"-x"}, 1, "Usage: corrimal"},
      {{"-m"}, 1, "Usage: corrimal"},  // no value
      {{"-m", "1999"}, 1, "Invalid port number: 1999\n" + portLines},
      {{"-m", "65536"}, 1, "Invalid port number: 65536\n" + portLines},
      {{"-l", "abc"}, 1, "Invalid port number: abc\n" + portLines},
      {{"-l", "1999"}, 1, "Invalid port number: 1999\n" + portLines},
      {{"-u", "-n", "-dt-ltc"}, -1, ""},  // the words after -u are the test context's
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    CAPTURE(line);
    const TParsed p = parse(c.words);
    CHECK(p.result == c.result);
    if (c.errStart.empty()) CHECK(p.err.empty());
    else CHECK(p.err.compare(0, c.errStart.size(), c.errStart) == 0);
  }

  const TParsed all = parse(cases[1].words);
  CHECK_FALSE(all.settings.detach);
  CHECK(all.settings.quiet);
  CHECK(all.settings.muxPort == 2000);
  CHECK(all.settings.ardmoorPort == 65535);
  CHECK(all.settings.muxHost == "mux.host");
  CHECK(all.settings.ardmoorHost == "ctl.host");
  CHECK(all.settings.hasFolder);
  CHECK(all.settings.folder == "/tmp/logs");

  const TParsed test = parse(cases[10].words);
  CHECK(test.settings.unitTest);
  CHECK(test.settings.detach);  // -n after -u is not the program's
}

TEST_CASE("the usage text shows the values given before -h") {
  const TParsed p = parse({"-m", "3000", "-L", "10.0.0.7", "-h", "-l", "4000"});
  CHECK(p.result == 0);
  CHECK(p.err ==
        "Usage: corrimal [<option>]*\n"
        "  Available options:\n"
        "   -h / -?         Show this message\n"
        "   -n              Don't detach\n"
        "   -m[portnum]     Connect to ISOBUS-Muxer at the indicated port number\n"
        "   -s[host name]   name of the host computer where the ISOBUS-Muxer is running\n"
        "   -l[portnum]     Connect to Ardmoor at the indicated port number\n"
        "   -L[host name]   name of the host computer where Ardmoor is running\n"
        "   -f[folder]      The debug printouts will be redirected to files in 'folder'.\n"
        "   -q              Quiet. No text output to stdout/debug log file\n"
        "   -u              Enable the unittest framework.\n"
        "                     Note: options listed after -u on the command line, will only be\n"
        "                           handled by the doctext context - not by the application.\n"
        "                     doctest options shall be prefixed by -dt. E.g. -dt-help -dt-ltc\n"
        "   -v              Verbose. Additional text output to debug log file\n"
        " \n"
        "Default values:\n"
        "   glenrick portnum   3000\n"
        "   glenrick host name 127.0.0.1\n"
        "   ardmoor portnum   41270\n"
        "   ardmoor host name 10.0.0.7\n"
        "   folder           \n");
}

TEST_CASE("the settings and data-store files of the older layout move and keep what the new folders hold") {
  namespace fs = std::filesystem;
  THome home;
  const std::string oldSettings = clDataDir() + "/configsettings";
  const std::string oldStore = clBinDir() + "/fdatasto";
  fs::create_directories(oldSettings);
  fs::create_directories(oldStore);
  writeText(oldSettings + "/PersistentStringApplscr_FavoriteNozzles", "old favourites");
  writeText(oldSettings + "/PersistentStringOther", "not ours");
  writeText(oldStore + "/fdatasto0", "store 0");
  writeText(oldStore + "/fdatasto1", "store 1");

  SUBCASE("into folders that do not exist yet") {
    CHECK(corrimalMoveSettings());
    CHECK(corrimalMoveDataStore());
    CHECK(readText(persistentObjectFolder() + "/PersistentStringApplscr_FavoriteNozzles") == "old favourites");
    CHECK_FALSE(pathExists(persistentObjectFolder() + "/PersistentStringOther"));
    CHECK(readText(clStorageAppDir() + "/fdatasto/fdatasto0") == "store 0");
    CHECK(readText(clStorageAppDir() + "/fdatasto/fdatasto1") == "store 1");
    CHECK_FALSE(pathExists(oldStore));
    CHECK_FALSE(pathExists(oldSettings + "/PersistentStringApplscr_FavoriteNozzles"));
    // Once: the second start finds the new folders.
    CHECK_FALSE(corrimalMoveSettings());
    CHECK_FALSE(corrimalMoveDataStore());
  }
  SUBCASE("the new folders exist: the settings move all the same and the data store stays") {
    // The debug log makes the settings' new folder before the move is looked at.
    fs::create_directories(persistentObjectFolder());
    writeText(persistentObjectFolder() + "/PersistentStringApplscr_SelectedNozzle", "new active nozzle");
    writeText(oldSettings + "/PersistentStringApplscr_SelectedNozzle", "old active nozzle");
    fs::create_directories(clStorageAppDir() + "/fdatasto");
    CHECK(corrimalMoveSettings());
    CHECK_FALSE(corrimalMoveDataStore());
    CHECK(readText(persistentObjectFolder() + "/PersistentStringApplscr_FavoriteNozzles") == "old favourites");
    CHECK(readText(persistentObjectFolder() + "/PersistentStringApplscr_SelectedNozzle") == "new active nozzle");
    CHECK_FALSE(pathExists(oldSettings + "/PersistentStringApplscr_FavoriteNozzles"));
    CHECK(readText(oldStore + "/fdatasto0") == "store 0");
    CHECK_FALSE(pathExists(clStorageAppDir() + "/fdatasto/fdatasto0"));
  }
}

TEST_CASE("a settings file whose copy fails on a full disk stays in the old folder for the next start") {
  namespace fs = std::filesystem;
  THome home;
  const std::string oldSettings = clDataDir() + "/configsettings";
  const std::string name = "PersistentStringApplscr_FavoriteNozzles";
  const std::string favourites = "XR110-03\nAIXR110-04\nTTI110-02\nXR110-03\nIDK120-025\n";
  fs::create_directories(oldSettings);
  writeText(oldSettings + "/" + name, favourites);

  REQUIRE(runTestChild("corrimal-move-on-full-disk") == 0);
  CHECK(readText(oldSettings + "/" + name) == favourites);
  CHECK_FALSE(pathExists(persistentObjectFolder() + "/" + name));
  if (fs::exists(persistentObjectFolder()))
    for (const auto& entry : fs::directory_iterator(persistentObjectFolder()))
      CHECK(entry.path().filename().string().find(name) == std::string::npos);  // no part of the copy

  // The next start, with room on the disk, moves it.
  CHECK(corrimalMoveSettings());
  CHECK(readText(persistentObjectFolder() + "/" + name) == favourites);
  CHECK_FALSE(pathExists(oldSettings));
}

}  // TEST_SUITE
