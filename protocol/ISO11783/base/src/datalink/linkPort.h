// Where the data link reads and writes its frames: the SocketCAN port driver's own routines on
// one port of the CAN port layer (glenrick), or any other frame source a test wires in.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "protocol/ISO11783/base/src/can/canPort.h"

class TLinkPort {
public:
  TLinkPort() = default;
  TLinkPort(const TLinkPort&) = delete;
  TLinkPort& operator=(const TLinkPort&) = delete;
  virtual ~TLinkPort() = default;

  // Waits for one received frame; false once the port is shut down or closed.
  virtual bool read(CanFrame& frame) = 0;
  // Sends one frame; true when it went out.
  virtual bool write(const CanFrame& frame) = 0;
  // Ends a waiting read and every later one: the data link is stopping.
  virtual void shutdown() = 0;
};

// socketCanRead / socketCanWrite on a port of the SocketCAN driver. Shutting down closes the
// port (which wakes the reader); on the null port, which never delivers, the read just waits
// for the shutdown.
class TSocketCanLinkPort : public TLinkPort {
public:
  explicit TSocketCanLinkPort(uint32_t port) : m_port(port) {}
  bool read(CanFrame& frame) override;
  bool write(const CanFrame& frame) override;
  void shutdown() override;
  uint32_t port() const { return m_port; }

private:
  uint32_t m_port;
  std::mutex m_lock;
  std::condition_variable m_stopped;
  bool m_shutdown = false;
};
