// The production test's CAN ports on the CAN socket interface (the kernel's SocketCAN, or the
// simulated bus when SIMCAN_DIR is set): port -> "can%i" as the platform table gives them.
#include "platutil/orlanne/kestrun/src/canTestPorts.h"

#include "hw_drv/src/deviceShell.h"
#include "platform/linux/base/src/can/canSocket.h"

#include <poll.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr uint8_t kMaxPorts = 16;
// Every error class but lost arbitration, which the echo and the test frame cause themselves.
constexpr can_err_mask_t kErrorMask = 0x1FFFFFFD;
// A full transmit queue is tried again every 2 ms, for half a second at most: a bus without
// any other node must not hold the console link for ever.
constexpr int kWriteRetries = 250;

struct TPort {
  std::mutex lock;  // the main thread (test frame, reopening) and the echo thread share the socket
  bool registered = false;
  std::string interface;
  std::unique_ptr<libbase::TCanSocket> socket;
};

TPort g_ports[kMaxPorts];

void openPort(TPort& port) {
  port.socket.reset();
  if (!libbase::TCanSocket::simulatorSelected()) hwdrv::shellRun("ifconfig " + port.interface + " up");
  std::string error;
  port.socket = libbase::TCanSocket::open(port.interface, &error);
  if (!port.socket) {
    std::printf("kestrun: %s\n", error.c_str());
    return;
  }
  port.socket->setErrorMask(kErrorMask);
}

TPort* registeredPort(uint8_t number) {
  return number < kMaxPorts && g_ports[number].registered ? &g_ports[number] : nullptr;
}

}  // namespace

bool canTestInit(const TPlatformSetUp& setUp) {
  bool all = true;
  for (uint16_t i = 0; i < setUp.canPortCount && i < 6; ++i) {
    TPort* port = setUp.canPorts[i] < kMaxPorts ? &g_ports[setUp.canPorts[i]] : nullptr;
    if (port == nullptr) continue;
    std::lock_guard<std::mutex> guard(port->lock);
    port->registered = true;
    port->interface = "can" + std::to_string(setUp.canInterfaces[i]);
    openPort(*port);
    all = all && port->socket != nullptr;
  }
  return all;
}

bool canTestRegistered(uint8_t port) { return registeredPort(port) != nullptr; }

bool canTestWrite(uint8_t number, const TCanTestFrame& frame) {
  TPort* port = registeredPort(number);
  if (port == nullptr) return false;
  can_frame out{};
  out.can_id = frame.extended ? ((frame.id & CAN_EFF_MASK) | CAN_EFF_FLAG) : (frame.id & CAN_SFF_MASK);
  out.can_dlc = frame.length <= 8 ? frame.length : 8;
  for (int i = 0; i < 8; ++i) out.data[i] = frame.data[i];
  for (int attempt = 0; attempt < kWriteRetries; ++attempt) {
    {
      std::lock_guard<std::mutex> guard(port->lock);
      if (!port->socket) return false;
      const libbase::TCanResult result = port->socket->write(out);
      if (result == libbase::TCanResult::Ok) return true;
      if (result != libbase::TCanResult::NoBuffers && result != libbase::TCanResult::Again) return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool canTestReadNoWait(uint8_t number, TCanTestFrame* frame) {
  TPort* port = registeredPort(number);
  if (port == nullptr || frame == nullptr) return false;
  std::lock_guard<std::mutex> guard(port->lock);
  if (!port->socket) return false;
  // Looks before it reads, so the echo thread never waits on a quiet bus; remote and error
  // frames are passed over.
  for (;;) {
    pollfd slot{port->socket->fd(), POLLIN, 0};
    if (::poll(&slot, 1, 0) <= 0 || (slot.revents & POLLIN) == 0) return false;
    can_frame in{};
    if (port->socket->read(in) != libbase::TCanResult::Ok) return false;
    if (in.can_id & (CAN_RTR_FLAG | CAN_ERR_FLAG)) continue;
    frame->extended = (in.can_id & CAN_EFF_FLAG) ? 1 : 0;
    frame->id = in.can_id & (frame->extended ? CAN_EFF_MASK : CAN_SFF_MASK);
    frame->length = in.can_dlc <= 8 ? in.can_dlc : 8;
    for (int i = 0; i < 8; ++i) frame->data[i] = in.data[i];
    return true;
  }
}

bool canTestBitTiming(uint8_t number, uint8_t) {
  TPort* port = registeredPort(number);
  if (port == nullptr) return false;
  // The SocketCAN interface keeps the bit rate its system set-up gave it; the request opens
  // the port anew.
  std::lock_guard<std::mutex> guard(port->lock);
  openPort(*port);
  return true;
}

void canTestShutdown() {
  for (TPort& port : g_ports) {
    std::lock_guard<std::mutex> guard(port.lock);
    port.socket.reset();
    port.registered = false;
    port.interface.clear();
  }
}
