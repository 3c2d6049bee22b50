// Fenwold's CAN port: the interface chosen on the command line and the link the server uses on it.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Hardware/src/server/flasherCanLink.h"
#include "platform/linux/base/src/can/canSocket.h"

namespace fenwold {

// Port numbers of the CAN port layer: 0..11 are "can0".."can11", 12..15 the virtual "vcan0".."vcan3",
// and 16 the null port (no interface: writes are dropped, nothing is ever received).
constexpr int kVcanOffset = 12;
constexpr int kNullPort = 16;
constexpr int kPortCount = 17;

// The -i argument: a port number, "NULL", or an interface name "canN" (N below 12) or "vcanN" (N
// below 4), as the controller passes the interface of a virtual bus. False for anything else.
bool parseInterface(const std::string& text, int& port);
// The interface of a port ("can3", "vcan0"); empty for the null port and invalid ports.
std::string interfaceName(int port);

class TCanPortLink : public CANFlasher::TFlasherCanLink {
public:
  // Opens the port's interface; null with the reason in error when it cannot be opened.
  static std::unique_ptr<TCanPortLink> open(int port, std::string& error);
  ~TCanPortLink() override;

  bool write(const CANFlasher::TCanFrame& frame) override;
  bool read(CANFlasher::TCanFrame& frame) override;
  void close() override;

private:
  TCanPortLink(int port, std::unique_ptr<libbase::TCanSocket> socket);

  const int port_;
  std::unique_ptr<libbase::TCanSocket> socket_;
  std::atomic<bool> closed_{false};
};

}  // namespace fenwold
