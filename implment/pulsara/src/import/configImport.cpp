// The configuration file import from a thumb drive or a file-server volume.
#include "implment/pulsara/src/import/configImport.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <map>

#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"
#include "base/src/settings/iniFile.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/config/configfileCheck.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientEvents.h"
#include "protocol/ISO11783/base/src/fileclient/fsPathSafety.h"

namespace {

constexpr const char* kCategory = "cconfigfile";
constexpr const char* kFileName = "pulsara.conf";
// The volume name comes from the file server: it is printed as the configuration's lines are.
constexpr std::size_t kShownVolumeBytes = 80;
std::atomic<uint32_t> g_mergedEvent{180};

std::map<int32_t, std::string>& transfers() {
  static std::map<int32_t, std::string> table;
  return table;
}

void debugLine(const char* text) { CDEBUG_LOG(LEV_DEBUG, kCategory, text); }

void release(int handle) {
  fileClientObj().freeHandle(handle, false);
  transfers().erase(handle);
}

}  // namespace

void configfileSetImportEvent(uint32_t fileMerged) { g_mergedEvent = fileMerged; }

std::string configfileThumbDrivePath() { return filefunc::devicePath("/media/sda1/pulsara.conf"); }

void configfileMerge(const std::string& path) { inifileMerge(path); }

void inifileMerge(const std::string& path) {
  debugLine("starting merge");
  TIniFile working(configfileGetPath());
  // The foreign copy comes from outside: only its checked lines reach the working copy.
  configfileMergeForeign(working, path);
  configfileUpdate(working, true);
  if (working.saveFile("")) {
    if (g_mergedEvent != 0) eventPost(configfileEventPriority(), g_mergedEvent, 0);
    debugLine("merge succeeded");
  } else {
    debugLine("merge failed");
  }
}

bool configfileServerAllowed(const TIsoName& serverName) {
  if (serverName.isOwnManufacturer()) return true;
  const int accepted = configfileGetAcceptManCode();
  return accepted >= 0 && static_cast<uint32_t>(accepted) == serverName.getManufacturerCode();
}

std::string configfileLocalCopyPath(const TIsoName& serverName, const std::string& volume) {
  return configfileGetMergePath() + isoNameToString(serverName.toU64()) + "." + Isobus::safeVolumeToken(volume);
}

void configfileCheckFileServer(int server, int volume) {
  Isobus::FileClient_VLevents& client = fileClientObj();
  Isobus::TVolumeStatus v;
  if (server < 0 || !client.getVolumeStatus(volume, v, server)) return;
  char address[8];
  std::snprintf(address, sizeof address, "%x", client.getServerAddress(server));
  std::cout << "configfileCheckFileServer() Checking for config file on File Server addr 0x" << address
            << " Volume name: '" << configfilePrintable(v.name, kShownVolumeBytes)
            << "', Mode: " << Isobus::volumeStateName(v.mode) << std::endl;
  if (v.mode != Isobus::vmPresent && v.mode != Isobus::vmInUse) return;
  const TIsoName name = client.getServerTableEntry(server);
  if (!configfileServerAllowed(name)) {
    std::cout << "configfileCheckFileServer() File Server of manufacturer " << name.getManufacturerCode()
              << " may not change the configuration" << std::endl;
    return;
  }
  const std::string local = configfileLocalCopyPath(name, v.name);
  const std::string remote = (v.name.empty() ? std::string() : "\\\\" + v.name) + "\\" + kFileName;
  // The read goes to the server that reported the volume.
  const int h = client.startRead(local, remote, server);
  if (h >= 0) transfers()[h] = local;
}

bool configfileUpdateFileServer(int handle) {
  const auto it = transfers().find(handle);
  if (it == transfers().end()) return false;
  Isobus::FileClient_VLevents& client = fileClientObj();
  uint32_t progress = 0;
  Isobus::FileClient::TFunctionError error = Isobus::FileClient::funcErrorNone;
  const Isobus::FileClient::TFileFunction f = client.getFunction(handle, &progress, &error);
  const std::string local = it->second;
  if (f == Isobus::FileClient::funcError) {
    std::cout << "configfileUpdateFileServer(): Handle " << handle << ", filename: " << local
              << ", Function Failed! Error code: " << Isobus::funcErrorToString(error) << std::endl;
    release(handle);
  } else if (f == Isobus::FileClient::funcNone) {
    inifileMerge(local);
    filefunc::fileDelete(local);
    release(handle);
  } else {
    std::cout << "configfileUpdateFileServer(): Handle " << handle << ", filename: " << local << ", State "
              << Isobus::fileStateToString(client.getFileState(handle)) << ", Active Function "
              << Isobus::functionToString(f) << ", progress " << progress << "%" << std::endl;
  }
  return true;
}
