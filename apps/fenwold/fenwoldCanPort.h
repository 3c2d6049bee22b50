// Fenwold's CAN port: the interface chosen on the command line, its set-up in the CAN port layer
// with the SocketCAN driver, and the link the flasher server uses on it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "Hardware/src/server/flasherCanLink.h"

namespace fenwold {

// Records of the port table: every port the layer accepts, the null port 16 included.
constexpr uint16_t kPortCount = 17;

// The -i argument: a port number, "NULL" (the null port), or an interface name "canN" or "vcanN"
// as the controller passes it for a virtual bus; -1 for anything else.
int32_t parseInterface(const std::string& text);

// Sets up the port table, registers the SocketCAN driver on the port (driver argument: the port
// number, receive queue of 1000 frames) and opens it. False with the reason in error.
bool initCanPort(int32_t port, std::string& error);

// The flasher server's link through the port layer. Closing it closes the port, which wakes a
// read waiting in the driver. The null port delivers nothing, so its reads wait here, for the
// close, and not in the driver, which never returns from them.
class TCanPortLink : public CANFlasher::TFlasherCanLink {
public:
  explicit TCanPortLink(int32_t port) : port_(port) {}
  ~TCanPortLink() override { close(); }

  bool write(const CANFlasher::TCanFrame& frame) override;
  bool read(CANFlasher::TCanFrame& frame) override;
  void close() override;

private:
  const int32_t port_;
  std::mutex lock_;
  std::condition_variable closedSignal_;
  bool closed_ = false;
};

}  // namespace fenwold
