// The flasher client: on-demand connections with the peer check, the update thread that sends the
// flash request and the polls, the state records it receives, and the server program's life.
#include "Hardware/src/client/canFlasherClient.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <list>

#include "Hardware/src/client/flasherPeerCheck.h"
#include "Hardware/src/protocol/firmwareFolder.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"

namespace CANFlasher {

namespace {

bool isRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Waits up to ms for the child to end and reaps it; true when it has ended.
bool waitForExit(pid_t pid, int ms) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid || (result < 0 && errno == ECHILD)) return true;
    if (waited >= ms) return false;
    threadfunc::sleep(10);
  }
}

}  // namespace

CANFlasherClient::CANFlasherClient(int port, const char* host)
    : ProprietarySocketClient(port, host),
      hostAllowed_(isLoopbackHost(getHost())),
      serverPath_(combinePath(clBinDir(), "fenwold")),
      commands_(kCommandQueueSize),
      requestTimer_(&commands_, UpdSendRequest, kRequestDelayMs),
      pollTimer_(&commands_, UpdPoll, kPollPeriodMs) {
  if (!hostAllowed_) {
    std::printf("CANFlasherClient: host '%s' is not this machine; the flasher server is reached on loopback only\n",
                getHost().c_str());
    std::fflush(stdout);
  }
  updateThread_ = threadfunc::ThreadCreate(kThreadPriority, &CANFlasherClient::updateThreadMain, this, 0, __FILE__,
                                           __LINE__, getName() + "_updateThread");
}

CANFlasherClient::~CANFlasherClient() { stopClient(); }

void CANFlasherClient::stopClient() {
  std::lock_guard<std::mutex> once(stopLock_);
  requestTimer_.stop();
  pollTimer_.stop();
  commands_.clear();
  if (updateThread_ != 0) {
    commands_.push(UpdEnd);
    threadfunc::threadJoin(updateThread_);
    updateThread_ = 0;
  }
  // Also when the thread never started, or a timer queued a command after the clear above.
  disconnect(false);
}

void* CANFlasherClient::updateThreadMain(void* self) {
  static_cast<CANFlasherClient*>(self)->runUpdates();
  return nullptr;
}

void CANFlasherClient::runUpdates() {
  for (;;) {
    switch (commands_.pop()) {
      case UpdEnd:
        disconnect(false);
        return;
      case UpdSendRequest:
        sendRequest();
        break;
      case UpdPoll:
        poll();
        break;
      case UpdDisconnect:
        disconnect(true);
        break;
    }
  }
}

bool CANFlasherClient::connectOnce() {
  std::lock_guard<std::mutex> guard(connectLock_);
  if (!hostAllowed_) return false;
  if (isConnected() && peerVerified_) return true;
  // A connection that ended by itself is closed before a new one is made.
  if (sessionOpen_) {
    closeSocket(true);
    sessionOpen_ = false;
    peerVerified_ = false;
  }
  if (!connectSocket()) return false;
  sessionOpen_ = true;
  TPeerCheck check = TPeerCheck::NotFound;
  for (int waited = 0; waited <= kPeerCheckMs; waited += 5) {
    check = checkLoopbackPeer(getPort(), serverPid_);
    if (check != TPeerCheck::NotFound) break;
    threadfunc::sleep(5);
  }
  if (check != TPeerCheck::Verified) {
    std::printf("CANFlasherClient::connect() port %d refused: %s\n", getPort(), peerCheckText(check));
    std::fflush(stdout);
    closeSocket(true);
    sessionOpen_ = false;
    return false;
  }
  peerVerified_ = true;
  return true;
}

bool CANFlasherClient::connect() {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (connectOnce()) return true;
    threadfunc::sleep(kConnectPauseMs);
  }
  return false;
}

void CANFlasherClient::disconnect(bool reopen) {
  std::lock_guard<std::mutex> guard(connectLock_);
  peerVerified_ = false;
  sessionOpen_ = false;
  closeSocket(reopen);
}

void CANFlasherClient::sendCommand(uint16_t command, const std::string& payload) {
  auto* packet = new TPacket(command);
  packet->payload().append(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  sendPacket(packet);
}

int CANFlasherClient::startFlash(uint32_t mode, uint32_t address, uint32_t serial, const std::string& path) {
  std::string resolved;
  // Any regular file will do: opening the named file is the flasher's job (the controller picks
  // its files from its own firmware folder).
  const TFirmwarePath check = checkFirmwareFile(path, &resolved);
  if (check == TFirmwarePath::Missing) return FlashFileNotFound;
  if (address >= kNoAddress) return FlashInvalidAddress;
  // A folder or a device would be sent nothing and leave the caller waiting for ever.
  if (check == TFirmwarePath::TooLarge) return FlashFileTooLarge;
  if (check != TFirmwarePath::Ok) return FlashFileNotFound;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    request_.mode = mode;
    request_.address = address;
    request_.serial = serial;
    request_.path = resolved;
    requestArmed_ = false;
    requestStarted_ = true;
    requestSent_ = false;
    requestActive_ = false;
    requestEnded_ = false;
  }
  if (!connect()) return FlashNoServer;
  sendCommand(CmdGetState);
  pollTimer_.startOneShot();
  requestTimer_.startOneShot();
  return FlashStarted;
}

void CANFlasherClient::sendRequest() {
  if (!connect()) return;
  TUploadRequest upload;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    if (!requestArmed_) {
      requestArmed_ = true;
      requestTimer_.startOneShot();
      return;
    }
    if (!isRegularFile(request_.path)) return;
    upload.mode = request_.mode;
    upload.address = request_.address;
    upload.serial = request_.serial;
    upload.path = request_.path;
    // From here on the server's reports may be about this request.
    requestSent_ = true;
    requestActive_ = false;
  }
  sendCommand(CmdResetUpload);
  sendCommand(CmdUploadHexFile, upload.toPayload());
}

void CANFlasherClient::poll() {
  if (connect()) sendCommand(CmdGetState);
  pollTimer_.startOneShot();
}

void CANFlasherClient::abort() {
  if (connect()) {
    sendCommand(CmdResetUpload);
    return;
  }
  applyState(TUploadState());
}

void CANFlasherClient::setFlag(bool value) {
  if (connect()) sendCommand(CmdSetLock, std::string(1, value ? '\1' : '\0'));
}

void CANFlasherClient::setKeepConnection(bool keep) {
  std::lock_guard<std::mutex> guard(stateLock_);
  keepConnection_ = keep;
}

bool CANFlasherClient::startServer(const std::string& interfaceText) {
  if (serverPid_ != 0) return true;
  // From now on only the started process is the server: a connection to any other ends here.
  disconnect(true);
  serverPid_ = threadfunc::startApplication(serverPath_, {"-n", "-i" + interfaceText, "-p" + std::to_string(getPort())});
  return serverPid_ != 0;
}

bool CANFlasherClient::startServer(int interfaceNumber) { return startServer(std::to_string(interfaceNumber)); }

bool CANFlasherClient::stopServer() {
  disconnect(true);
  if (serverPid_ != 0) {
    const pid_t pid = serverPid_;
    if (!waitForExit(pid, kServerExitWaitMs)) {
      std::printf("CANFlasherClient::stopServer() server %d still runs: SIGTERM\n", static_cast<int>(pid));
      std::fflush(stdout);
      ::kill(pid, SIGTERM);
      if (!waitForExit(pid, kServerTermWaitMs)) {
        std::printf("CANFlasherClient::stopServer() server %d still runs: SIGKILL\n", static_cast<int>(pid));
        std::fflush(stdout);
        ::kill(pid, SIGKILL);
        waitForExit(pid, kServerTermWaitMs);
      }
    }
    serverPid_ = 0;
  }
  return !connectOnce();
}

TUploadState CANFlasherClient::getState() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return state_;
}

bool CANFlasherClient::matchesRequest(const TUploadState& record) const {
  return record.mode == (request_.mode & 0xFFu) && record.address == (request_.address & 0xFFu) &&
         record.serial == request_.serial;
}

TUploadState CANFlasherClient::getRequestState() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  if (!requestStarted_) return state_;
  if (requestEnded_) return requestFinal_;
  if (requestActive_ && matchesRequest(state_) && isBusyState(state_.state)) return state_;
  return TUploadState(request_.mode, StatePreparing, 0, request_.address, request_.serial);
}

bool CANFlasherClient::requestEnded() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return requestEnded_;
}

void CANFlasherClient::handleRxPacket(TPacket*& packet) {
  if (packet == nullptr) return;
  // Nothing counts from a peer that has not been verified yet.
  if (!peerVerified_) return;
  if (packet->command() != CmdUploadState) {
    std::printf("CANFlasherClient::handleRxPacket( %p ) Unexpected command: %u\n", static_cast<void*>(packet),
                static_cast<unsigned>(packet->command()));
    std::fflush(stdout);
    return;
  }
  if (packet->size() < kStateRecordSize) {
    if (!shortReportLogged_.exchange(true)) {
      std::printf("CANFlasherClient::handleRxPacket() state report of %u bytes ignored (8 expected)\n",
                  static_cast<unsigned>(packet->size()));
      std::fflush(stdout);
    }
    return;
  }
  applyState(TUploadState::fromBytes(packet->data()));
}

void CANFlasherClient::applyState(const TUploadState& record) {
  bool changed = false;
  bool busyChanged = false;
  bool nowBusy = false;
  bool dropConnection = false;
  bool endedNow = false;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    changed = record != state_;
    if (changed) state_ = record;
    if (requestSent_ && !requestEnded_) {
      // A final report counts only after the server has been seen out of a final state since
      // the request went out: the report of an earlier upload, even of the same module, that was
      // still on its way does not end this one.
      if (!isFinalState(record.state)) {
        requestActive_ = true;
      } else if (requestActive_ && matchesRequest(record)) {
        requestEnded_ = true;
        requestFinal_ = record;
        endedNow = true;
      }
    }
    nowBusy = isBusyState(record.state);
    busyChanged = nowBusy != busy_;
    busy_ = nowBusy;
    dropConnection = busyChanged && !nowBusy && !keepConnection_;
  }
  if (busyChanged) onBusyChanged(nowBusy);
  if (dropConnection) commands_.tryPush(UpdDisconnect);
  if (changed || endedNow) onUploadState(record);
}

void CANFlasherClient::onUploadState(const TUploadState&) {}
void CANFlasherClient::onBusyChanged(bool) {}

}  // namespace CANFlasher
