// The ISO 11783-13 file-server client: servers and volumes found on the bus, one request in flight
// per server matched by its TAN, file handles and the four transfer functions built on them.
//
// The engine is driven by three entry points, each called by one of the client's threads once it
// is started, and directly by tests: handleMessage (a received message), updateTick (the 2000 ms
// maintenance tick of a server) and statusTimeout (a server silent for 6000 ms). One mutex guards
// every server, volume, queue and handle; it is never held while sending, while calling the two
// virtual notifications or while a transfer takes its next step.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/fileclient/fileClientHost.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Isobus {

enum TVolumeMode : uint8_t { vmPresent = 0, vmInUse = 1, vmPrepForRemove = 2, vmRemoved = 3 };

struct TVolumeStatus {
  std::string name;  // empty for the single unnamed volume of a server
  uint8_t attributes = 0;
  uint32_t size = 0;
  TVolumeMode mode = vmRemoved;
  uint32_t maxTimeBeforeRemoval = 255;
  bool operator==(const TVolumeStatus& o) const {
    return name == o.name && attributes == o.attributes && size == o.size && mode == o.mode &&
           maxTimeBeforeRemoval == o.maxTimeBeforeRemoval;
  }
  bool operator!=(const TVolumeStatus& o) const { return !(*this == o); }
};

class FileClient {
public:
  enum TFileState {
    fstateFree = 0,
    fstateWorking = 1,
    fstateOpen = 2,
    fstateClosed = 3,
    fstateError = 4,
    fstateFsOffline = 5
  };
  enum TFileFunction {
    funcNone = 0,
    funcReadOpen,
    funcReadAttrib,
    funcReadChunk,
    funcWriteOpen,
    funcWriteChunk,
    funcVolumeOpen,
    funcVolumeRead,
    funcDirOpen,
    funcDirRead,
    funcClose,
    funcError
  };
  enum TFunctionError {
    funcErrorNone = 0,
    funcErrorUnableToOpenLocalFile,
    funcErrorUnableToStatLocalFile,
    funcErrorUnableToReadLocalFile,
    funcErrorUnableToWriteLocalFile,
    funcErrorUnableToOpenRemoteFile,
    funcErrorUnableToOpenRemoteDir,
    funcErrorUnableToOpenRemoteVol,
    // The server answered a request of the transfer with an error.
    funcErrorRemoteRequestFailed,
    // A request of the transfer stayed unanswered, or the server went offline.
    funcErrorRemoteNoResponse,
    // The remote file ended before the size its attributes gave.
    funcErrorRemoteFileShort
  };
  // Connection states of a server.
  enum : int32_t { connConnecting = 0, connReadingVolumes = 1, connReady = 2 };

  struct TDirEntry {
    std::string name;
    uint8_t attributes = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint32_t size = 0;
  };

  // What the client sends: made for one server handle, PGN 0xAA00, priority 7.
  struct TTxIsoPg : TIsoPg {
    explicit TTxIsoPg(uint16_t serverHandle)
        : TIsoPg(7, kPgnClientToFileServer, std::vector<uint8_t>(), IsoHandle::kNone, serverHandle, 0) {}
  };

  static constexpr int32_t kStatusTimeoutMs = 6000;
  static constexpr int32_t kMaintenanceMs = 2000;
  // A request in flight that stays unanswered this long ends its handle's transfer.
  static constexpr int64_t kRequestTimeoutMs = 6000;
  static constexpr uint32_t kMaxChunk = 65530;
  static constexpr uint16_t kDirReadCount = 32767;

  FileClient();
  FileClient(const FileClient&) = delete;
  FileClient& operator=(const FileClient&) = delete;
  virtual ~FileClient();

  // A volume's status was (re)reported; the base writes it to standard output.
  virtual void volumeStatusChanged(int volumeIndex, int serverIndex);
  // A handle finished a response step; the base writes its progress to standard output.
  virtual void fileHandleChanged(int handle);

  // Registers with the host and starts the receive, update and time-out threads (once).
  void start(FileClientHost* host);
  bool isStarted() const { return m_started; }

  // ---- Servers and volumes (a negative server index is the current server) ----
  int getServerCount();
  bool selectServer(int index);
  uint8_t getServerVersion(int server = -1);
  uint32_t getServerMaxOpenFiles(int server = -1);
  uint32_t getServerOpenFiles(int server = -1);
  uint16_t getServerHandle(int server = -1);
  uint8_t getServerAddress(int server = -1);
  TIsoName getServerTableEntry(int server = -1);
  bool isServerOnline(int server = -1);
  bool isServerReady(int server = -1);
  bool keepConnection(int server = -1);
  void releaseConnection(int server = -1);
  int getVolumeCount(int server = -1);
  std::vector<TVolumeStatus> getVolumes(int server = -1);
  bool getVolumeStatus(int volume, TVolumeStatus& out, int server = -1);
  bool isVolumeAvailable(int volume, int server = -1);
  bool isHandleVolumeAvailable(int handle);

  // ---- Operations that make a handle: the handle, or -1 for an unknown or offline server ----
  int openFile(const std::string& path, uint8_t flags, int server = -1);
  int openRead(const std::string& path, int server = -1) { return openFile(path, 0, server); }
  int openDirectory(const std::string& path, int server = -1) { return openFile(path, 3, server); }
  int openDirectoryCreate(const std::string& path, int server = -1) { return openFile(path, 7, server); }
  int openAppend(const std::string& path, int server = -1) { return openFile(path, 13, server); }
  // Copies a remote file into a local one; the local file is replaced only when the copy is
  // complete.
  int startRead(const std::string& localFile, const std::string& remotePath, int server = -1);
  int startWrite(const std::string& localFile, const std::string& remotePath, int server = -1);
  int startVolumeRead(int server = -1);
  int startFolderRead(const std::string& path, int server = -1);
  int requestCurrentDirectory(int server = -1);
  int changeDirectory(const std::string& path, int server = -1);
  int moveFile(const std::string& source, const std::string& destination, uint8_t mode, int server = -1);
  int newPathHandle(const std::string& path, int server = -1);
  int newPathHandle(int server = -1) { return newPathHandle(std::string(), server); }

  // ---- Operations on a handle: true when the request was queued ----
  bool seek(int handle, int32_t offset, uint8_t mode);
  bool read(int handle, uint16_t count);
  bool write(int handle, const uint8_t* data, uint32_t size);
  bool write(int handle, const std::string& text) {
    return write(handle, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  }
  bool close(int handle);
  bool deleteFile(int handle, uint8_t mode);
  bool deleteFile(const std::string& path, uint8_t mode, int server);
  bool requestAttributes(int handle);
  bool requestAttributes(const std::string& path, int server);
  bool setAttributes(int handle, uint8_t attributes);
  bool setAttributes(const std::string& path, uint8_t attributes, int server);
  bool requestDateTime(int handle);
  bool requestDateTime(const std::string& path, int server);
  bool setReadOnly(int handle) { return setAttributes(handle, 0xFD); }
  bool clearReadOnly(int handle) { return setAttributes(handle, 0xFC); }
  bool setHidden(int handle) { return setAttributes(handle, 0xF7); }
  bool clearHidden(int handle) { return setAttributes(handle, 0xF3); }
  bool setReadOnly(const std::string& path, int server) { return setAttributes(path, 0xFD, server); }
  bool clearReadOnly(const std::string& path, int server) { return setAttributes(path, 0xFC, server); }
  bool setHidden(const std::string& path, int server) { return setAttributes(path, 0xF7, server); }
  bool clearHidden(const std::string& path, int server) { return setAttributes(path, 0xF3, server); }

  // ---- Queries ----
  TFileState getFileState(int handle);
  int getServerIndex(int handle);
  std::string getPath(int handle);
  TFileFunction getFunction(int handle, uint32_t* progress = nullptr, TFunctionError* error = nullptr);
  uint8_t getResponseError(int handle, uint8_t* functionCode = nullptr);
  uint8_t getAttributes(int handle);
  uint32_t getSize(int handle);
  int64_t getPosition(int handle);
  std::string getDateText(int handle);
  std::string getTimeText(int handle);
  std::string getVolumeName(int handle);
  uint32_t getDirEntryCount(int handle);
  bool getDirEntry(int handle, uint32_t index, TDirEntry& out);
  std::vector<TDirEntry> getDirEntries(int handle);
  bool getCurrentDirectory(int handle, std::string& out);
  std::string getCurrentDirectory(int handle);
  bool takeReadData(int handle, std::vector<uint8_t>& out);
  // Forced, a busy handle is freed too; a transfer's local file is closed and its unfinished
  // copy removed. The remote file is not closed.
  bool freeHandle(int handle, bool force);

  // ---- Engine entry points ----
  // Host without threads (tests and fuzzing drive the entry points themselves).
  void setHost(FileClientHost* host) { m_host = host; }
  // Milliseconds of a monotonic clock; tests put a clock of their own.
  void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
  void handleItem(TFsPacket* item);
  void handleMessage(uint16_t source, const uint8_t* data, std::size_t length);
  void updateTick(int server);
  void statusTimeout(int server);

  // "\\USB\a\b" gives "USB"; a path without the volume prefix gives "".
  static std::string volumeNameOfPath(const std::string& path);
  // Read and write transfers move a file of this size in pieces of this size.
  static uint32_t chunkSize(uint32_t size);

private:
  struct TRequest {
    int32_t handle = -1;
    bool sent = false;
    int64_t sentAt = 0;
    std::vector<uint8_t> bytes;
  };
  struct TServer {
    int32_t index = 0;
    uint16_t handle = 0xFFFE;
    bool online = false;
    uint8_t busyStatus = 0;
    uint32_t openFiles = 0;
    uint32_t maxOpenFiles = 0;
    uint8_t capabilities = 0;
    uint8_t version = 0;
    int32_t state = connConnecting;
    int32_t volumeScanHandle = -1;
    int32_t propertiesRetry = 0;
    std::vector<TVolumeStatus> volumes;
    std::vector<TVolumeStatus> reported;
    bool keep = false;
    bool maintenanceActive = false;
    std::unique_ptr<threadfunc::timer_template<int>> updateTimer;
    std::unique_ptr<threadfunc::timer_template<int>> timeoutTimer;
    uint8_t tan = 0;
    std::deque<TRequest> requests;
  };
  struct TFunctionRecord {
    TFileFunction function = funcNone;
    TFunctionError error = funcErrorNone;
    uint32_t chunk = 0;
    uint32_t done = 0;
    uint32_t progress = 0;
    std::string localName;
    int localFile = -1;
    std::string tempPath;  // a read transfer writes here and renames into localName when complete
  };
  struct THandle {
    TFileState state = fstateFree;
    int32_t remoteHandle = -1;
    uint8_t openFlags = 0;
    uint8_t openAttributes = 0;
    int32_t server = -1;
    std::string path;
    TFunctionRecord fn;
    int32_t pending = 0;
    uint8_t lastFunctionCode = 0;
    uint8_t lastError = 0;
    std::vector<TDirEntry> entries;
    std::string currentDirectory;
    uint64_t totalSpace = 0;
    uint64_t freeSpace = 0;
    bool attributesValid = false;
    uint32_t size = 0;
    int64_t position = -1;
    uint8_t attributes = 0;
    bool dateTimeValid = false;
    uint16_t date = 0;
    uint16_t time = 0;
    std::vector<uint8_t> received;
  };
  // What a function step does once the mutex is released.
  struct TStepAction {
    enum Kind { none, attributes, read, write, close, volumeListDone } kind = none;
    uint16_t count = 0;
    std::vector<uint8_t> bytes;
  };

  static void* receiveThreadMain(void* self);
  static void* updateThreadMain(void* self);
  static void* timeoutThreadMain(void* self);

  int64_t now() const;
  // Under the mutex.
  TServer* serverAt(int index);
  int resolveServer(int index) const { return index < 0 ? m_currentServer : index; }
  THandle* handleAt(int handle);
  int findOrAddServer(uint16_t source);
  int findVolume(TServer& server, const std::string& name, bool add);
  void addUnnamedVolume(TServer& server);
  int allocateHandle();
  bool handleReady(const THandle& h) const;
  void queueLocked(int handle, TServer& server, std::vector<uint8_t> bytes);
  void setStateAfterResponse(THandle& h, uint8_t error, TFileState next);
  void applyResponse(THandle& h, const uint8_t* data, std::size_t length);
  // Closes a transfer's local file; a complete read copy replaces the local file, an incomplete
  // one is removed. False when the replacement failed.
  bool closeLocalFile(THandle& h, bool complete);
  // True when the owner must be told even though the server is not ready.
  bool stepLocked(int handle, THandle& h, TServer& server, TStepAction& action);
  void endTransferLocked(THandle& h, TFunctionError error);
  bool checkRequestTimeoutLocked(TServer& server, int& timedOutHandle);

  // Outside the mutex.
  bool sendPg(TIsoPg& pg);
  void sendNow(int server, std::vector<uint8_t> bytes);
  void updateTxQueueTAN(int server);
  void maintainConnection(int server, bool force);
  void functionStep(int handle);
  void notifyVolume(int volume, int server);
  void volumeListDone(int server, int scanHandle);
  void sendVolumeStatusRequest(int server, const std::string& name);
  int makeHandle(const std::string& path, uint8_t flags, int server, const std::vector<uint8_t>& request,
                 TFileFunction function, const std::string& localName, bool maintain);
  bool queueOnHandle(int handle, std::vector<uint8_t> bytes, bool maintain);
  void afterTimeout(int server, int handle);

  bool m_started = false;
  FileClientHost* m_host = nullptr;
  TFsPacketQueue m_rxQueue;
  threadfunc::TThreadHandle m_rxThread = 0;
  threadfunc::TThreadHandle m_updateThread = 0;
  threadfunc::TThreadHandle m_timeoutThread = 0;
  threadfunc::queue_template<int> m_updateQueue;
  threadfunc::queue_template<int> m_timeoutQueue;
  threadfunc::mutex m_mutex;
  std::vector<std::unique_ptr<TServer>> m_servers;
  int m_currentServer = 0;
  std::vector<THandle> m_handles;
  std::function<int64_t()> m_clock;
};

const char* fileStateToString(int state);
const char* functionToString(int function);
const char* funcErrorToString(int error);
const char* volumeStateName(int mode);

}  // namespace Isobus
