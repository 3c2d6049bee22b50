// Corrimal's start-up sequence, event pump and stop sequence.
#include "apps/corrimal/main/corrimalStartup.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/corrimal/applscr/applscrClockWorker.h"
#include "apps/corrimal/main/corrimalSignals.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/process/process.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/filestore.h"
#include "base/src/events/eventQueue.h"
#include "base/src/version/productInfo.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "platform/linux/orlanne/base/platform.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "sw_drv/file/src/vlinfo.h"

std::string persistentObjectFolder() { return clStorageCfgDir(); }

namespace {

// Moves every file matching the pattern from the old folder into the new one and then the old
// folder itself, printing each step with the two labels. A file the new folder holds already is
// kept there and the old one deleted. The copy takes its name in the new folder only once it is
// whole on the medium, and the old file goes only then: a copy that failed (a full disk, a power
// cut) leaves the old file where it was, for the next start to move.
void moveFolder(const std::string& oldFolder, const std::string& newFolder, const char* pattern,
                const char* pathLabel, const char* fileLabel) {
  std::printf("%s%s -> %s\n", pathLabel, oldFolder.c_str(), newFolder.c_str());
  filefunc::directoryCreate(newFolder);
  std::vector<TFileInfo> found;
  filefunc::fileFind(combinePath(oldFolder, pattern), found, false);
  for (const TFileInfo& file : found) {
    std::printf("%s%s\n", fileLabel, file.name.c_str());
    const std::string target = combinePath(newFolder, file.name);
    const std::string source = combinePath(oldFolder, file.name);
    if (filefunc::fileCopyNoOverwrite(target, source) || filefunc::fileExists(target))
      filefunc::fileDelete(source);
    else
      std::printf("%s%s could not be copied: it stays in %s\n", fileLabel, file.name.c_str(), oldFolder.c_str());
  }
  filefunc::fileDelete(oldFolder);
  std::fflush(stdout);
}

// Standard error first, then standard output, into "<folder>/<program>_<pid>.err" and ".log".
// The program is the last part of the first command-line word: a program started by its path
// ("/usr/bin/corrimal") would otherwise name a file in folders that do not exist.
void redirectOutput(const std::string& folder, const char* firstWord) {
  const char* slash = std::strrchr(firstWord, '/');
  const char* programWord = slash != nullptr && slash[1] != '\0' ? slash + 1 : firstWord;
  const int pid = static_cast<int>(::getpid());
  char path[4096];
  const int e = std::snprintf(path, sizeof path, "%s/%s_%04i.err", folder.c_str(), programWord, pid);
  if (e < 0 || e >= static_cast<int>(sizeof path) || std::freopen(path, "w", stderr) == nullptr)
    std::perror("Unable to reopen stdin/stdout/stderr");
  const int l = std::snprintf(path, sizeof path, "%s/%s_%04i.log", folder.c_str(), programWord, pid);
  if (l < 0 || l >= static_cast<int>(sizeof path) || std::freopen(path, "w", stdout) == nullptr)
    std::perror("Unable to reopen stdout");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void quietStreams() {
  if (std::freopen("/dev/null", "r", stdin) == nullptr) {
  }
  if (std::freopen("/dev/null", "w", stdout) == nullptr) {
  }
  if (std::freopen("/dev/null", "w", stderr) == nullptr) {
  }
}

}  // namespace

bool corrimalMoveSettings() {
  // Decided by the old folder's files: the new folder exists on every start, since the debug log
  // that starts before this creates it.
  const std::string old = combinePath(clDataDir(), "configsettings");
  const char* pattern = "PersistentStringApplscr_*";
  std::vector<TFileInfo> found;
  filefunc::fileFind(combinePath(old, pattern), found, false);
  if (found.empty()) return false;
  moveFolder(old, clStorageCfgDir(), pattern, "Move cfg path: ", "Move cfg file: ");
  return true;
}

bool corrimalMoveDataStore() {
  const std::string current = combinePath(clStorageAppDir(), "fdatasto");
  if (filefunc::directoryExists(current)) return false;
  moveFolder(combinePath(clBinDir(), "fdatasto"), current, "fdatasto*", "Move fdatasto path: ", "Move fdatasto file: ");
  return true;
}

int runApplication(int argc, char** argv, TCorrimalSettings& s) {
  // 1, 2: quiet mode, the termination signals (before any thread starts).
  if (s.quiet) s.verbose = false;
  setupTerminationSignals(SIGINT);
  setupTerminationSignals(SIGTERM);

  // 4: detaching comes before the device information, since reading it starts the debug log's
  // threads and a forked daemon keeps only the forking thread.
  if (s.detach) {
    if (!s.quiet) std::printf("Detaching %s process\n", productGetName());
    std::fflush(stdout);
    if (::daemon(1, 0) != 0) {
      std::perror("detaching from ctty");
      return 1;
    }
    if (!s.quiet && !s.hasFolder) {
      s.hasFolder = true;
      s.folder = ".";
    }
  }
  // 5, 6: quiet streams or the output files.
  if (s.quiet) {
    quietStreams();
    s.hasFolder = false;
  }
  if (s.hasFolder) redirectOutput(s.folder, argc > 0 ? argv[0] : "corrimal");
  // Every line reaches the log as it is written, whether the output is a terminal, a pipe or a file.
  else std::setvbuf(stdout, nullptr, _IOLBF, 0);
  corrimalStartSignalWatcher();

  // 3: the device information.
  vlinfoSetFilepath(clStorageShareDir().c_str());
  if (!vlinfoInit()) std::fprintf(stderr, "%s Main - Error Initiating ECU-info file\n", productGetName());

  // 7 to 10: the older folder layout, the data store's folder, the endpoints.
  corrimalMoveSettings();
  corrimalMoveDataStore();
  const std::string dataFolder = clStorageAppDir();
  filestoreSetFolder(dataFolder.c_str());
  conmanwsIsobusMux::conmanwsSetMuxServer(static_cast<uint32_t>(s.muxPort), s.muxHost.c_str());
  dunmereClientSetEndpoint(s.ardmoorPort, s.ardmoorHost);

  // 11 to 13: the platform, then the application process even when the platform failed.
  // The data-store version check inside the platform's start runs the application's defaults.
  dsvctrlSetApplDefaultsHook(dsvcapplSetDefaultValues);
  const uint32_t platform = platformInit(argc, argv);
  if (platform != 0) {
    std::fprintf(stderr, "%s: the platform did not start (code %u)\n", productGetName(), platform);
    // The application process still starts, but does not wait for Ardmoor: the program stops.
    corrimalRequestStop();
  }
  const int process = processInit(argc, argv);
  if (process != kProcessInitOk && process != kProcessInitStopped)
    std::fprintf(stderr, "%s: the application process did not start (code %d)\n", productGetName(), process);
  const bool failed = platform != 0 || (process != kProcessInitOk && process != kProcessInitStopped);
  if (failed) corrimalRequestStop();

  // 14: the event pump; the 100 ms event and the signal watcher keep it turning.
  while (!corrimalStopRequested()) eventDispatch();

  // 15: stop in reverse.
  std::printf("%s: stopping\n", productGetName());
  std::fflush(stdout);
  processExit(process);
  // A clock program that hangs is killed: the program's exit waits for nobody.
  applscrClockWorker().stop();
  platformNoop(platform);
  // The changes of the last moments reach the data-store file before the program ends.
  if (platform == 0) {
    datastoreSave(false);
    filestoreFlush();
    filestoreClose();
  }
  corrimalStopSignalWatcher();
  std::printf("%s: stopped\n", productGetName());
  std::fflush(stdout);
  return failed ? 1 : 0;
}
