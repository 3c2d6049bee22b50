// The software-update package watcher: found, downloaded on request, checked, put in place.
#include "protocol/ISO11783/base/src/fileclient/swUpdateWatcher.h"

#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <iostream>

#include "base/src/events/eventQueue.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientEvents.h"
#include "protocol/ISO11783/base/src/fileclient/fsPathSafety.h"
#include "protocol/ISO11783/base/src/fileclient/updatePackageCheck.h"

namespace Isobus {

namespace {
constexpr const char* kPattern = "update.*.zip";
constexpr int32_t kEventPriority = 2;
std::atomic<uint32_t> g_foundEvent{0};
std::atomic<uint32_t> g_progressEvent{0};
std::atomic<uint32_t> g_doneEvent{0};
}  // namespace

std::string swUpdateFolder() { return filefunc::devicePath("/usr/local/update/"); }
std::string swUpdateFile() { return swUpdateFolder() + "update.zip"; }
std::string swUpdateDefaultPublicKey() { return combinePath(clCfgDir(), "update-signing.pem"); }

SwUpdatePackageFsWatcher::SwUpdatePackageFsWatcher(FileClient& client)
    : FileServerWatcher(client), m_publicKey(swUpdateDefaultPublicKey()) {
  watchFolder("\\");
  watchFile(kPattern, swUpdateFolder());
}

bool SwUpdatePackageFsWatcher::notifyFolderFound(const TFoundFolder& found) {
  TFoundFolder record = found;
  auto& entries = record.entries;
  // Folders, names that could not be a local file name, and names the pattern does not take (a
  // server may ignore the pattern) are no package.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const TDirEntry& e) {
                                 return (e.attributes & 0x10) != 0 || !isSafeBaseName(e.name) ||
                                        fnmatch(kPattern, e.name.c_str(), 0) != 0;
                               }),
                entries.end());
  if (entries.size() > 1) entries.resize(1);
  if (entries.empty()) return false;
  m_packageName = entries[0].name;
  updatePackageFound(storeFoundFolder(record));
  return false;
}

void SwUpdatePackageFsWatcher::downloadPackage(int32_t id) {
  TFoundFolder record = takeFoundFolder(id);
  if (record.entries.empty()) return;
  m_packageName = record.entries[0].name;
  TDirEntry signature;
  signature.name = m_packageName + kUpdateSignatureSuffix;
  record.entries.push_back(signature);
  filefunc::directoryCreate(swUpdateFolder());
  startDownload(record);
}

bool SwUpdatePackageFsWatcher::notifyDownloadProgress(const TDownloadStatus& status, FileClient::TFunctionError) {
  const bool go = updatePackageProgress(status.getTotalPercent());
  if (!status.isDone()) return go;
  const std::string package = swUpdateFolder() + m_packageName;
  const std::string signature = package + kUpdateSignatureSuffix;
  bool ok = status.getFailedCount() == 0 && !m_packageName.empty();
  if (ok) {
    std::string reason;
    ok = verifyUpdatePackage(package, signature, m_publicKey, &reason);
    if (!ok) std::cout << "SwUpdatePackageFsWatcher: update package " << m_packageName << " refused: " << reason << std::endl;
  }
  // One rename replaces the old update file: there is always either the old or the new one.
  if (ok) ok = filefunc::fileRename(package, swUpdateFile());
  if (filefunc::fileExists(signature)) filefunc::fileDelete(signature);
  if (!ok && filefunc::fileExists(package)) filefunc::fileDelete(package);
  updatePackageDone(ok);
  return go;
}

void swUpdateSetEvents(const TSwUpdateEvents& events) {
  g_foundEvent = events.found;
  g_progressEvent = events.progress;
  g_doneEvent = events.done;
}

void SwUpdatePackageFsWatcher_VLevents::updatePackageFound(int32_t id) {
  if (g_foundEvent != 0) eventPost(kEventPriority, g_foundEvent, static_cast<uint32_t>(id));
}

bool SwUpdatePackageFsWatcher_VLevents::updatePackageProgress(uint32_t percent) {
  if (g_progressEvent != 0) eventPost(kEventPriority, g_progressEvent, percent);
  return true;
}

void SwUpdatePackageFsWatcher_VLevents::updatePackageDone(bool ok) {
  if (g_doneEvent != 0) eventPost(kEventPriority, g_doneEvent, ok ? 0 : 1);
}

}  // namespace Isobus

Isobus::SwUpdatePackageFsWatcher_VLevents& swUpdateWatcherObj() {
  static Isobus::SwUpdatePackageFsWatcher_VLevents watcher(fileClientObj());
  return watcher;
}
