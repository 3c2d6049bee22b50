// The flasher client: starts and stops the flasher server program, asks it to flash one module
// with one HEX file, polls its state and reports state changes to its owner.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Hardware/src/protocol/flasherProtocol.h"
#include "platform/linux/base/src/sockets/proprietarySocketClient.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

namespace CANFlasher {

// The server is reached on loopback only, and only when the process at the other end is the
// server this client started (or, when it started none, one that runs as this user or root).
// Connections are made on demand before each send; an upload's end (busy to not busy) drops the
// connection unless setKeepConnection(true).
class CANFlasherClient : public ProprietarySocketClient {
public:
  // Commands of the update thread.
  enum TUpdCmd : int { UpdEnd = 0, UpdSendRequest = 1, UpdPoll = 2, UpdDisconnect = 3 };

  // Results of startFlash.
  enum TFlashResult : int {
    FlashStarted = 0,
    FlashFileNotFound = 1,      // the path does not resolve to a regular file
    FlashInvalidAddress = 2,    // address 254 or above
    FlashNoServer = 3,          // no connection
    FlashFileTooLarge = 4,      // larger than any firmware file (kMaxFirmwareFileBytes)
  };

  static constexpr uint32_t kThreadPriority = 30;
  static constexpr int kConnectAttempts = 6;
  static constexpr int kConnectPauseMs = 50;
  static constexpr uint32_t kRequestDelayMs = 50;
  static constexpr uint32_t kPollPeriodMs = 1000;
  static constexpr uint32_t kCommandQueueSize = 100;
  // How long a connection may wait to be taken by the server before the peer check gives up.
  static constexpr int kPeerCheckMs = 1000;
  // stopServer: the server ends by itself once its last client has gone; it gets this long, then
  // SIGTERM and as long again, then SIGKILL.
  static constexpr int kServerExitWaitMs = 3000;
  static constexpr int kServerTermWaitMs = 2000;

  // A null host means "127.0.0.1"; a host that is not this machine's loopback is never connected.
  explicit CANFlasherClient(int port, const char* host = nullptr);
  ~CANFlasherClient() override;

  // Stops the timers and the update thread and closes the connection for good, so that no hook
  // runs any more. A derived class that overrides the hooks calls it in its own destructor.
  void stopClient();

  // Up to six connection attempts, 50 ms apart (a pause follows the last failed one too).
  virtual bool connect();
  bool connectOnce();

  int startFlash(uint32_t mode, uint32_t address, uint32_t serial, const std::string& path);
  // Back to idle (command 1002); without a server the default idle record is applied instead.
  void abort();
  void setFlag(bool value);

  // Starts the server program ("-n", "-i" interface, "-p" port) unless one was started already.
  bool startServer(const std::string& interfaceText);
  bool startServer(int interfaceNumber);
  // Disconnects and waits a bounded time for the started server to end (SIGTERM, then SIGKILL);
  // true when a single connection attempt then fails.
  bool stopServer();
  bool isServerRunning() const { return serverPid_ != 0; }
  pid_t serverPid() const { return serverPid_; }
  std::string getServerPath() const { return serverPath_; }
  std::string serverApplicationPath() const { return serverPath_; }
  void setKeepConnection(bool keep);

  // The last state record received.
  TUploadState getState() const;
  // The upload of the last startFlash as far as the server has reported on it: the record of the
  // request (state Preparing) until the server's reports belong to it, and a final state only from
  // the report that ended this very request, never from one left over from an earlier upload.
  TUploadState getRequestState() const;
  bool requestEnded() const;

  void handleRxPacket(TPacket*& packet) override;

protected:
  // On the receive thread, after the record has been stored.
  virtual void onUploadState(const TUploadState& record);
  virtual void onBusyChanged(bool busy);

private:
  struct TRequest {
    uint32_t mode = ModeIsoStyle;
    uint32_t address = kNoAddress;
    uint32_t serial = 0;
    std::string path;
  };

  static void* updateThreadMain(void* self);
  void runUpdates();
  void sendCommand(uint16_t command, const std::string& payload = std::string());
  void sendRequest();
  void poll();
  void disconnect(bool reopen);
  void applyState(const TUploadState& record);
  bool matchesRequest(const TUploadState& record) const;

  mutable std::mutex stateLock_;
  TUploadState state_;
  TRequest request_;
  bool requestArmed_ = false;
  bool requestStarted_ = false;  // startFlash stored a request
  bool requestSent_ = false;     // its 1002 and 1004 are on their way
  bool requestActive_ = false;   // a report after sending showed the server not in a final state
  bool requestEnded_ = false;
  TUploadState requestFinal_;
  bool busy_ = false;
  bool keepConnection_ = false;

  const bool hostAllowed_;
  std::atomic<bool> peerVerified_{false};
  std::atomic<bool> sessionOpen_{false};
  std::atomic<bool> shortReportLogged_{false};
  std::mutex connectLock_;
  const std::string serverPath_;
  pid_t serverPid_ = 0;

  threadfunc::queue_template<TUpdCmd> commands_;
  threadfunc::timer_template<TUpdCmd> requestTimer_;
  threadfunc::timer_template<TUpdCmd> pollTimer_;
  threadfunc::TThreadHandle updateThread_{};
  std::mutex stopLock_;
};

}  // namespace CANFlasher
