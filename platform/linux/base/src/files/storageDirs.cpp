// The folders and file names that the programs keep on the terminal, all below one base folder.
#include "platform/linux/base/src/files/storageDirs.h"

#include "platform/linux/base/src/util/applicationName.h"
#include "platform/linux/base/src/util/stringFormat.h"
#include "platform/linux/base/src/files/pathHelpers.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace {
const char* const kSystemBase = "/usr/local/velmora";
}

std::string clBaseDir() {
  if (getuid() == 0) return kSystemBase;
  const char* home = std::getenv("HOME");
  if (home == nullptr) return kSystemBase;
  return combinePath(home, ".velmora");
}

std::string clAppDir() { return combinePath(clBaseDir(), applicationName()); }
std::string clBinDir() { return combinePath(clBaseDir(), "bin"); }
std::string clSystemDir() { return combinePath(clBaseDir(), "system"); }
std::string clShareDir() { return combinePath(clBaseDir(), "share"); }
std::string clCfgDir() { return combinePath(clAppDir(), "config"); }
std::string clDataDir() { return combinePath(clAppDir(), "data"); }
std::string clWifiDir() { return combinePath(clAppDir(), "wifi"); }
std::string clTransferDir() { return combinePath(clAppDir(), "transfer"); }
std::string clHexfileDir() { return combinePath(clAppDir(), "hexfile"); }
std::string clLocaleDir() { return combinePath(clShareDir(), "locale"); }

std::string clAuxDir() {
  std::cout << "clAuxDir is obsolete!!!, move aux dir to clStorageCfgDir()" << std::endl;
  return combinePath(clDataDir(), "aux");
}

std::string clStorageDir() { return combinePath(clBaseDir(), "storage"); }
std::string clStorageAppDir() { return combinePath(clStorageDir(), clAppRelativeDir()); }
std::string clStorageShareDir() { return combinePath(clStorageDir(), "share"); }
std::string clStorageCfgDir() { return combinePath(clStorageAppDir(), "config"); }
std::string clStorageDataDir() { return combinePath(clStorageAppDir(), "data"); }
std::string clStorageDebugDir() { return combinePath(clStorageAppDir(), "debug"); }
std::string clStorageLanguagesDir() { return combinePath(clStorageAppDir(), "languages"); }
std::string clTaskDataDir() { return combinePath(clStorageShareDir(), "TASKDATA"); }
std::string clCfgSlotDir(int slot) { return stringFormat("%s/S%04d", clCfgDir().c_str(), slot); }
std::string clGuideLinesFile() { return combinePath(clTaskDataDir(), "GUIDELNS.GLN"); }
std::string clGuideCirclesFile() { return combinePath(clDataDir(), "guidecircles.gln"); }
std::string clGuidePolygonsFile() { return combinePath(clDataDir(), "guidepolygons.gln"); }
std::string clBoundariesFile() { return combinePath(clDataDir(), "boundaries.bnd"); }
std::string clAppliedFile() { return combinePath(clDataDir(), "applied.rcd"); }
std::string clQuadTreeFile() { return combinePath(clDataDir(), "quadtree.dat"); }
std::string clLastRunFile() { return combinePath(clDataDir(), "lastrun.txt"); }
std::string clSettingsDbFile() { return combinePath(clStorageShareDir(), "settings.db"); }

std::string clGpsInfoDir() {
  // Used as it stands, also when empty or relative.
  if (const char* folder = std::getenv("GPS_INFO_FILES_DIRECTORY")) return folder;
  return combinePath(clAppDir(), "data", "gpsinfo");
}

std::string clGpsModelFile() { return combinePath(clGpsInfoDir(), "model.inf"); }
std::string clGpsTypeFile() { return combinePath(clGpsInfoDir(), "type.inf"); }
std::string clGpsFirmwareFile() { return combinePath(clGpsInfoDir(), "firmware.inf"); }
std::string clPrebuildManifestFile() { return combinePath(clBinDir(), "prebuild.manifest"); }
std::string clLanguageVersionFile() { return combinePath(clBinDir(), "language.version"); }

namespace {
struct RelativeDirCache {
  std::mutex lock;
  std::string cached;
};
RelativeDirCache& relativeDirCache() {
  static RelativeDirCache cache;
  return cache;
}
}  // namespace

void clResetAppRelativeDirForTest() {
  RelativeDirCache& cache = relativeDirCache();
  std::lock_guard<std::mutex> guard(cache.lock);
  cache.cached.clear();
}

const std::string& clAppRelativeDir() {
  RelativeDirCache& cache = relativeDirCache();
  std::string& cached = cache.cached;
  std::lock_guard<std::mutex> guard(cache.lock);
  if (!cached.empty()) return cached;
  const std::string base = clBaseDir();
  const std::string app = clAppDir();
  if (app.compare(0, base.size(), base) == 0) {
    // The text after the base folder and the one separator that follows it.
    std::size_t start = base.size();
    if (start < app.size() && app[start] == '/') ++start;
    if (start < app.size()) cached = app.substr(start);
  } else if (pathIsAbsolute(app)) {
    if (app.size() > 1) cached = app.substr(1);
  } else {
    cached = app;
  }
  if (cached.empty()) cached = "app";
  return cached;
}
