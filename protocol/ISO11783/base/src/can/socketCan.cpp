// The SocketCAN port driver: port records, open and close with the wake-up pipe, blocking read,
// write with the transmit-queue retry, and the layer's command callback.
#include "protocol/ISO11783/base/src/can/socketCan.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/can.h>
#include <linux/can/error.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/base/src/can/canSocket.h"
#include "platform/linux/base/src/util/commandRunner.h"
#include "platform/linux/base/src/util/timeHelpers.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

struct SocketCanPort {
  std::unique_ptr<libbase::TCanSocket> socket;
  std::atomic<bool> open{false};
  std::atomic<bool> reading{false};
  std::atomic<int> writing{0};
  std::atomic<bool> closing{false};
  std::atomic<bool> retry{true};
  SocketCanErrorState errorState = SOCKETCAN_STATE_ACTIVE;  // the reader's alone
  std::string name;
  int wakeRead = -1;
  int wakeWrite = -1;
  std::mutex openClose;  // one open or close of the port at a time
  std::string error;     // guarded by openClose
};

SocketCanPort* ports() {
  static SocketCanPort* records = new SocketCanPort[SOCKETCAN_PORTS];  // readers may use them to the end
  return records;
}

std::atomic<uint32_t> g_vcanOffset{12};

// The reader loop of the port layer has nothing to do for a driver that buffers itself.
bool noReader(CanFrame*, uint32_t, uint8_t*) { return false; }

}  // namespace

SocketCanRecord socketCanDecode(const void* record, size_t length, CanFrame* frame) {
  can_frame kernel;
  if (record == nullptr || length != sizeof kernel) return SOCKETCAN_SKIPPED;
  std::memcpy(&kernel, record, sizeof kernel);
  if ((kernel.can_id & CAN_ERR_FLAG) != 0) {
    if ((kernel.can_id & CAN_ERR_BUSOFF) != 0) return SOCKETCAN_BUS_OFF;
    if ((kernel.can_id & CAN_ERR_RESTARTED) != 0) return SOCKETCAN_RESTARTED;
    if ((kernel.can_id & CAN_ERR_CRTL) == 0) return SOCKETCAN_SKIPPED;
    const uint8_t controller = kernel.data[1];
    if ((controller & (CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE)) != 0) return SOCKETCAN_ERROR_PASSIVE;
    if ((controller & (CAN_ERR_CRTL_ACTIVE | CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING)) != 0)
      return SOCKETCAN_ERROR_ACTIVE;
    return SOCKETCAN_SKIPPED;  // overflows: no change of state
  }
  if ((kernel.can_id & CAN_RTR_FLAG) != 0 || frame == nullptr) return SOCKETCAN_SKIPPED;
  frame->extended = (kernel.can_id & CAN_EFF_FLAG) != 0 ? 1 : 0;
  frame->id = frame->extended ? (kernel.can_id & CAN_EFF_MASK) : (kernel.can_id & CAN_SFF_MASK);
  frame->length = kernel.len > 8 ? 8 : kernel.len;
  std::memcpy(frame->data, kernel.data, frame->length);
  return SOCKETCAN_DATA;
}

const char* socketCanErrorChange(SocketCanErrorState& state, SocketCanRecord record) {
  const SocketCanErrorState before = state;
  switch (record) {
    case SOCKETCAN_BUS_OFF: state = SOCKETCAN_STATE_BUS_OFF; break;
    case SOCKETCAN_ERROR_PASSIVE: state = SOCKETCAN_STATE_PASSIVE; break;
    case SOCKETCAN_ERROR_ACTIVE:
    case SOCKETCAN_RESTARTED: state = SOCKETCAN_STATE_ACTIVE; break;
    case SOCKETCAN_DATA:
      // A frame read means the controller is on the bus again, whether or not it said so.
      if (state == SOCKETCAN_STATE_BUS_OFF) state = SOCKETCAN_STATE_ACTIVE;
      break;
    default: break;
  }
  if (state == before) return nullptr;
  switch (state) {
    case SOCKETCAN_STATE_BUS_OFF: return "bus-off: nothing is sent or received until the controller restarts";
    case SOCKETCAN_STATE_PASSIVE:
      return before == SOCKETCAN_STATE_BUS_OFF ? "back from bus-off, error passive"
                                               : "error passive: the bus or a node has errors";
    default:
      return before == SOCKETCAN_STATE_BUS_OFF ? "back from bus-off, error active" : "error active again";
  }
}

std::string socketCanInterfaceName(uint32_t port) {
  if (port >= SOCKETCAN_NULL_PORT) return std::string();
  const uint32_t offset = g_vcanOffset.load();
  char name[16];
  if (port < offset) {
    std::snprintf(name, sizeof name, "can%u", static_cast<unsigned>(port));
  } else {
    std::snprintf(name, sizeof name, "vcan%u", static_cast<unsigned>(port - offset));
  }
  return name;
}

int32_t socketCanPortFromOption(const char* text) {
  if (text == nullptr) return -1;
  if (std::strcmp(text, "NULL") == 0) return static_cast<int32_t>(SOCKETCAN_NULL_PORT);
  const bool virtualPort = text[0] == 'v';
  const char* digits = virtualPort ? text + 1 : text;
  if (*digits < '0' || *digits > '9') return -1;
  errno = 0;
  char* end = nullptr;
  const unsigned long number = std::strtoul(digits, &end, 10);
  if (errno != 0 || *end != '\0' || number > 0xFFFFu) return -1;
  return static_cast<int32_t>(number + (virtualPort ? g_vcanOffset.load() : 0));
}

uint32_t socketCanVcanOffset() { return g_vcanOffset.load(); }

void socketCanSetVcanOffset(uint32_t offset) {
  if (offset < SOCKETCAN_PORTS - 1) g_vcanOffset.store(offset);
}

std::string socketCanOpenError(uint32_t port) {
  if (port >= SOCKETCAN_PORTS) return "port " + std::to_string(port) + " does not exist";
  SocketCanPort& p = ports()[port];
  std::lock_guard<std::mutex> guard(p.openClose);
  return p.error;
}

bool socketCanOpen(uint32_t port) {
  if (port == SOCKETCAN_NULL_PORT) return true;
  if (port > SOCKETCAN_NULL_PORT) return false;
  SocketCanPort& p = ports()[port];
  std::lock_guard<std::mutex> guard(p.openClose);
  if (p.open.load()) return false;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "socketCanOpen: no wake-up pipe for port %u: %s\n", static_cast<unsigned>(port),
                 std::strerror(errno));
    std::exit(1);
  }
  p.name = socketCanInterfaceName(port);
  // The simulated bus has no interface to configure.
  if (!libbase::TCanSocket::simulatorSelected()) libbase::runCommand({"ifconfig", p.name, "up"});
  p.error.clear();
  std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open(p.name, &p.error);
  if (socket && !socket->setErrorMask(SOCKETCAN_ERROR_MASK)) {
    p.error = p.name + ": error filter: " + std::strerror(socket->lastError());
    socket.reset();
  }
  if (!socket) {
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  p.socket = std::move(socket);
  p.wakeRead = ends[0];
  p.wakeWrite = ends[1];
  p.closing.store(false);
  p.errorState = SOCKETCAN_STATE_ACTIVE;
  p.open.store(true);
  return true;
}

void socketCanClose(uint32_t port) {
  if (port >= SOCKETCAN_NULL_PORT) return;
  SocketCanPort& p = ports()[port];
  std::lock_guard<std::mutex> guard(p.openClose);
  if (!p.socket) return;
  p.closing.store(true);
  static const char kClose[] = "close";
  if (::write(p.wakeWrite, kClose, sizeof kClose) < 0) {
    // A full pipe already holds a wake-up.
  }
  while (p.reading.load() || p.writing.load() != 0) rtkDelay(10);
  ::close(p.wakeRead);
  ::close(p.wakeWrite);
  p.wakeRead = p.wakeWrite = -1;
  p.socket.reset();
  p.open.store(false);
  p.closing.store(false);
}

void socketCanSetRetry(uint8_t flag, uint32_t port) {
  if (port < SOCKETCAN_PORTS) ports()[port].retry.store(flag != 0);
}

bool socketCanRead(CanFrame* frame, uint32_t port) {
  if (port > SOCKETCAN_NULL_PORT) return false;
  if (port == SOCKETCAN_NULL_PORT) {
    for (;;) rtkDelay(100);
  }
  SocketCanPort& p = ports()[port];
  // Marked before the checks, so that a close either sees the read or the read sees the close.
  p.reading.store(true);
  bool stored = false;
  while (p.open.load() && !p.closing.load() && !stored) {
    pollfd fds[2] = {{p.wakeRead, POLLIN | POLLPRI, 0}, {p.socket->fd(), POLLIN | POLLPRI, 0}};
    if (::poll(fds, 2, -1) <= 0) continue;
    if (fds[0].revents != 0) {
      char discard[16];
      if (::read(p.wakeRead, discard, sizeof discard) < 0) {
        // Nothing to do: the closing mark ends the loop.
      }
      continue;
    }
    if ((fds[1].revents & (POLLIN | POLLPRI)) == 0) {
      rtkDelay(10);  // an error condition without input: do not spin on it
      continue;
    }
    can_frame kernel;
    const libbase::TCanResult result = p.socket->read(kernel);
    if (result != libbase::TCanResult::Ok) {
      if (result == libbase::TCanResult::Failed) rtkDelay(10);
      continue;
    }
    CanFrame decoded{};
    const SocketCanRecord record = socketCanDecode(&kernel, sizeof kernel, &decoded);
    // Once each way, so that the field log shows when the bus went bad and when it came back.
    // (The line is put together first: printing to the unbuffered stderr takes an 8 KiB buffer on
    // this thread's stack.)
    if (const char* change = socketCanErrorChange(p.errorState, record)) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%6.3f", timeToHhmmss(timeGetTimeOfDay()));
      const std::string line = std::string(stamp) + " " + p.name + ": " + change + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    // A bus-off calls the reset of command 1, which has nothing to do on Linux: the interface
    // restarts itself.
    if (record == SOCKETCAN_DATA) {
      if (frame != nullptr) *frame = decoded;
      stored = true;
    }
  }
  p.reading.store(false);
  return stored;
}

bool socketCanRead(CanFrame* frame) { return socketCanRead(frame, 0); }

bool socketCanWrite(const CanFrame* frame, uint32_t port) {
  if (port == SOCKETCAN_NULL_PORT) return true;
  if (port > SOCKETCAN_NULL_PORT || frame == nullptr) return false;
  SocketCanPort& p = ports()[port];
  p.writing.fetch_add(1);
  if (!p.open.load() || p.closing.load()) {
    p.writing.fetch_sub(1);
    return false;
  }
  can_frame kernel{};
  kernel.can_id = frame->extended ? ((frame->id & CAN_EFF_MASK) | CAN_EFF_FLAG) : (frame->id & CAN_SFF_MASK);
  kernel.len = frame->length > 8 ? 8 : frame->length;
  std::memcpy(kernel.data, frame->data, kernel.len);
  bool sent = false;
  while (!p.closing.load()) {
    const libbase::TCanResult result = p.socket->write(kernel);
    if (result == libbase::TCanResult::Ok) {
      sent = true;
      break;
    }
    if (result == libbase::TCanResult::NoBuffers) {
      if (!p.retry.load()) break;
      rtkDelay(2);
      continue;
    }
    if (result == libbase::TCanResult::Again || result == libbase::TCanResult::Short) continue;
    break;
  }
  p.writing.fetch_sub(1);
  return sent;
}

bool socketCanWrite(const CanFrame* frame) { return socketCanWrite(frame, 0); }

bool socketCanDriver(CanDriverCmd* command, uint32_t port) {
  if (command == nullptr || port > SOCKETCAN_NULL_PORT) return false;
  switch (command->command) {
    case CAN_CMD_OPEN: return socketCanOpen(port);
    case CAN_CMD_RESET: return true;
    case CAN_CMD_SET_TIMING:
      // The bit rate is the one the system configured; a timing request only opens the port.
      if (port != SOCKETCAN_NULL_PORT && command->parameter != 0 && !ports()[port].open.load()) socketCanOpen(port);
      return true;
    case CAN_CMD_SEND: return socketCanWrite(reinterpret_cast<const CanFrame*>(command->parameter), port);
    case CAN_CMD_READ_ROUTINE:
      if (command->parameter != 0) *reinterpret_cast<CanReadRoutine*>(command->parameter) = &noReader;
      return true;
    case CAN_CMD_STATUS:
      if (command->parameter != 0) *reinterpret_cast<uint32_t*>(command->parameter) = 0;
      return true;
    case CAN_CMD_RX_BUFFER_SIZE: command->parameter = 500; return true;
    case CAN_CMD_RX_WAITING:
    case CAN_CMD_RESERVED: command->parameter = 0; return true;
    case CAN_CMD_RECEIVE:
      // Answered with the read's own result: a frame that was not read is never handed out.
      return socketCanRead(reinterpret_cast<CanFrame*>(command->parameter), port);
    case CAN_CMD_RETRY: socketCanSetRetry(command->parameter != 0 ? 1 : 0, port); return true;
    case CAN_CMD_CLOSE: socketCanClose(port); return true;
    default: return false;
  }
}
