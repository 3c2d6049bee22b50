// The folders and file names that the programs keep on the terminal, all below one base folder.
//
// The base is "/usr/local/velmora" for root and "$HOME/.velmora" for any other user with a HOME.
// Per-program folders carry applicationName(). Nothing here touches the file system.
#pragma once

#include <string>

std::string clBaseDir();
std::string clAppDir();
std::string clBinDir();
std::string clSystemDir();
std::string clShareDir();
std::string clCfgDir();
std::string clDataDir();
std::string clWifiDir();
std::string clTransferDir();
std::string clHexfileDir();
std::string clLocaleDir();
std::string clAuxDir();  // obsolete: says so on standard output on every call
std::string clStorageDir();
std::string clStorageAppDir();
std::string clStorageShareDir();
std::string clStorageCfgDir();
std::string clStorageDataDir();
std::string clStorageDebugDir();
std::string clStorageLanguagesDir();
std::string clTaskDataDir();
std::string clCfgSlotDir(int slot);
std::string clGuideLinesFile();
std::string clGuideCirclesFile();
std::string clGuidePolygonsFile();
std::string clBoundariesFile();
std::string clAppliedFile();
std::string clQuadTreeFile();
std::string clLastRunFile();
std::string clSettingsDbFile();
std::string clGpsInfoDir();  // $GPS_INFO_FILES_DIRECTORY when set
std::string clGpsModelFile();
std::string clGpsTypeFile();
std::string clGpsFirmwareFile();
std::string clPrebuildManifestFile();
std::string clLanguageVersionFile();
// The application folder relative to the base folder, fixed at the first call ("app" when empty).
const std::string& clAppRelativeDir();
// Lets the next call fix the folder again, so that each test starts as a fresh program does.
void clResetAppRelativeDirForTest();
