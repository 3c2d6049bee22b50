// Linux serial-port driver: port records, receive rings, the reader thread and stty line settings.
#include "platform/linux/orlanne/serial/src/comLinux.h"

#include "hw_drv/src/deviceShell.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct TPort {
  int readFd = -1;
  int writeFd = -1;
  char path[20] = {};
  uint16_t capacity = 0;
  uint16_t readIndex = 0;
  uint16_t writeIndex = 0;
  int16_t count = 0;
  std::unique_ptr<uint8_t[]> buffer;
};

struct TComLinux {
  std::mutex lock;  // the driver lock: every command, and the reader for every byte it stores
  bool initialised = false;
  TPort ports[COMLINUX_DEVICES];
  int wakePipe[2] = {-1, -1};
  threadfunc::TThreadHandle reader = 0;
  std::atomic<bool> stop{false};
};

TComLinux& com() {
  static TComLinux state;
  return state;
}

void wakeReader(TComLinux& s) {
  const uint8_t zero = 0;
  if (s.wakePipe[1] >= 0) (void)!::write(s.wakePipe[1], &zero, 1);
}

void prepareRecord(TPort& port, uint32_t device) {
  port.readFd = port.writeFd = -1;
  std::snprintf(port.path, sizeof port.path, "/dev/ttyO%i", int(device));
  port.readIndex = port.writeIndex = 0;
  port.count = 0;
}

void* comLinuxReadThread(void*);

// The first initialisation of the process makes the records, the wake pipe and the one reader
// thread; later ones (another port being opened) only prepare their own record, so that one
// thread alone ever reads a port and the bytes keep their order.
void comLinuxInit(TComLinux& s, uint32_t device) {
  if (s.initialised) {
    if (s.ports[device].readFd < 0 && s.ports[device].writeFd < 0) prepareRecord(s.ports[device], device);
    return;
  }
  for (uint32_t d = 0; d < COMLINUX_DEVICES; ++d) prepareRecord(s.ports[d], d);
  if (::pipe2(s.wakePipe, O_CLOEXEC) != 0) {
    std::perror("COM pipe main");
    std::exit(1);
  }
  s.stop = false;
  s.reader = threadfunc::ThreadCreate(30, &comLinuxReadThread, nullptr, 3072, __FILE__, __LINE__, "comLinux_Read");
  s.initialised = true;
}

void comLinuxOpen(TComLinux& s, TPort& port) {
  const std::string path = filefunc::devicePath(port.path);
  if (port.readFd < 0) {
    port.readFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (port.readFd >= 0) wakeReader(s);
  }
  if (port.writeFd < 0) port.writeFd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void closePort(TPort& port) {
  if (port.writeFd >= 0) ::close(port.writeFd);
  if (port.readFd >= 0) ::close(port.readFd);
  port.writeFd = port.readFd = -1;
}

void comLinuxSetLine(TComLinux& s, uint32_t device, const uint32_t* codes) {
  TPort& port = s.ports[device];
  closePort(port);
  hwdrv::shellRun(comLinuxLineCommand(device, codes[0], codes[1], codes[2], codes[3]));
  comLinuxOpen(s, port);
}

bool comLinuxSetRxBuffer(TComLinux& s, TPort& port, uint16_t size) {
  comLinuxOpen(s, port);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size == 0 ? 1 : size]());
  if (!buffer) return false;
  port.buffer = std::move(buffer);
  port.capacity = size;
  port.readIndex = port.writeIndex = 0;
  port.count = 0;
  return true;
}

bool comLinuxGetChar(TComLinux& s, TPort& port, uint8_t* byte) {
  comLinuxOpen(s, port);
  if (port.count <= 0 || port.capacity == 0) return false;
  *byte = port.buffer[port.readIndex];
  port.readIndex = uint16_t((port.readIndex + 1u) % port.capacity);
  --port.count;
  return true;
}

bool comLinuxWrite(TComLinux& s, TPort& port, const ComWriteBlock* block) {
  comLinuxOpen(s, port);
  if (port.writeFd < 0 || block == nullptr || (block->data == nullptr && block->length != 0)) return false;
  if (block->length == 0) return true;
  const ssize_t written = ::write(port.writeFd, block->data, block->length);
  return written == ssize_t(block->length);
}

// Stores one received byte; a full ring gives up its oldest byte.
void store(TPort& port, uint8_t byte) {
  if (port.capacity == 0 || !port.buffer) return;
  port.buffer[port.writeIndex] = byte;
  port.writeIndex = uint16_t((port.writeIndex + 1u) % port.capacity);
  ++port.count;
  if (port.count > int16_t(port.capacity)) {
    port.count = int16_t(port.capacity);
    port.readIndex = uint16_t((port.readIndex + 1u) % port.capacity);
  }
}

void receive(TComLinux& s, uint32_t device, int fd) {
  for (;;) {
    uint8_t byte;
    const ssize_t n = ::read(fd, &byte, 1);
    if (n != 1) break;
    std::lock_guard<std::mutex> guard(s.lock);
    // The port may have been closed and reopened meanwhile: only bytes of the current
    // descriptor go into its ring.
    if (s.ports[device].readFd == fd) store(s.ports[device], byte);
  }
}

void* comLinuxReadThread(void*) {
  TComLinux& s = com();
  std::vector<pollfd> slots;
  std::vector<uint32_t> devices;
  // A port whose other side hung up reports POLLHUP without data, at once and for as long as it
  // stays so (a pseudo-terminal whose master closed never recovers). It leaves the wait, which
  // then wakes once a second to look at it again, instead of spinning or polling it a hundred
  // times a second. Opening a port (the wake pipe) brings every port back into the wait at once.
  constexpr int kHungUpRecheckMs = 1000;
  int hungUpFd[COMLINUX_DEVICES];
  for (int& fd : hungUpFd) fd = -1;
  while (!s.stop.load()) {
    slots.assign(1, pollfd{s.wakePipe[0], POLLIN, 0});
    devices.assign(1, 0);
    bool leftOut = false;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      for (uint32_t d = 0; d < COMLINUX_DEVICES; ++d) {
        if (s.ports[d].readFd < 0) continue;
        if (s.ports[d].readFd == hungUpFd[d]) {
          leftOut = true;
          continue;
        }
        slots.push_back(pollfd{s.ports[d].readFd, POLLIN, 0});
        devices.push_back(d);
      }
    }
    const int ready = ::poll(slots.data(), slots.size(), leftOut ? kHungUpRecheckMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::printf("COM select failed\n");
      threadfunc::sleep(1000);
      continue;
    }
    if (s.stop.load()) break;
    if (ready == 0) {
      for (int& fd : hungUpFd) fd = -1;  // look at the ports left out again
      continue;
    }
    for (size_t i = 1; i < slots.size(); ++i) {
      if (slots[i].revents & POLLIN) receive(s, devices[i], slots[i].fd);
      // Whatever a hung-up line still held was read just now; it also reports POLLIN for
      // ever after (its reads fail), so the hang-up alone decides.
      if ((slots[i].revents & (POLLHUP | POLLERR)) != 0) hungUpFd[devices[i]] = slots[i].fd;
    }
    if (slots[0].revents & POLLIN) {
      uint8_t byte;
      (void)!::read(s.wakePipe[0], &byte, 1);
      for (int& fd : hungUpFd) fd = -1;
    }
  }
  return nullptr;
}

}  // namespace

std::string comLinuxLineCommand(uint32_t device, uint32_t baudCode, uint32_t sizeCode, uint32_t parityCode,
                                uint32_t stopCode) {
  static const char* const kBaud[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
  const char* baud = baudCode < 8 ? kBaud[baudCode] : "115200";
  const int bits = sizeCode < 4 ? int(sizeCode) + 5 : 8;
  const char* stop = stopCode == 1 ? "cstopb" : "-cstopb";
  // Code 0 is even parity, 1 odd parity, anything else none.
  const char* enable = parityCode <= 1 ? "parenb" : "-parenb";
  const char* sense = parityCode == 0 ? "-parodd" : parityCode == 1 ? "parodd" : "";
  char path[20];
  std::snprintf(path, sizeof path, "/dev/ttyO%i", int(device));
  char line[256];
  std::snprintf(line, sizeof line, "/bin/stty -F %s %s cs%i %s %s %s raw -echo -echoe -echok",
                hwdrv::shellDevicePath(path).c_str(), baud, bits, stop, enable, sense);
  return line;
}

bool comLinuxDriver(ComDriverRequest* request, uint32_t device) {
  if (request == nullptr || device >= COMLINUX_DEVICES) return false;
  TComLinux& s = com();
  std::lock_guard<std::mutex> guard(s.lock);
  TPort& port = s.ports[device];
  switch (request->command) {
    case COM_OPEN:
      comLinuxInit(s, device);
      return true;
    case COM_CAPABILITIES: {
      // No byte callbacks: the layer moves every byte through the commands below.
      auto* caps = reinterpret_cast<ComDriverCaps*>(request->argument);
      if (caps != nullptr) *caps = ComDriverCaps{0, nullptr, nullptr};
      return true;
    }
    case COM_RESET:
      return true;
    case COM_SET_LINE: {
      const auto* codes = reinterpret_cast<const uint32_t*>(request->argument);
      if (codes == nullptr) return false;
      comLinuxSetLine(s, device, codes);
      return true;
    }
    case COM_GET_STATUS: {
      auto* status = reinterpret_cast<uint32_t*>(request->argument);
      if (status != nullptr) *status = 0;
      return true;
    }
    case COM_RX_BUFFER_SIZE:
      return comLinuxSetRxBuffer(s, port, uint16_t(request->argument));
    case COM_TX_BUFFER_SIZE:
      return true;
    case COM_RX_WAITING:
      request->argument = uintptr_t(port.count > 0 ? port.count : 0);
      return true;
    case COM_TX_PENDING:
      request->argument = 0;
      return true;
    case COM_GET_BYTE: {
      uint8_t byte = 0;
      const bool got = comLinuxGetChar(s, port, &byte);
      request->argument = byte;
      return got;
    }
    case COM_WRITE_BLOCK:
      return comLinuxWrite(s, port, reinterpret_cast<const ComWriteBlock*>(request->argument));
    default:
      return false;
  }
}

void comLinuxShutdown() {
  TComLinux& s = com();
  if (s.reader != 0) {
    s.stop = true;
    wakeReader(s);
    threadfunc::threadJoin(s.reader);
    s.reader = 0;
  }
  std::lock_guard<std::mutex> guard(s.lock);
  for (TPort& port : s.ports) {
    closePort(port);
    port.buffer.reset();
    port.capacity = 0;
    port.readIndex = port.writeIndex = 0;
    port.count = 0;
  }
  for (int& fd : s.wakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  s.initialised = false;
  s.stop = false;
}
