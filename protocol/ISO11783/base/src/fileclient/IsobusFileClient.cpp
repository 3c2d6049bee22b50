// The file-server client's servers, volumes, threads and request channel (one request in flight
// per server, matched by TAN).
#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "protocol/ISO11783/base/src/fileclient/fileServerMessages.h"

namespace Isobus {

using Lock = std::lock_guard<threadfunc::mutex>;

namespace {
constexpr uint32_t kThreadPriority = 2;
constexpr uint32_t kThreadStack = 4096;
constexpr int32_t kPropertiesTries = 4;
}  // namespace

FileClient::FileClient() : m_rxQueue(100), m_updateQueue(50), m_timeoutQueue(50) {}

FileClient::~FileClient() {
  if (m_rxThread != 0) {
    m_rxQueue.push(nullptr);
    threadfunc::threadJoin(m_rxThread);
  }
  if (m_updateThread != 0) {
    m_updateQueue.push(-1);
    threadfunc::threadJoin(m_updateThread);
  }
  if (m_timeoutThread != 0) {
    m_timeoutQueue.push(-1);
    threadfunc::threadJoin(m_timeoutThread);
  }
  // Timers go before the queues they post into; items left in the receive queue go back to the
  // host.
  for (auto& s : m_servers) {
    s->updateTimer.reset();
    s->timeoutTimer.reset();
  }
  TFsPacket* item = nullptr;
  while (m_rxQueue.tryPop(&item)) {
    if (item != nullptr && m_host != nullptr) m_host->release(item);
  }
  for (THandle& h : m_handles) closeLocalFile(h, false);
}

void FileClient::volumeStatusChanged(int volumeIndex, int serverIndex) {
  TVolumeStatus v;
  if (!getVolumeStatus(volumeIndex, v, serverIndex)) return;
  std::cout << "Volume status: '" << v.name << "', Mode: " << static_cast<int>(v.mode) << std::endl;
}

void FileClient::start(FileClientHost* host) {
  if (host == nullptr || m_started) return;
  m_host = host;
  host->acceptPgn(&m_rxQueue);
  // Set before the threads start: servers heard from now on get their timers.
  m_started = true;
  const std::string prefix = "FileClient_on_" + host->getName() + "_";
  m_rxThread = threadfunc::ThreadCreate(kThreadPriority, receiveThreadMain, this, kThreadStack, __FILE__, __LINE__,
                                        prefix + "receiveThread");
  m_updateThread = threadfunc::ThreadCreate(kThreadPriority, updateThreadMain, this, kThreadStack, __FILE__,
                                            __LINE__, prefix + "updateThread");
  m_timeoutThread = threadfunc::ThreadCreate(kThreadPriority, timeoutThreadMain, this, kThreadStack, __FILE__,
                                             __LINE__, prefix + "timeoutThread");
}

void* FileClient::receiveThreadMain(void* self) {
  auto* client = static_cast<FileClient*>(self);
  for (;;) {
    TFsPacket* item = client->m_rxQueue.pop();
    if (item == nullptr) return nullptr;
    client->handleItem(item);
  }
}

void* FileClient::updateThreadMain(void* self) {
  auto* client = static_cast<FileClient*>(self);
  for (;;) {
    const int server = client->m_updateQueue.pop();
    if (server < 0) return nullptr;
    client->updateTick(server);
  }
}

void* FileClient::timeoutThreadMain(void* self) {
  auto* client = static_cast<FileClient*>(self);
  for (;;) {
    const int server = client->m_timeoutQueue.pop();
    if (server < 0) return nullptr;
    client->statusTimeout(server);
  }
}

int64_t FileClient::now() const {
  if (m_clock) return m_clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---------------------------------------------------------------------------------------------
// Servers and volumes

FileClient::TServer* FileClient::serverAt(int index) {
  const int i = resolveServer(index);
  if (i < 0 || i >= static_cast<int>(m_servers.size())) return nullptr;
  return m_servers[static_cast<std::size_t>(i)].get();
}

int FileClient::findOrAddServer(uint16_t source) {
  for (const auto& s : m_servers) {
    if (s->handle == source) return s->index;
  }
  auto s = std::make_unique<TServer>();
  s->index = static_cast<int32_t>(m_servers.size());
  s->handle = source;
  // Only the client's own threads read what the timers post: an engine driven from outside (tests,
  // fuzzing) has its ticks and time-outs called directly and no timers.
  if (m_started) {
    s->updateTimer = std::make_unique<threadfunc::timer_template<int>>(&m_updateQueue, s->index, kMaintenanceMs);
    s->timeoutTimer = std::make_unique<threadfunc::timer_template<int>>(&m_timeoutQueue, s->index, kStatusTimeoutMs);
  }
  m_servers.push_back(std::move(s));
  return m_servers.back()->index;
}

int FileClient::findVolume(TServer& server, const std::string& name, bool add) {
  for (std::size_t i = 0; i < server.volumes.size(); ++i) {
    if (server.volumes[i].name == name) return static_cast<int>(i);
  }
  if (!add) return -1;
  TVolumeStatus v;
  v.name = name;
  if (server.version < 3) v.mode = vmPresent;
  server.volumes.push_back(v);
  server.reported.push_back(TVolumeStatus());
  return static_cast<int>(server.volumes.size() - 1);
}

void FileClient::addUnnamedVolume(TServer& server) {
  // Nobody asks a server for the status of a volume without a name: the one volume of a
  // single-volume server is there while the server is.
  const int v = findVolume(server, std::string(), true);
  server.volumes[static_cast<std::size_t>(v)].mode = vmPresent;
}

int FileClient::getServerCount() {
  Lock lock(m_mutex);
  return static_cast<int>(m_servers.size());
}

bool FileClient::selectServer(int index) {
  Lock lock(m_mutex);
  if (index < 0 || index >= static_cast<int>(m_servers.size())) return false;
  m_currentServer = index;
  return true;
}

uint8_t FileClient::getServerVersion(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  return s ? s->version : 0;
}

uint32_t FileClient::getServerMaxOpenFiles(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  return s ? s->maxOpenFiles : 0;
}

uint32_t FileClient::getServerOpenFiles(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  return s ? s->openFiles : 0;
}

uint16_t FileClient::getServerHandle(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  return s ? s->handle : 65534;
}

uint8_t FileClient::getServerAddress(int server) {
  const uint16_t handle = getServerHandle(server);
  if (handle == 65534 || m_host == nullptr) return 254;
  return m_host->getAddress(handle);
}

TIsoName FileClient::getServerTableEntry(int server) {
  const uint16_t handle = getServerHandle(server);
  if (handle == 65534 || m_host == nullptr) return TIsoName();
  return m_host->getIsoName(handle);
}

bool FileClient::isServerOnline(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  return s != nullptr && s->online;
}

bool FileClient::isServerReady(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  return s != nullptr && s->state == connReady;
}

bool FileClient::keepConnection(int server) {
  int index = -1;
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    if (s == nullptr) return false;
    s->keep = true;
    index = s->index;
  }
  maintainConnection(index, false);
  return true;
}

void FileClient::releaseConnection(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  if (s != nullptr) s->keep = false;
}

int FileClient::getVolumeCount(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  return s ? static_cast<int>(s->volumes.size()) : 0;
}

std::vector<TVolumeStatus> FileClient::getVolumes(int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  return s ? s->volumes : std::vector<TVolumeStatus>();
}

bool FileClient::getVolumeStatus(int volume, TVolumeStatus& out, int server) {
  Lock lock(m_mutex);
  TServer* s = serverAt(server);
  if (s == nullptr || volume < 0 || volume >= static_cast<int>(s->volumes.size())) return false;
  out = s->volumes[static_cast<std::size_t>(volume)];
  return true;
}

bool FileClient::isVolumeAvailable(int volume, int server) {
  TVolumeStatus v;
  if (!getVolumeStatus(volume, v, server)) return false;
  return v.mode == vmPresent || v.mode == vmInUse;
}

bool FileClient::isHandleVolumeAvailable(int handle) {
  Lock lock(m_mutex);
  THandle* h = handleAt(handle);
  if (h == nullptr) return false;
  TServer* s = serverAt(h->server < 0 ? -1 : h->server);
  if (s == nullptr || h->server < 0) return false;
  const int v = findVolume(*s, volumeNameOfPath(h->path), false);
  if (v < 0) return false;
  const TVolumeMode mode = s->volumes[static_cast<std::size_t>(v)].mode;
  return mode == vmPresent || mode == vmInUse;
}

void FileClient::notifyVolume(int volume, int server) {
  bool replaced = false;
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    if (s == nullptr || s->state != connReady) return;
    if (volume < 0 || volume >= static_cast<int>(s->volumes.size()) || s->volumes.size() != s->reported.size())
      return;
    const auto i = static_cast<std::size_t>(volume);
    if (s->volumes[i] != s->reported[i]) {
      s->reported[i] = s->volumes[i];
      replaced = true;
    }
  }
  if (replaced) volumeStatusChanged(volume, server);
}

void FileClient::sendVolumeStatusRequest(int server, const std::string& name) {
  sendNow(server, fsmsg::volumeStatusRequest(0, name));
}

void FileClient::volumeListDone(int server, int scanHandle) {
  std::vector<std::string> names;
  uint8_t version = 0;
  bool done = false;
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    THandle* h = handleAt(scanHandle);
    if (s != nullptr && h != nullptr && s->state == connReadingVolumes && s->volumeScanHandle == scanHandle) {
      for (const TDirEntry& e : h->entries) {
        const int v = findVolume(*s, e.name, true);
        s->volumes[static_cast<std::size_t>(v)].attributes = e.attributes;
        s->volumes[static_cast<std::size_t>(v)].size = e.size;
      }
      s->state = connReady;
      s->volumeScanHandle = -1;
      version = s->version;
      for (const TVolumeStatus& v : s->volumes) names.push_back(v.name);
      done = true;
    }
  }
  if (done) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (version < 3) notifyVolume(static_cast<int>(i), server);
      else if (!names[i].empty()) sendVolumeStatusRequest(server, names[i]);
    }
  }
  freeHandle(scanHandle, true);
}

// ---------------------------------------------------------------------------------------------
// Receiving

void FileClient::handleItem(TFsPacket* item) {
  if (item == nullptr || m_host == nullptr) return;
  TIsoMsgRef msg;
  if (m_host->decode(item, msg) && msg.pgn == kPgnFileServerToClient && msg.status == 0) {
    handleMessage(msg.source, msg.data, msg.length);
  }
  m_host->release(item);
}

void FileClient::handleMessage(uint16_t source, const uint8_t* data, std::size_t length) {
  int server = -1;
  {
    Lock lock(m_mutex);
    server = findOrAddServer(source);
  }
  if (length == 0 || data == nullptr) return;
  const uint8_t code = data[0];
  const std::size_t minimum = fsmsg::minimumResponseLength(code);
  if (minimum == 0 || length < minimum) return;

  if (code == fsmsg::kStatus) {
    enum { nothing, properties, fallback, volumes } next = nothing;
    int staleScan = -1;
    int timedOut = -1;
    bool timeoutHit = false;
    {
      Lock lock(m_mutex);
      TServer& s = *m_servers[static_cast<std::size_t>(server)];
      s.online = true;
      s.busyStatus = data[1];
      s.openFiles = data[2];
      if (s.timeoutTimer) s.timeoutTimer->startOneShot(kStatusTimeoutMs);
      timeoutHit = checkRequestTimeoutLocked(s, timedOut);
      if (s.state == connReadingVolumes) {
        THandle* h = handleAt(s.volumeScanHandle);
        if (h == nullptr || h->state == fstateFree || h->state == fstateError) {
          if (h != nullptr && h->state == fstateError) staleScan = s.volumeScanHandle;
          next = volumes;
        }
      } else if (s.state == connConnecting) {
        if (s.propertiesRetry < kPropertiesTries) {
          ++s.propertiesRetry;
          next = properties;
        } else {
          s.version = 0;
          s.maxOpenFiles = 5;
          s.capabilities = 0;
          addUnnamedVolume(s);
          s.state = connReady;
          next = fallback;
        }
      }
    }
    if (timeoutHit) afterTimeout(server, timedOut);
    if (staleScan >= 0) freeHandle(staleScan, true);
    if (next == properties) {
      sendNow(server, fsmsg::propertiesRequest());
    } else if (next == fallback) {
      notifyVolume(0, server);
    } else if (next == volumes) {
      const int h = startVolumeRead(server);
      Lock lock(m_mutex);
      m_servers[static_cast<std::size_t>(server)]->volumeScanHandle = h;
    }
    return;
  }

  if (code == fsmsg::kProperties) {
    enum { nothing, single, multiple } next = nothing;
    {
      Lock lock(m_mutex);
      TServer& s = *m_servers[static_cast<std::size_t>(server)];
      s.version = data[1];
      s.maxOpenFiles = data[2];
      s.capabilities = data[3];
      if (s.state == connConnecting) {
        s.propertiesRetry = 0;
        if ((s.capabilities & 1) == 0) {
          addUnnamedVolume(s);
          s.state = connReady;
          next = single;
        } else {
          s.state = connReadingVolumes;
          next = multiple;
        }
      }
    }
    if (next == single) {
      notifyVolume(0, server);
    } else if (next == multiple) {
      const int h = startVolumeRead(server);
      Lock lock(m_mutex);
      m_servers[static_cast<std::size_t>(server)]->volumeScanHandle = h;
    }
    return;
  }

  if (code == fsmsg::kVolumeStatus) {
    const uint16_t nameLength = fsmsg::getU16(data + 4);
    std::string name;
    if (6u + nameLength <= length) name.assign(reinterpret_cast<const char*>(data + 6), nameLength);
    int volume = -1;
    {
      Lock lock(m_mutex);
      TServer& s = *m_servers[static_cast<std::size_t>(server)];
      volume = findVolume(s, name, true);
      s.volumes[static_cast<std::size_t>(volume)].mode = static_cast<TVolumeMode>(data[1] & 7);
      s.volumes[static_cast<std::size_t>(volume)].maxTimeBeforeRemoval = data[2];
    }
    notifyVolume(volume, server);
    return;
  }

  // A response to the request in flight.
  int applied = -1;
  {
    Lock lock(m_mutex);
    TServer& s = *m_servers[static_cast<std::size_t>(server)];
    if (!s.requests.empty()) {
      TRequest& front = s.requests.front();
      if (front.sent && front.bytes.size() >= 2 && front.bytes[1] == data[1]) {
        THandle* h = handleAt(front.handle);
        if (h != nullptr) {
          h->lastFunctionCode = data[0];
          h->lastError = data[2];
          applyResponse(*h, data, length);
          applied = front.handle;
          s.requests.pop_front();
        }
      }
    }
  }
  if (applied >= 0) functionStep(applied);
  updateTxQueueTAN(server);
}

// ---------------------------------------------------------------------------------------------
// Sending

bool FileClient::sendPg(TIsoPg& pg) {
  if (m_host == nullptr) return false;
  if (pg.data.size() < 8) pg.data.resize(8, 0xFF);
  return m_host->send(pg, true);
}

void FileClient::sendNow(int server, std::vector<uint8_t> bytes) {
  uint16_t handle = 0xFFFE;
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    if (s == nullptr) return;
    handle = s->handle;
  }
  TTxIsoPg pg(handle);
  pg.data = std::move(bytes);
  sendPg(pg);
}

void FileClient::updateTxQueueTAN(int server) {
  TTxIsoPg pg(0xFFFE);
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    if (s == nullptr) return;
    for (;;) {
      if (s->requests.empty() || s->requests.front().sent) return;
      TRequest& front = s->requests.front();
      if (front.bytes.size() < 2) {
        std::cerr << "FileClient::updateTxQueueTAN() reports; Invalid message size" << std::endl;
        return;
      }
      front.bytes[1] = s->tan;
      if (fsmsg::carriesRemoteHandle(front.bytes[0]) && front.bytes.size() >= 3) {
        THandle* h = handleAt(front.handle);
        if (h == nullptr || h->remoteHandle < 0) {
          if (h != nullptr) setStateAfterResponse(*h, 0, fstateClosed);
          s->requests.pop_front();
          continue;
        }
        front.bytes[2] = static_cast<uint8_t>(h->remoteHandle);
      }
      front.sent = true;
      front.sentAt = now();
      s->tan = static_cast<uint8_t>((s->tan + 1) % fsmsg::kTanModulo);
      pg.destination = s->handle;
      pg.data = front.bytes;
      break;
    }
  }
  sendPg(pg);
}

void FileClient::maintainConnection(int server, bool force) {
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    if (s == nullptr) return;
    if (!s->maintenanceActive) {
      s->maintenanceActive = true;
      if (s->updateTimer) s->updateTimer->startPeriodic(kMaintenanceMs);
      force = true;
    }
  }
  if (force) sendNow(server, fsmsg::connectionMaintenance());
}

// ---------------------------------------------------------------------------------------------
// Ticks and time-outs

bool FileClient::checkRequestTimeoutLocked(TServer& server, int& timedOutHandle) {
  timedOutHandle = -1;
  if (server.requests.empty() || !server.requests.front().sent) return false;
  if (now() - server.requests.front().sentAt < kRequestTimeoutMs) return false;
  const int32_t handle = server.requests.front().handle;
  server.requests.pop_front();
  THandle* h = handleAt(handle);
  if (h != nullptr) {
    if (h->pending > 0) --h->pending;
    h->state = fstateError;
    if (h->fn.function != funcNone && h->fn.function != funcError) endTransferLocked(*h, funcErrorRemoteNoResponse);
    // A volume list that never answered is started again at the next status message.
    timedOutHandle = handle;
  }
  return true;
}

void FileClient::afterTimeout(int server, int handle) {
  bool notify = false;
  if (handle >= 0) {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    THandle* h = handleAt(handle);
    notify = s != nullptr && h != nullptr && s->state == connReady && s->volumeScanHandle != handle;
  }
  updateTxQueueTAN(server);
  if (notify) fileHandleChanged(handle);
}

void FileClient::updateTick(int server) {
  bool needed = false;
  bool timeoutHit = false;
  int timedOut = -1;
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    if (s == nullptr || server < 0) return;
    timeoutHit = checkRequestTimeoutLocked(*s, timedOut);
    needed = s->keep;
    for (const THandle& h : m_handles) {
      if (h.server == s->index && h.state != fstateFree && h.state != fstateClosed) needed = true;
    }
    if (!needed) {
      if (s->updateTimer) s->updateTimer->stop();
      s->maintenanceActive = false;
    }
  }
  if (timeoutHit) afterTimeout(server, timedOut);
  if (needed) maintainConnection(server, true);
}

void FileClient::statusTimeout(int server) {
  std::vector<int> offline;
  {
    Lock lock(m_mutex);
    TServer* s = serverAt(server);
    if (s == nullptr || server < 0) return;
    s->online = false;
    s->state = connConnecting;
    s->propertiesRetry = 0;
    if (s->updateTimer) s->updateTimer->stop();
    s->maintenanceActive = false;
    if (s->timeoutTimer) s->timeoutTimer->stop();
    s->requests.clear();
    s->tan = 0;
    s->openFiles = 0;
    s->volumes.clear();
    s->reported.clear();
    s->volumeScanHandle = -1;
    for (std::size_t i = 0; i < m_handles.size(); ++i) {
      THandle& h = m_handles[i];
      if (h.server == s->index && h.state != fstateFree && h.state != fstateClosed) {
        h.state = fstateFsOffline;
        h.pending = 0;
        offline.push_back(static_cast<int>(i));
      }
    }
  }
  for (int h : offline) functionStep(h);
}

}  // namespace Isobus
