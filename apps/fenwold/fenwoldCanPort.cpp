// Fenwold's CAN port on the CAN socket interface (kernel SocketCAN or the simulated bus).
#include "apps/fenwold/fenwoldCanPort.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace fenwold {

namespace {

// Reads wake this often to notice that the port has been closed.
constexpr uint32_t kReadWakeMs = 100;

bool parseIndex(const char* text, long limit, long& value) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && value < limit;
}

}  // namespace

bool parseInterface(const std::string& text, int& port) {
  long value = 0;
  if (text == "NULL") {
    port = kNullPort;
    return true;
  }
  if (text.compare(0, 4, "vcan") == 0) {
    if (!parseIndex(text.c_str() + 4, kNullPort - kVcanOffset, value)) return false;
    port = kVcanOffset + static_cast<int>(value);
    return true;
  }
  if (text.compare(0, 3, "can") == 0) {
    if (!parseIndex(text.c_str() + 3, kVcanOffset, value)) return false;
    port = static_cast<int>(value);
    return true;
  }
  // A plain number is the port number itself; the port layer refuses one it does not have.
  const char* digits = text.c_str();
  if (*digits == '-') ++digits;
  if (!parseIndex(digits, 1L << 30, value)) return false;
  port = static_cast<int>(text[0] == '-' ? -value : value);
  return true;
}

std::string interfaceName(int port) {
  if (port >= 0 && port < kVcanOffset) return "can" + std::to_string(port);
  if (port >= kVcanOffset && port < kNullPort) return "vcan" + std::to_string(port - kVcanOffset);
  return std::string();
}

TCanPortLink::TCanPortLink(int port, std::unique_ptr<libbase::TCanSocket> socket)
    : port_(port), socket_(std::move(socket)) {}

TCanPortLink::~TCanPortLink() { close(); }

std::unique_ptr<TCanPortLink> TCanPortLink::open(int port, std::string& error) {
  if (port == kNullPort) return std::unique_ptr<TCanPortLink>(new TCanPortLink(port, nullptr));
  const std::string name = interfaceName(port);
  if (name.empty()) {
    error = "no CAN port " + std::to_string(port);
    return nullptr;
  }
  std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open(name, &error);
  if (!socket) return nullptr;
  socket->setReceiveTimeout(kReadWakeMs);
  return std::unique_ptr<TCanPortLink>(new TCanPortLink(port, std::move(socket)));
}

bool TCanPortLink::write(const CANFlasher::TCanFrame& frame) {
  if (!socket_ || closed_) return false;
  can_frame out{};
  out.can_id = frame.extended ? (frame.identifier & CAN_EFF_MASK) | CAN_EFF_FLAG : frame.identifier & CAN_SFF_MASK;
  out.can_dlc = static_cast<uint8_t>(frame.length);
  std::memcpy(out.data, frame.data, sizeof out.data);
  // A full transmit queue drains within a few frame times: try again in steps of 2 ms.
  for (;;) {
    const libbase::TCanResult result = socket_->write(out);
    if (result == libbase::TCanResult::Ok) return true;
    if ((result != libbase::TCanResult::NoBuffers && result != libbase::TCanResult::Again) || closed_) return false;
    threadfunc::sleep(2);
  }
}

bool TCanPortLink::read(CANFlasher::TCanFrame& frame) {
  while (!closed_) {
    if (!socket_) {
      threadfunc::sleep(static_cast<int32_t>(kReadWakeMs));
      continue;
    }
    can_frame in{};
    const libbase::TCanResult result = socket_->read(in);
    if (result == libbase::TCanResult::Timeout) continue;
    if (result != libbase::TCanResult::Ok) {
      if (result == libbase::TCanResult::Down) return false;
      continue;
    }
    // Remote and error frames carry nothing for the flasher.
    if ((in.can_id & (CAN_RTR_FLAG | CAN_ERR_FLAG)) != 0) continue;
    const bool extended = (in.can_id & CAN_EFF_FLAG) != 0;
    frame = CANFlasher::TCanFrame(in.can_id & (extended ? CAN_EFF_MASK : CAN_SFF_MASK), in.can_dlc > 8 ? 8 : in.can_dlc,
                                  in.data, extended);
    return true;
  }
  return false;
}

void TCanPortLink::close() { closed_ = true; }

}  // namespace fenwold
