// The file-server client's file handles: operations, how a response changes a handle, and the
// step machine of the read, write, volume-list and folder-list transfers.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "platform/linux/base/src/files/filefunc.h"
#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"
#include "protocol/ISO11783/base/src/fileclient/fileServerMessages.h"

namespace Isobus {

using Lock = std::lock_guard<threadfunc::mutex>;

namespace {

bool isDirectory(uint8_t flags) { return (flags & 3) == 3; }

uint32_t percent(uint64_t done, uint64_t size) {
  if (size == 0) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(done * 100 / size, 100));
}

}  // namespace

std::string FileClient::volumeNameOfPath(const std::string& path) {
  if (path.size() < 2 || path[0] != '\\' || path[1] != '\\') return std::string();
  const std::size_t end = path.find('\\', 2);
  return path.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

uint32_t FileClient::chunkSize(uint32_t size) {
  uint32_t chunk = static_cast<uint32_t>((static_cast<uint64_t>(size) + 99) / 100);
  if (chunk < 1750) chunk = std::min<uint32_t>(size, 1750);
  if (chunk > kMaxChunk) chunk = kMaxChunk;
  return chunk;
}

FileClient::THandle* FileClient::handleAt(int handle) {
  if (handle < 0 || handle >= static_cast<int>(m_handles.size())) return nullptr;
  return &m_handles[static_cast<std::size_t>(handle)];
}

int FileClient::allocateHandle() {
  for (std::size_t i = 0; i < m_handles.size(); ++i) {
    if (m_handles[i].state == fstateFree) {
      m_handles[i] = THandle();
      return static_cast<int>(i);
    }
  }
  m_handles.emplace_back();
  return static_cast<int>(m_handles.size() - 1);
}

bool FileClient::handleReady(const THandle& h) const {
  const bool stateOk = h.state == fstateClosed || h.state == fstateWorking || h.state == fstateOpen;
  return stateOk && h.server >= 0 && h.server < static_cast<int>(m_servers.size());
}

void FileClient::queueLocked(int handle, TServer& server, std::vector<uint8_t> bytes) {
  TRequest r;
  r.handle = handle;
  r.bytes = std::move(bytes);
  server.requests.push_back(std::move(r));
  THandle& h = m_handles[static_cast<std::size_t>(handle)];
  h.state = fstateWorking;
  ++h.pending;
}

int FileClient::makeHandle(const std::string& path, uint8_t flags, int server, const std::vector<uint8_t>& request,
                           TFileFunction function, const std::string& localName, bool maintain) {
  int index = -1;
  int srv = -1;
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    if (s == nullptr || !s->online) return -1;
    index = allocateHandle();
    THandle& h = m_handles[static_cast<std::size_t>(index)];
    h.openFlags = flags;
    h.server = s->index;
    h.path = path;
    h.fn.function = function;
    h.fn.localName = localName;
    queueLocked(index, *s, request);
    srv = s->index;
  }
  if (maintain) maintainConnection(srv, false);
  updateTxQueueTAN(srv);
  return index;
}

int FileClient::openFile(const std::string& path, uint8_t flags, int server) {
  return makeHandle(path, flags, server, fsmsg::openFileRequest(flags, path), funcNone, std::string(), true);
}

int FileClient::startRead(const std::string& localFile, const std::string& remotePath, int server) {
  return makeHandle(remotePath, 0, server, fsmsg::openFileRequest(0, remotePath), funcReadOpen, localFile, true);
}

int FileClient::startWrite(const std::string& localFile, const std::string& remotePath, int server) {
  return makeHandle(remotePath, 5, server, fsmsg::openFileRequest(5, remotePath), funcWriteOpen, localFile, true);
}

int FileClient::startVolumeRead(int server) {
  const std::string all = "\\\\";
  return makeHandle(all, 3, server, fsmsg::openFileRequest(3, all), funcVolumeOpen, std::string(), true);
}

int FileClient::startFolderRead(const std::string& path, int server) {
  return makeHandle(path, 3, server, fsmsg::openFileRequest(3, path), funcDirOpen, std::string(), true);
}

int FileClient::requestCurrentDirectory(int server) {
  return makeHandle(std::string(), 0, server, fsmsg::currentDirectoryRequest(), funcNone, std::string(), true);
}

int FileClient::changeDirectory(const std::string& path, int server) {
  return makeHandle(path, 0, server, fsmsg::changeDirectoryRequest(path), funcNone, std::string(), true);
}

int FileClient::moveFile(const std::string& source, const std::string& destination, uint8_t mode, int server) {
  return makeHandle(source, 0, server, fsmsg::moveRequest(mode, source, destination), funcNone, std::string(), true);
}

int FileClient::newPathHandle(const std::string& path, int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  if (s == nullptr || !s->online) return -1;
  const int index = allocateHandle();
  THandle& h = m_handles[static_cast<std::size_t>(index)];
  h.state = fstateWorking;
  h.server = s->index;
  h.path = path;
  return index;
}

bool FileClient::queueOnHandle(int handle, std::vector<uint8_t> bytes, bool maintain) {
  int server = -1;
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || h->server < 0) return false;
    TServer* s = serverAt(h->server);
    if (s == nullptr) return false;
    queueLocked(handle, *s, std::move(bytes));
    server = s->index;
  }
  if (maintain) maintainConnection(server, false);
  updateTxQueueTAN(server);
  return true;
}

bool FileClient::seek(int handle, int32_t offset, uint8_t mode) {
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || (h->state != fstateWorking && h->state != fstateOpen) || !handleReady(*h)) return false;
  }
  return queueOnHandle(handle, fsmsg::seekRequest(mode, offset), false);
}

bool FileClient::read(int handle, uint16_t count) {
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || (h->state != fstateWorking && h->state != fstateOpen) || !handleReady(*h)) return false;
    if ((h->openFlags & 3) == 1) return false;
  }
  return queueOnHandle(handle, fsmsg::readRequest(count), false);
}

bool FileClient::write(int handle, const uint8_t* data, uint32_t size) {
  if (size > 0xFFFF || (size > 0 && data == nullptr)) return false;
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || (h->state != fstateWorking && h->state != fstateOpen) || !handleReady(*h)) return false;
    const uint8_t mode = h->openFlags & 3;
    if (mode != 1 && mode != 2) return false;
  }
  return queueOnHandle(handle, fsmsg::writeRequest(data, static_cast<uint16_t>(size)), false);
}

bool FileClient::close(int handle) {
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || (h->state != fstateWorking && h->state != fstateOpen) || !handleReady(*h)) return false;
  }
  return queueOnHandle(handle, fsmsg::closeRequest(), false);
}

bool FileClient::deleteFile(int handle, uint8_t mode) {
  std::string path;
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || !handleReady(*h)) return false;
    path = h->path;
  }
  return queueOnHandle(handle, fsmsg::deleteRequest(mode, path), true);
}

bool FileClient::requestAttributes(int handle) {
  std::string path;
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || !handleReady(*h)) return false;
    h->attributesValid = false;
    path = h->path;
  }
  return queueOnHandle(handle, fsmsg::getAttributesRequest(path), true);
}

bool FileClient::setAttributes(int handle, uint8_t attributes) {
  std::string path;
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || !handleReady(*h)) return false;
    h->attributesValid = false;
    path = h->path;
  }
  return queueOnHandle(handle, fsmsg::setAttributesRequest(attributes, path), true);
}

bool FileClient::requestDateTime(int handle) {
  std::string path;
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || !handleReady(*h)) return false;
    h->dateTimeValid = false;
    path = h->path;
  }
  return queueOnHandle(handle, fsmsg::getDateTimeRequest(path), true);
}

bool FileClient::deleteFile(const std::string& path, uint8_t mode, int server) {
  const int h = newPathHandle(path, server);
  return h >= 0 && deleteFile(h, mode);
}

bool FileClient::requestAttributes(const std::string& path, int server) {
  const int h = newPathHandle(path, server);
  return h >= 0 && requestAttributes(h);
}

bool FileClient::setAttributes(const std::string& path, uint8_t attributes, int server) {
  const int h = newPathHandle(path, server);
  return h >= 0 && setAttributes(h, attributes);
}

bool FileClient::requestDateTime(const std::string& path, int server) {
  const int h = newPathHandle(path, server);
  return h >= 0 && requestDateTime(h);
}

// ---------------------------------------------------------------------------------------------
// Responses

void FileClient::setStateAfterResponse(THandle& h, uint8_t error, TFileState next) {
  if (h.pending > 0) --h.pending;
  if (error != fsmsg::kErrNone && error != fsmsg::kErrEndOfFile) h.state = fstateError;
  else h.state = h.pending > 0 ? fstateWorking : next;
}

void FileClient::applyResponse(THandle& h, const uint8_t* data, std::size_t length) {
  const uint8_t code = data[0];
  const uint8_t error = data[2];
  const bool ok = error == fsmsg::kErrNone;
  switch (code) {
    case fsmsg::kCurrentDirectory: {
      h.totalSpace = fsmsg::getU32(data + 3);
      h.freeSpace = fsmsg::getU32(data + 7);
      const uint16_t n = fsmsg::getU16(data + 11);
      if (13u + n <= length) h.currentDirectory.assign(reinterpret_cast<const char*>(data + 13), n);
      setStateAfterResponse(h, error, fstateClosed);
      break;
    }
    case fsmsg::kOpenFile:
      h.remoteHandle = ok ? data[3] : -1;
      h.openAttributes = data[4];
      h.position = (h.remoteHandle >= 0 && (h.openFlags & 8) == 0) ? 0 : -1;
      setStateAfterResponse(h, error, fstateOpen);
      break;
    case fsmsg::kSeekFile:
      if (ok) h.position = fsmsg::getU32(data + 4);
      setStateAfterResponse(h, error, fstateOpen);
      break;
    case fsmsg::kReadFile: {
      uint16_t count = fsmsg::getU16(data + 3);
      const bool take = ok || (error == fsmsg::kErrEndOfFile && count != 0);
      if (take) {
        if (isDirectory(h.openFlags)) {
          for (fsmsg::TRawDirEntry& e : fsmsg::parseDirEntries(data + 5, length - 5, count)) {
            TDirEntry d;
            d.name = std::move(e.name);
            d.attributes = e.attributes;
            d.date = e.date;
            d.time = e.time;
            d.size = e.size;
            h.entries.push_back(std::move(d));
          }
        } else {
          if (count > length - 5) count = static_cast<uint16_t>(length - 5);
          h.received.insert(h.received.end(), data + 5, data + 5 + count);
        }
        if (h.position >= 0) h.position += count;
      }
      setStateAfterResponse(h, error, fstateOpen);
      break;
    }
    case fsmsg::kWriteFile:
      if (ok && h.position >= 0) h.position += fsmsg::getU16(data + 3);
      setStateAfterResponse(h, error, fstateOpen);
      break;
    case fsmsg::kCloseFile:
      h.position = -1;
      h.remoteHandle = -1;
      setStateAfterResponse(h, error, fstateClosed);
      break;
    case fsmsg::kGetAttributes:
      if (ok) {
        h.attributesValid = true;
        h.attributes = data[3];
        h.size = fsmsg::getU32(data + 4);
      }
      setStateAfterResponse(h, error, h.remoteHandle < 0 ? fstateClosed : fstateOpen);
      break;
    case fsmsg::kGetDateTime:
      if (ok) {
        h.dateTimeValid = true;
        h.date = fsmsg::getU16(data + 3);
        h.time = fsmsg::getU16(data + 5);
      }
      setStateAfterResponse(h, error, h.remoteHandle < 0 ? fstateClosed : fstateOpen);
      break;
    default:  // change directory, move, delete, set attributes
      setStateAfterResponse(h, error, fstateClosed);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Transfers

bool FileClient::closeLocalFile(THandle& h, bool complete) {
  bool ok = true;
  if (h.fn.localFile >= 0) {
    ok = filefunc::fileClose(h.fn.localFile);
    h.fn.localFile = -1;
  }
  if (!h.fn.tempPath.empty()) {
    if (complete && ok) ok = filefunc::fileRename(h.fn.tempPath, h.fn.localName);
    else ok = false;
    if (!ok) filefunc::fileDelete(h.fn.tempPath);
    h.fn.tempPath.clear();
  }
  return ok;
}

void FileClient::endTransferLocked(THandle& h, TFunctionError error) {
  closeLocalFile(h, false);
  h.fn.function = funcError;
  h.fn.error = error;
}

bool FileClient::stepLocked(int handle, THandle& h, TServer& server, TStepAction& action) {
  TFunctionRecord& f = h.fn;
  const bool active = f.function != funcNone && f.function != funcError;
  if (h.state == fstateFsOffline) {
    // The server went away: the transfer ends, and its owner hears of it although the server is
    // no longer ready.
    if (!active) return false;
    endTransferLocked(h, funcErrorRemoteNoResponse);
    return true;
  }
  if (h.state == fstateError &&
      (f.function == funcReadAttrib || f.function == funcReadChunk || f.function == funcWriteChunk ||
       f.function == funcVolumeRead || f.function == funcDirRead)) {
    // Its next request would be refused: end it instead of leaving it where it stands.
    endTransferLocked(h, funcErrorRemoteRequestFailed);
    return false;
  }
  switch (f.function) {
    case funcReadOpen:
      if (h.remoteHandle < 0) {
        f.function = funcError;
        f.error = funcErrorUnableToOpenRemoteFile;
      } else {
        f.function = funcReadAttrib;
        action.kind = TStepAction::attributes;
      }
      break;
    case funcReadAttrib: {
      f.chunk = chunkSize(h.size);
      const std::string temp = f.localName + ".part";
      f.localFile = f.localName.empty() ? -1 : filefunc::fileOpen(temp, filefunc::kOpenWriteTruncate);
      if (f.localFile < 0) {
        f.function = funcClose;
        f.error = funcErrorUnableToOpenLocalFile;
        action.kind = TStepAction::close;
        break;
      }
      f.tempPath = temp;
      f.done = 0;
      if (h.size == 0) {
        // Nothing to read: the empty copy is complete.
        if (!closeLocalFile(h, true)) f.error = funcErrorUnableToWriteLocalFile;
        else f.progress = 100;
        f.function = funcClose;
        action.kind = TStepAction::close;
        break;
      }
      f.function = funcReadChunk;
      action.kind = TStepAction::read;
      action.count = static_cast<uint16_t>(f.chunk);
      break;
    }
    case funcReadChunk: {
      const std::size_t n = h.received.size();
      if (n > 0 && !filefunc::fileWrite(f.localFile, h.received.data(), static_cast<int32_t>(n))) {
        h.received.clear();
        closeLocalFile(h, false);
        f.function = funcClose;
        f.error = funcErrorUnableToWriteLocalFile;
        action.kind = TStepAction::close;
        break;
      }
      h.received.clear();
      f.done += static_cast<uint32_t>(n);
      if (f.done < h.size) {
        if (n == 0) {
          // The file ended before its size: asking again would never end.
          closeLocalFile(h, false);
          f.function = funcClose;
          f.error = funcErrorRemoteFileShort;
          action.kind = TStepAction::close;
          break;
        }
        f.progress = percent(f.done, h.size);
        action.kind = TStepAction::read;
        action.count = static_cast<uint16_t>(f.chunk);
      } else {
        if (!closeLocalFile(h, true)) f.error = funcErrorUnableToWriteLocalFile;
        else f.progress = 100;
        f.function = funcClose;
        action.kind = TStepAction::close;
      }
      break;
    }
    case funcWriteOpen: {
      if (h.remoteHandle < 0) {
        f.function = funcError;
        f.error = funcErrorUnableToOpenRemoteFile;
        break;
      }
      f.localFile = f.localName.empty() ? -1 : filefunc::fileOpenRead(f.localName);
      if (f.localFile < 0) {
        f.localFile = -1;
        f.function = funcClose;
        f.error = funcErrorUnableToOpenLocalFile;
        action.kind = TStepAction::close;
        break;
      }
      uint64_t size = 0;
      if (!filefunc::fileGetSize(f.localFile, size) || size > 0xFFFFFFFFull) {
        closeLocalFile(h, false);
        f.function = funcClose;
        f.error = funcErrorUnableToOpenLocalFile;
        action.kind = TStepAction::close;
        break;
      }
      h.size = static_cast<uint32_t>(size);
      f.chunk = chunkSize(h.size);
      f.done = 0;
      f.function = funcWriteChunk;
      // The first chunk goes out at once.
      [[fallthrough]];
    }
    case funcWriteChunk:
      if (f.done < h.size) {
        f.progress = percent(f.done, h.size);
        const uint32_t n = std::min(f.chunk, h.size - f.done);
        action.bytes.resize(n);
        if (!filefunc::fileRead(f.localFile, action.bytes.data(), static_cast<int32_t>(n))) {
          action.bytes.clear();
          closeLocalFile(h, false);
          f.function = funcClose;
          f.error = funcErrorUnableToReadLocalFile;
          action.kind = TStepAction::close;
        } else {
          f.done += n;
          action.kind = TStepAction::write;
        }
      } else {
        closeLocalFile(h, true);
        f.function = funcClose;
        f.progress = 100;
        action.kind = TStepAction::close;
      }
      break;
    case funcVolumeOpen:
    case funcDirOpen:
      if (h.remoteHandle < 0) {
        f.error = f.function == funcVolumeOpen ? funcErrorUnableToOpenRemoteVol : funcErrorUnableToOpenRemoteDir;
        f.function = funcError;
      } else {
        f.function = f.function == funcVolumeOpen ? funcVolumeRead : funcDirRead;
        f.progress = 10;
        action.kind = TStepAction::read;
        action.count = kDirReadCount;
      }
      break;
    case funcVolumeRead:
    case funcDirRead:
      f.function = funcClose;
      f.progress = 100;
      action.kind = TStepAction::close;
      break;
    case funcClose:
      f.function = f.error == funcErrorNone ? funcNone : funcError;
      if (server.volumeScanHandle == handle) action.kind = TStepAction::volumeListDone;
      break;
    case funcNone:
    case funcError:
      break;
  }
  return false;
}

void FileClient::functionStep(int handle) {
  TStepAction action;
  bool notify = false;
  int server = -1;
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || h->server < 0) return;
    TServer* s = serverAt(h->server);
    if (s == nullptr) return;
    server = s->index;
    const TFileState stateAfter = h->state;
    const bool force = stepLocked(handle, *h, *s, action);
    notify = stateAfter != fstateFree && ((s->state == connReady && s->volumeScanHandle != handle) || force);
  }
  switch (action.kind) {
    case TStepAction::attributes: requestAttributes(handle); break;
    case TStepAction::read: read(handle, action.count); break;
    case TStepAction::write: write(handle, action.bytes.data(), static_cast<uint32_t>(action.bytes.size())); break;
    case TStepAction::close: close(handle); break;
    case TStepAction::volumeListDone: volumeListDone(server, handle); break;
    case TStepAction::none: break;
  }
  if (notify) fileHandleChanged(handle);
}

bool FileClient::freeHandle(int handle, bool force) {
  int server = -1;
  {
    Lock lock(m_mutex);
    THandle* h = handleAt(handle);
    if (h == nullptr || h->state == fstateFree) return false;
    if ((h->state == fstateWorking || h->state == fstateOpen) && !force) return false;
    if (h->server >= 0) {
      if (TServer* s = serverAt(h->server)) {
        auto& q = s->requests;
        q.erase(std::remove_if(q.begin(), q.end(), [handle](const TRequest& r) { return r.handle == handle; }),
                q.end());
        server = s->index;
      }
    }
    closeLocalFile(*h, false);
    h->state = fstateFree;
    h->pending = 0;
    h->received.clear();
    h->fn = TFunctionRecord();
  }
  functionStep(handle);
  if (server >= 0) updateTxQueueTAN(server);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

FileClient::TFileState FileClient::getFileState(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  return h ? h->state : fstateFree;
}

int FileClient::getServerIndex(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  return h ? h->server : -1;
}

std::string FileClient::getPath(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  return h ? h->path : std::string();
}

FileClient::TFileFunction FileClient::getFunction(int handle, uint32_t* progress, TFunctionError* error) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr) {
    if (progress) *progress = 0;
    if (error) *error = funcErrorNone;
    return funcNone;
  }
  if (progress) *progress = h->fn.progress;
  if (error) *error = h->fn.error;
  return h->fn.function;
}

uint8_t FileClient::getResponseError(int handle, uint8_t* functionCode) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (functionCode) *functionCode = h ? h->lastFunctionCode : 0;
  return h ? h->lastError : 0;
}

uint8_t FileClient::getAttributes(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr) return 0;
  return h->attributesValid ? h->attributes : h->openAttributes;
}

uint32_t FileClient::getSize(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  return h && h->attributesValid ? h->size : 0;
}

int64_t FileClient::getPosition(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  return h ? h->position : -1;
}

std::string FileClient::getDateText(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr || !h->dateTimeValid) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%04u.%02u.%02u", (h->date >> 9) + 1980u, (h->date >> 5) & 15u, h->date & 31u);
  return text;
}

std::string FileClient::getTimeText(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr || !h->dateTimeValid) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", h->time >> 11u, (h->time >> 5) & 63u, (h->time & 31u) * 2u);
  return text;
}

std::string FileClient::getVolumeName(int handle) { return volumeNameOfPath(getPath(handle)); }

uint32_t FileClient::getDirEntryCount(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  return h ? static_cast<uint32_t>(h->entries.size()) : 0;
}

bool FileClient::getDirEntry(int handle, uint32_t index, TDirEntry& out) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr || !isDirectory(h->openFlags) || (h->state != fstateOpen && h->state != fstateClosed)) return false;
  if (index >= h->entries.size()) return false;
  out = h->entries[index];
  return true;
}

std::vector<FileClient::TDirEntry> FileClient::getDirEntries(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr || !isDirectory(h->openFlags) || (h->state != fstateOpen && h->state != fstateClosed)) return {};
  return h->entries;
}

bool FileClient::getCurrentDirectory(int handle, std::string& out) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr || h->state != fstateClosed) return false;
  out = h->currentDirectory;
  return !out.empty();
}

std::string FileClient::getCurrentDirectory(int handle) {
  std::string out;
  getCurrentDirectory(handle, out);
  return out;
}

bool FileClient::takeReadData(int handle, std::vector<uint8_t>& out) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr || (h->state != fstateOpen && h->state != fstateClosed)) return false;
  const uint8_t mode = h->openFlags & 3;
  if (mode != 0 && mode != 2) return false;
  out.insert(out.end(), h->received.begin(), h->received.end());
  h->received.clear();
  return true;
}

void FileClient::fileHandleChanged(int handle) {
  uint32_t progress = 0;
  TFunctionError error = funcErrorNone;
  bool valid = false;
  {
    Lock lock(m_mutex);
    valid = handleAt(handle) != nullptr;
  }
  if (!valid) {
    std::cout << "FileClient::fileHandleChanged( " << handle << " ) Invalid Handle!" << std::endl;
    return;
  }
  const TFileFunction f = getFunction(handle, &progress, &error);
  if (f == funcError) std::cout << "Function Failed! Error code: " << funcErrorToString(error) << std::endl;
  else if (f != funcNone) std::cout << "Active Function " << functionToString(f) << ", progress " << progress << "%" << std::endl;
}

// ---------------------------------------------------------------------------------------------
// Texts

const char* fileStateToString(int state) {
  static const char* const texts[] = {"fstateFree     ", "fstateWorking  ", "fstateOpen     ",
                                      "fstateClosed   ", "fstateError    ", "fstateFsOffline"};
  return state >= 0 && state < 6 ? texts[state] : "fstate Unknown";
}

const char* functionToString(int function) {
  static const char* const texts[] = {"funcNone      ", "funcReadOpen  ", "funcReadAttrib", "funcReadChunk ",
                                      "funcWriteOpen ", "funcWriteChunk", "funcVolumeOpen", "funcVolumeRead",
                                      "funcDirOpen   ", "funcDirRead   ", "funcClose     ", "funcError     "};
  return function >= 0 && function < 12 ? texts[function] : "function Unknown";
}

const char* funcErrorToString(int error) {
  static const char* const texts[] = {
      "funcErrorNone                  ", "funcErrorUnableToOpenLocalFile ", "funcErrorUnableToStatLocalFile ",
      "funcErrorUnableToReadLocalFile ", "funcErrorUnableToWriteLocalFile", "funcErrorUnableToOpenRemoteFile",
      "funcErrorUnableToOpenRemoteDir ", "funcErrorUnableToOpenRemoteVol ", "funcErrorRemoteRequestFailed   ",
      "funcErrorRemoteNoResponse      ", "funcErrorRemoteFileShort       "};
  return error >= 0 && error < 11 ? texts[error] : "error Unknown";
}

const char* volumeStateName(int mode) {
  static const char* const texts[] = {"vmPresent      ", "vmInUse        ", "vmPrepForRemove", "vmRemoved      "};
  return mode >= 0 && mode < 4 ? texts[mode] : "Volume Mode Unknown";
}

}  // namespace Isobus
