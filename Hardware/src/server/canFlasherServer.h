// The flasher server: the socket server of the flasher protocol around the protocol engine, with
// the CAN receive thread, the reply timer and the time-out thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Hardware/src/server/flasherCanLink.h"
#include "Hardware/src/server/flasherEngine.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

namespace CANFlasher {

// One upload at a time for up to slotCount clients; every state change goes to all of them as
// command 1000. The CAN port is the link given at construction, which must outlive the server.
//
// A derived class implements onNoClients and onStopWhenIdle and calls shutdown in its own
// destructor, so that no socket thread calls into it while it is being destroyed.
class CANFlasherServer : public ProprietarySocketServer, private TFlasherEngineIo {
public:
  static constexpr uint32_t kThreadPriority = 30;
  static constexpr uint32_t kTimeoutQueueSize = 100;

  CANFlasherServer(int canPort, int tcpPort, int slotCount, TFlasherCanLink& link);
  ~CANFlasherServer() override;

  // The socket server, then the CAN receive thread and the time-out thread.
  bool startServer(bool globalAccess) override;
  void handleRxPacket(int index, TPacket*& packet) override;
  void clientDisconnected(int index) override;

  // Reads the accepted request's HEX file and sends the entry frame. The base runs it on the
  // calling thread; a derived class may defer it (Fenwold runs it on its main thread).
  virtual void startUpload();
  // The last client has disconnected (on that client's reader thread, with its slot locked).
  virtual void onNoClients() = 0;
  // A client asked the server to stop once it is idle (command 1005).
  virtual void onStopWhenIdle(int index) = 0;

  // Stops accepting and ends every connection, then closes the CAN link (which wakes the receive
  // thread) and ends the time-out thread, joining both. Idempotent.
  void shutdown();

  TUploadState uploadState() const;
  int canPort() const { return canPort_; }

private:
  // TFlasherEngineIo, called with mutex_ held.
  void sendCanFrame(const TCanFrame& frame) override;
  void reportUploadState(const TUploadState& state) override;
  void armReplyTimer(uint32_t ms, uint32_t token) override;
  void stopReplyTimer() override;
  TFirmwarePath checkHexPath(const std::string& path, std::string& resolved) override;

  static void* canReceiveThread(void* self);
  static void* timeoutThreadMain(void* self);
  void receiveFrames();
  void handleTimeouts();

  const int canPort_;
  TFlasherCanLink& link_;
  mutable std::mutex mutex_;
  TFlasherEngine engine_;
  threadfunc::queue_template<int> timeoutQueue_;
  // Declared after the queue it feeds, so that it is gone before the queue.
  threadfunc::timer_template<int> replyTimer_;
  threadfunc::TThreadHandle canThread_{};
  threadfunc::TThreadHandle timeoutThread_{};
  std::atomic<bool> stopping_{false};
  std::mutex shutdownLock_;
};

}  // namespace CANFlasher
