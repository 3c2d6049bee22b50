// Watches one folder (with an optional file pattern) on the volumes of file servers: lists it
// whenever a volume is reported present, reports what it found and copies the files into a local
// folder one after the other. Driven by the owner from the volume and file-handle events; runs on
// the owner's thread.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"

namespace Isobus {

class FileServerWatcher {
public:
  using TDirEntry = FileClient::TDirEntry;

  struct TFoundFolder {
    int32_t serverIndex = -1;
    std::string folderPath;  // ends with a backslash
    std::string localFolder;
    std::vector<TDirEntry> entries;
  };

  class TDownloadStatus {
  public:
    virtual ~TDownloadStatus() = default;
    void set(const TFoundFolder& found);
    bool next();
    void markCurrentFailed();
    // A file that was never tried (an unsafe name) counts as failed.
    void addFailed(const TDirEntry& entry) { m_failed.push_back(entry); }
    void setCurrentPercent(uint32_t percent);
    void setCurrentDone(uint32_t done);
    bool isDone() const { return m_index >= m_files.size(); }
    uint32_t getDone() const { return m_finishedBytes + m_currentDone; }
    uint32_t getTotalPercent() const;
    std::string getCurrentFileName() const;
    std::string getCurrentRemotePath() const;
    const std::vector<TDirEntry>& getFiles() const { return m_files; }
    const std::vector<TDirEntry>& getFailedFiles() const { return m_failed; }
    uint32_t getFileCount() const { return static_cast<uint32_t>(m_files.size()); }
    uint32_t getFailedCount() const { return static_cast<uint32_t>(m_failed.size()); }
    const std::string& getFolderPath() const { return m_folderPath; }
    int32_t getServerIndex() const { return m_serverIndex; }
    uint32_t getIndex() const { return static_cast<uint32_t>(m_index); }
    uint32_t getTotal() const { return m_totalBytes; }
    uint32_t getCurrentSize() const { return m_currentSize; }
    uint32_t getCurrentDone() const { return m_currentDone; }
    uint32_t getCurrentPercent() const { return m_currentPercent; }
    void setHandle(int32_t handle) { m_handle = handle; }
    int32_t getHandle() const { return m_handle; }

  private:
    std::vector<TDirEntry> m_files;
    std::vector<TDirEntry> m_failed;
    std::string m_folderPath;
    int32_t m_serverIndex = -1;
    std::size_t m_index = 0;
    uint32_t m_totalBytes = 0;
    uint32_t m_finishedBytes = 0;
    uint32_t m_currentSize = 0;
    uint32_t m_currentDone = 0;
    uint32_t m_currentPercent = 0;
    int32_t m_handle = -1;
  };

  explicit FileServerWatcher(FileClient& client);
  FileServerWatcher(const FileServerWatcher&) = delete;
  FileServerWatcher& operator=(const FileServerWatcher&) = delete;
  virtual ~FileServerWatcher();

  // A listing with entries was found; true starts its download.
  virtual bool notifyFolderFound(const TFoundFolder& found);
  // A download step happened; false aborts the download.
  virtual bool notifyDownloadProgress(const TDownloadStatus& status, FileClient::TFunctionError error);

  // "" turns watching off; otherwise "\folder\" without a volume.
  bool watchFolder(const std::string& path);
  // The pattern has no backslash; a local folder gets a trailing "/".
  bool watchFile(const std::string& pattern, const std::string& localFolder);

  void checkFileServer(int server, int volume);
  void checkAllFileServers();
  // True when the handle was one of this watcher's.
  bool update(int handle);

  int32_t storeFoundFolder(const TFoundFolder& found);
  TFoundFolder takeFoundFolder(int32_t id);
  bool discardFoundFolder(int32_t id);
  bool startDownload(TFoundFolder found);

  bool isDownloading() const { return m_downloading; }
  // The running (or last) download's bytes done and in total, all files together.
  void getProgress(uint32_t& done, uint32_t& total) const {
    done = m_status.getDone();
    total = m_status.getTotal();
  }
  const std::string& watchedFolder() const { return m_folder; }
  const std::string& filePattern() const { return m_pattern; }
  const std::string& localFolder() const { return m_localFolder; }

protected:
  FileClient& fileClient() { return m_client; }

private:
  bool updateFolder(int handle);
  bool updateFile(int handle);
  void processFinishedFolders();
  // Starts the copy of the current file, or of the next one that can start; false when none can.
  bool startCopy();
  void endDownload();

  FileClient& m_client;
  std::string m_folder;
  std::string m_pattern;
  std::string m_localFolder;
  std::list<int> m_folderReads;
  std::deque<int> m_finishedReads;
  bool m_downloading = false;
  TDownloadStatus m_status;
  std::map<int32_t, TFoundFolder> m_found;
  int32_t m_nextId = 0;
};

}  // namespace Isobus
