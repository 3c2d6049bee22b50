// Looks for a software-update package "update.*.zip" at the root of every present volume,
// reports the first one found, downloads it (with its signature) when the application asks, and
// puts it in place as the one update file once its signature checks out.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/base/src/fileclient/fileServerWatcher.h"

namespace Isobus {

// "/usr/local/update/" and its "update.zip", below the device root.
std::string swUpdateFolder();
std::string swUpdateFile();
// The public key that update packages are checked with, unless the owner names another.
std::string swUpdateDefaultPublicKey();

class SwUpdatePackageFsWatcher : public FileServerWatcher {
public:
  explicit SwUpdatePackageFsWatcher(FileClient& client);
  ~SwUpdatePackageFsWatcher() override = default;

  bool notifyFolderFound(const TFoundFolder& found) override;
  bool notifyDownloadProgress(const TDownloadStatus& status, FileClient::TFunctionError error) override;

  virtual void updatePackageFound(int32_t id) = 0;
  virtual bool updatePackageProgress(uint32_t percent) = 0;
  virtual void updatePackageDone(bool ok) = 0;

  // Starts the download of a found package (the package and its signature file).
  void downloadPackage(int32_t id);
  bool discardPackage(int32_t id) { return discardFoundFolder(id); }

  void setPublicKeyFile(const std::string& path) { m_publicKey = path; }
  const std::string& packageName() const { return m_packageName; }

private:
  std::string m_packageName;
  std::string m_publicKey;
};

// Posts the three reports as events of the program's table (priority 2).
struct TSwUpdateEvents {
  uint32_t found = 0;     // parameter the id
  uint32_t progress = 0;  // parameter the percent
  uint32_t done = 0;      // 0 when ok, 1 when not
};
void swUpdateSetEvents(const TSwUpdateEvents& events);

class SwUpdatePackageFsWatcher_VLevents : public SwUpdatePackageFsWatcher {
public:
  explicit SwUpdatePackageFsWatcher_VLevents(FileClient& client) : SwUpdatePackageFsWatcher(client) {}
  void updatePackageFound(int32_t id) override;
  bool updatePackageProgress(uint32_t percent) override;
  void updatePackageDone(bool ok) override;
};

}  // namespace Isobus

// The program's update watcher on the program's file client, made on the first call.
Isobus::SwUpdatePackageFsWatcher_VLevents& swUpdateWatcherObj();
