// The production test's CAN ports on the CAN port layer with the SocketCAN driver (the
// simulated bus when SIMCAN_DIR is set): port -> "can%i" as the platform table gives them, and
// one reader thread per port that keeps what arrives for the echo to take without waiting.
#include "platutil/orlanne/kestrun/src/canTestPorts.h"

#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr uint8_t kMaxPorts = 6;
constexpr uint16_t kQueueSize = 500;
// A full transmit queue is tried again every 2 ms, for half a second at most: a bus without
// any other node must not hold the console link for ever.
constexpr int kWriteRetries = 250;

struct TPort {
  bool registered = false;
  uint32_t interface = 0;
  std::mutex lock;  // the received frames, shared by the port's reader and the echo
  std::deque<CanFrame> received;
  threadfunc::TThreadHandle reader = 0;
};

TPort g_ports[kMaxPorts];
std::atomic<bool> g_stop{false};
std::mutex g_stopLock;
std::condition_variable g_stopWake;

TPort* registeredPort(uint8_t number) {
  return number < kMaxPorts && g_ports[number].registered ? &g_ports[number] : nullptr;
}

// The SocketCAN driver keeps no receive queue in the port layer and its read waits for the next
// frame, so the echo could neither count waiting frames nor read without blocking: this thread
// waits for them instead and queues them (the oldest goes when the queue is full).
void* portReader(void* argument) {
  TPort& port = *static_cast<TPort*>(argument);
  while (!g_stop.load()) {
    CanFrame frame{};
    if (!socketCanRead(&frame, port.interface)) {
      // Not open (the interface went away; a bit-rate request opens it again) or shutting
      // down: look again later, without keeping the processor busy meanwhile.
      std::unique_lock<std::mutex> guard(g_stopLock);
      g_stopWake.wait_for(guard, std::chrono::milliseconds(500), [] { return g_stop.load(); });
      continue;
    }
    std::lock_guard<std::mutex> guard(port.lock);
    if (port.received.size() >= kQueueSize) port.received.pop_front();
    port.received.push_back(frame);
  }
  return nullptr;
}

}  // namespace

bool canTestInit(const TPlatformSetUp& setUp) {
  g_stop = false;
  const uint16_t count = setUp.canPortCount <= kMaxPorts ? setUp.canPortCount : kMaxPorts;
  if (!canPortInit(count)) return false;
  bool all = true;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t number = setUp.canPorts[i];
    if (number >= kMaxPorts) continue;
    TPort& port = g_ports[number];
    port.interface = setUp.canInterfaces[i];
    // Without the driver's own retry: canTestWrite bounds it.
    if (!canPortRegisterDriver(number, socketCanDriver, port.interface, kQueueSize, 0)) {
      // The port layer keeps no driver for it: the port stays unregistered, and every command
      // for it is answered as such at once.
      std::printf("kestrun: CAN port %u: %s\n", unsigned(number), socketCanOpenError(port.interface).c_str());
      all = false;
      continue;
    }
    port.registered = true;
    port.reader = threadfunc::ThreadCreate(30, &portReader, &port, 0, __FILE__, __LINE__,
                                           "canTest_" + socketCanInterfaceName(port.interface));
  }
  return all;
}

bool canTestRegistered(uint8_t port) { return registeredPort(port) != nullptr; }

bool canTestWrite(uint8_t number, const TCanTestFrame& frame) {
  if (registeredPort(number) == nullptr) return false;
  CanFrame out = frame;
  if (out.length > 8) out.length = 8;
  for (int attempt = 0; attempt < kWriteRetries; ++attempt) {
    if (canPortWrite(number, &out)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool canTestReadNoWait(uint8_t number, TCanTestFrame* frame) {
  TPort* port = registeredPort(number);
  if (port == nullptr || frame == nullptr) return false;
  std::lock_guard<std::mutex> guard(port->lock);
  if (port->received.empty()) return false;
  *frame = port->received.front();
  port->received.pop_front();
  return true;
}

bool canTestBitTiming(uint8_t number, uint8_t code) {
  return registeredPort(number) != nullptr && canPortBitTiming(number, code);
}

void canTestShutdown() {
  {
    std::lock_guard<std::mutex> guard(g_stopLock);
    g_stop = true;
  }
  g_stopWake.notify_all();
  for (TPort& port : g_ports) {
    if (!port.registered) continue;
    socketCanClose(port.interface);  // ends the reader's wait
    if (port.reader != 0) threadfunc::threadJoin(port.reader);
    port.reader = 0;
    port.registered = false;
    std::lock_guard<std::mutex> guard(port.lock);
    port.received.clear();
  }
  g_stop = false;
}
