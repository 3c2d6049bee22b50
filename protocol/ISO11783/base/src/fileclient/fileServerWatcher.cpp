// The file-server watcher: folder listings on present volumes, found folders and their downloads.
#include "protocol/ISO11783/base/src/fileclient/fileServerWatcher.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "protocol/ISO11783/base/src/fileclient/fsPathSafety.h"

namespace Isobus {

namespace {
bool isDirectoryEntry(const FileClient::TDirEntry& e) { return (e.attributes & 0x10) != 0; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Download status

void FileServerWatcher::TDownloadStatus::set(const TFoundFolder& found) {
  m_files = found.entries;
  m_failed.clear();
  m_folderPath = found.folderPath;
  m_serverIndex = found.serverIndex;
  m_index = 0;
  m_totalBytes = 0;
  for (const TDirEntry& e : m_files) m_totalBytes += e.size;
  m_finishedBytes = 0;
  m_currentSize = m_files.empty() ? 0 : m_files[0].size;
  m_currentDone = 0;
  m_currentPercent = 0;
  m_handle = -1;
}

bool FileServerWatcher::TDownloadStatus::next() {
  m_finishedBytes += m_currentSize;
  m_currentDone = 0;
  m_currentPercent = 0;
  ++m_index;
  m_currentSize = m_index < m_files.size() ? m_files[m_index].size : 0;
  return m_index < m_files.size();
}

void FileServerWatcher::TDownloadStatus::markCurrentFailed() {
  if (m_index < m_files.size()) m_failed.push_back(m_files[m_index]);
}

void FileServerWatcher::TDownloadStatus::setCurrentPercent(uint32_t percent) {
  m_currentPercent = percent;
  m_currentDone = static_cast<uint32_t>(static_cast<uint64_t>(m_currentSize) * percent / 100);
}

void FileServerWatcher::TDownloadStatus::setCurrentDone(uint32_t done) {
  m_currentDone = done;
  m_currentPercent = m_currentSize == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(done) * 100 / m_currentSize);
}

uint32_t FileServerWatcher::TDownloadStatus::getTotalPercent() const {
  if (m_totalBytes == 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(getDone()) * 100 / m_totalBytes);
}

std::string FileServerWatcher::TDownloadStatus::getCurrentFileName() const {
  return m_index < m_files.size() ? m_files[m_index].name : std::string();
}

std::string FileServerWatcher::TDownloadStatus::getCurrentRemotePath() const {
  return m_index < m_files.size() ? m_folderPath + m_files[m_index].name : std::string();
}

// ---------------------------------------------------------------------------------------------
// Watcher

FileServerWatcher::FileServerWatcher(FileClient& client) : m_client(client) {}

FileServerWatcher::~FileServerWatcher() {
  for (int h : m_folderReads) m_client.freeHandle(h, true);
  for (int h : m_finishedReads) m_client.freeHandle(h, true);
  if (m_downloading) m_client.freeHandle(m_status.getHandle(), true);
}

bool FileServerWatcher::notifyFolderFound(const TFoundFolder& found) {
  const TIsoName name = m_client.getServerTableEntry(found.serverIndex);
  std::cout << "FileServerWatcher::notifyFolderFound(): File Server " << name.getManufacturerCode()
            << ", Path: " << printableRemoteText(found.folderPath) << ", File count: " << found.entries.size() << std::endl;
  return true;
}

bool FileServerWatcher::notifyDownloadProgress(const TDownloadStatus& status, FileClient::TFunctionError) {
  const bool done = status.isDone();
  std::cout << "FileServerWatcher::notifyDownloadProgress(): Path: " << printableRemoteText(status.getFolderPath())
            << " | Downloading file " << (done ? status.getIndex() : status.getIndex() + 1) << " of "
            << status.getFileCount() << "\n";
  if (done) {
    std::cout << "           Upload done. \n";
  } else {
    std::cout << "           Progress current: " << status.getCurrentPercent() << "% (" << status.getCurrentDone()
              << "/" << status.getCurrentSize() << ") File: " << printableRemoteText(status.getCurrentFileName()) << "\n";
  }
  std::cout << "           Progress total  : " << status.getTotalPercent() << "% (" << status.getDone() << "/"
            << status.getTotal() << ")" << std::endl;
  return true;
}

bool FileServerWatcher::watchFolder(const std::string& path) {
  if (path.empty()) {
    m_folder.clear();
    return true;
  }
  const char* problem = nullptr;
  if (path[0] != '\\') problem = "FileServerWatcher::watchFolder() reports: path must start with \\ (";
  else if (path.size() > 1 && path[1] == '\\')
    problem = "FileServerWatcher::watchFolder() reports: path shall not include volume (";
  else if (path.back() != '\\') problem = "FileServerWatcher::watchFolder() reports: path must end with \\ (";
  if (problem != nullptr) {
    std::cerr << problem << path << ")" << std::endl;
    return false;
  }
  m_folder = path;
  return true;
}

bool FileServerWatcher::watchFile(const std::string& pattern, const std::string& localFolder) {
  if (pattern.find('\\') != std::string::npos) {
    std::cerr << "FileServerWatcher::watchFile() reports: filename shall not contain '\\' (" << pattern << ")"
              << std::endl;
    return false;
  }
  m_pattern = pattern;
  m_localFolder = localFolder;
  if (!m_localFolder.empty() && m_localFolder.back() != '/' && m_localFolder.back() != '\\') m_localFolder += '/';
  return true;
}

void FileServerWatcher::checkFileServer(int server, int volume) {
  if (m_folder.empty()) return;
  TVolumeStatus v;
  if (server < 0 || !m_client.getVolumeStatus(volume, v, server)) return;
  char address[8];
  std::snprintf(address, sizeof address, "%x", m_client.getServerAddress(server));
  std::cout << "FileServerWatcher::checkFileServer() Checking folder '" << m_folder << "', on File Server addr 0x"
            << address << " Volume name: '" << printableRemoteText(v.name) << "', Mode: " << volumeStateName(v.mode) << std::endl;
  if (v.mode == vmPresent || v.mode == vmInUse) {
    const std::string path = (v.name.empty() ? std::string() : "\\\\" + v.name) + m_folder + m_pattern;
    // The listing goes to the server that reported the volume.
    const int h = m_client.startFolderRead(path, server);
    if (h >= 0) m_folderReads.push_back(h);
    return;
  }
  auto leaving = [&](int h) {
    return m_client.getServerIndex(h) == server && FileClient::volumeNameOfPath(m_client.getPath(h)) == v.name;
  };
  for (auto it = m_folderReads.begin(); it != m_folderReads.end();) {
    if (leaving(*it)) {
      // A listing still running is ours alone: it goes with its volume.
      m_client.freeHandle(*it, true);
      it = m_folderReads.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = m_finishedReads.begin(); it != m_finishedReads.end();) {
    if (leaving(*it)) {
      m_client.freeHandle(*it, false);
      it = m_finishedReads.erase(it);
    } else {
      ++it;
    }
  }
}

void FileServerWatcher::checkAllFileServers() {
  const int servers = m_client.getServerCount();
  for (int s = 0; s < servers; ++s) {
    const int volumes = m_client.getVolumeCount(s);
    for (int v = 0; v < volumes; ++v) checkFileServer(s, v);
  }
}

bool FileServerWatcher::update(int handle) { return updateFolder(handle) || updateFile(handle); }

bool FileServerWatcher::updateFolder(int handle) {
  const auto it = std::find(m_folderReads.begin(), m_folderReads.end(), handle);
  if (it == m_folderReads.end()) return false;
  FileClient::TFunctionError error = FileClient::funcErrorNone;
  const FileClient::TFileFunction f = m_client.getFunction(handle, nullptr, &error);
  if (f == FileClient::funcError) {
    std::cout << "FileServerWatcher::updateFolder(): Handle " << handle << ", Folder: " << printableRemoteText(m_folder)
              << ", Function Failed! Error code: " << funcErrorToString(error) << std::endl;
    m_client.freeHandle(handle, false);
    m_folderReads.erase(it);
  } else if (f == FileClient::funcNone) {
    if (m_client.getDirEntryCount(handle) > 0 || m_pattern.empty()) m_finishedReads.push_back(handle);
    else m_client.freeHandle(handle, false);
    m_folderReads.erase(it);
    processFinishedFolders();
  }
  return true;
}

void FileServerWatcher::processFinishedFolders() {
  while (!m_downloading && !m_finishedReads.empty()) {
    const int h = m_finishedReads.front();
    m_finishedReads.pop_front();
    TFoundFolder found;
    found.serverIndex = m_client.getServerIndex(h);
    const std::string path = m_client.getPath(h);
    const std::size_t cut = path.rfind('\\');
    found.folderPath = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    found.localFolder = m_localFolder;
    found.entries = m_client.getDirEntries(h);
    if (notifyFolderFound(found)) startDownload(found);
    m_client.freeHandle(h, false);
  }
}

int32_t FileServerWatcher::storeFoundFolder(const TFoundFolder& found) {
  const int32_t id = m_nextId++;
  m_found[id] = found;
  return id;
}

FileServerWatcher::TFoundFolder FileServerWatcher::takeFoundFolder(int32_t id) {
  const auto it = m_found.find(id);
  if (it == m_found.end()) return TFoundFolder();
  TFoundFolder found = std::move(it->second);
  m_found.erase(it);
  return found;
}

bool FileServerWatcher::discardFoundFolder(int32_t id) { return m_found.erase(id) > 0; }

bool FileServerWatcher::startDownload(TFoundFolder found) {
  if (m_downloading || found.localFolder.empty()) return false;
  std::vector<TDirEntry> unsafe;
  auto& entries = found.entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(), isDirectoryEntry), entries.end());
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const TDirEntry& e) {
                                 if (isSafeBaseName(e.name)) return false;
                                 unsafe.push_back(e);
                                 return true;
                               }),
                entries.end());
  for (const TDirEntry& e : unsafe) {
    std::cout << "FileServerWatcher::startDownload(): refused the file name of a listing entry ("
              << e.name.size() << " bytes) of " << printableRemoteText(found.folderPath) << std::endl;
  }
  // A listing of folders only leaves nothing to copy.
  if (entries.empty()) return false;
  m_status.set(found);
  for (const TDirEntry& e : unsafe) m_status.addFailed(e);
  if (startCopy()) return true;
  // Not one copy could start: the download ends at once, as a failed one.
  endDownload();
  return false;
}

bool FileServerWatcher::startCopy() {
  for (;;) {
    std::string local;
    const int h = joinInside(m_localFolder, m_status.getCurrentFileName(), local)
                      ? m_client.startRead(local, m_status.getCurrentRemotePath(), m_status.getServerIndex())
                      : -1;
    if (h >= 0) {
      m_status.setHandle(h);
      m_downloading = true;
      return true;
    }
    m_status.markCurrentFailed();
    if (!m_status.next()) return false;
  }
}

void FileServerWatcher::endDownload() {
  m_downloading = false;
  m_status.setHandle(-1);
  notifyDownloadProgress(m_status, FileClient::funcErrorNone);
  m_status.set(TFoundFolder());
}

bool FileServerWatcher::updateFile(int handle) {
  if (!m_downloading || handle != m_status.getHandle()) return false;
  uint32_t progress = 0;
  FileClient::TFunctionError error = FileClient::funcErrorNone;
  const FileClient::TFileFunction f = m_client.getFunction(handle, &progress, &error);
  bool finished = false;
  FileClient::TFunctionError passed = FileClient::funcErrorNone;
  if (f == FileClient::funcError) {
    std::cout << "FileServerWatcher::updateFile(): File copy Failed! Error code: " << funcErrorToString(error)
              << ", Handle " << handle << ", File: " << printableRemoteText(m_status.getCurrentRemotePath()) << std::endl;
    m_status.markCurrentFailed();
    finished = true;
    passed = error;
  } else if (f == FileClient::funcNone) {
    finished = true;
  }
  m_status.setCurrentPercent(progress);
  const bool go = notifyDownloadProgress(m_status, passed);
  if (finished || !go) {
    m_client.freeHandle(handle, true);
    m_status.setHandle(-1);
    m_downloading = false;
    if (!(go && m_status.next() && startCopy())) {
      endDownload();
      processFinishedFolders();
    }
  }
  return true;
}

}  // namespace Isobus
