// Frequency-input and PWM-device driver: device tables, requests and the interrupt thread.
#include "hw_drv/src/frqdriver.h"

#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

static_assert(FRQDRV_IOCTL_CONFIG == _IOW(0xD0, 1, TFrqConfigRequest), "configure request");
static_assert(FRQDRV_IOCTL_EVENT == _IOR(0xD0, 2, TFrqEventRequest), "read-event request");
static_assert(FRQDRV_IOCTL_STATE == _IOR(0xD0, 3, TFrqStateRequest), "read-state request");
static_assert(PWMDEV_IOCTL_STATE == _IOW('P', 1, int32_t), "PWM set-state request");
static_assert(PWMDEV_IOCTL_VALUE == _IOW('P', 2, int32_t), "PWM set-value request");

namespace {

int realIoctl(int fd, unsigned long request, uintptr_t argument) { return ::ioctl(fd, request, argument); }

std::atomic<TDeviceIoctl> g_ioctl{&realIoctl};

struct TFrqDevice {
  int fd = -1;
  TFrqCallback callback = nullptr;
  bool fresh = true;
};

struct TPwmDevice {
  const char* path;
  int fd;
  uint8_t state;
};

struct TFrqState {
  // The device table is shared with the interrupt thread: every access under this lock, which
  // is never held while a callback runs.
  std::mutex lock;
  std::map<int, TFrqDevice> devices;
  threadfunc::TThreadHandle thread = 0;
  int stopPipe[2] = {-1, -1};  // written once to end the interrupt thread
  std::atomic<bool> stop{false};
  TPwmDevice pwm[4] = {{"/dev/pwm8", -1, 0}, {"/dev/pwm9", -1, 0}, {"/dev/pwm10", -1, 0}, {"/dev/pwm11", -1, 0}};
};

TFrqState& frq() {
  static TFrqState state;
  return state;
}

int request(int fd, unsigned long code, uintptr_t argument) { return g_ioctl.load()(fd, code, argument); }

// Opens the device unless it is in the table; the caller holds the lock.
bool openLocked(TFrqState& s, uint16_t device) {
  if (s.devices.count(device) != 0) return true;
  char path[32];
  std::snprintf(path, sizeof path, "/dev/frqdev%i", int(device));
  const int fd = ::open(filefunc::devicePath(path).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  TFrqDevice entry;
  entry.fd = fd;
  s.devices[device] = entry;
  return true;
}

bool pwmOpen(TPwmDevice& device) {
  if (device.fd < 0) device.fd = ::open(filefunc::devicePath(device.path).c_str(), O_RDWR | O_CLOEXEC);
  return device.fd >= 0;
}

// Sleeps up to ms; true when the driver is being stopped.
bool stopRequested(int ms) {
  TFrqState& s = frq();
  pollfd slot{s.stopPipe[0], POLLIN, 0};
  ::poll(&slot, 1, ms);
  return s.stop.load();
}

struct TWatchList {
  std::vector<pollfd> slots;  // slot 0: the stop pipe
  std::vector<TFrqCallback> callbacks;
  std::vector<uint16_t> numbers;
  size_t builtFor = 0;
  bool armed = false;
};

void rebuild(TFrqState& s, TWatchList& list) {
  list = TWatchList{};
  list.slots.push_back(pollfd{s.stopPipe[0], POLLIN, 0});
  list.callbacks.push_back(nullptr);
  list.numbers.push_back(0);
  std::lock_guard<std::mutex> guard(s.lock);
  list.builtFor = s.devices.size();
  for (auto& [number, device] : s.devices) {
    if (device.fd < 0) continue;
    list.slots.push_back(pollfd{device.fd, short(POLLIN | POLLPRI), 0});
    list.callbacks.push_back(device.callback);
    list.numbers.push_back(uint16_t(number));
    if (device.fresh) {
      // A measurement the device took before anyone listened is not reported.
      TFrqEventRequest discarded{};
      request(device.fd, FRQDRV_IOCTL_EVENT, reinterpret_cast<uintptr_t>(&discarded));
      device.fresh = false;
    }
    list.armed = true;
  }
}

size_t tableSize(TFrqState& s) {
  std::lock_guard<std::mutex> guard(s.lock);
  return s.devices.size();
}

void* InterruptThread(void*) {
  TFrqState& s = frq();
  TWatchList list;
  while (!s.stop.load()) {
    const size_t size = tableSize(s);
    if (size == 0) {
      if (stopRequested(100)) break;
      list.armed = false;
      continue;
    }
    if (size != list.builtFor || !list.armed) rebuild(s, list);
    while (list.armed && tableSize(s) == list.builtFor && !s.stop.load()) {
      for (pollfd& slot : list.slots) slot.revents = 0;
      const int ready = ::poll(list.slots.data(), list.slots.size(), 5000);
      if (s.stop.load()) break;
      if (ready < 0) {
        std::perror("frqdriver:InterruptThread poll(), watch: ");
        continue;
      }
      if (ready == 0) {
        std::printf("frqdriver:InterruptThread poll(), timeout (5 seconds) \n\r");
        continue;
      }
      for (size_t i = 1; i < list.slots.size(); ++i) {
        if ((list.slots[i].revents & (POLLPRI | POLLIN)) == 0) continue;
        TFrqEventRequest event{};
        if (request(list.slots[i].fd, FRQDRV_IOCTL_EVENT, reinterpret_cast<uintptr_t>(&event)) < 0) {
          std::perror("frqdriver:InterruptThread ioctl(), watch: ");
          continue;
        }
        if (list.callbacks[i] != nullptr) {
          list.callbacks[i](list.numbers[i], event.word0, event.word1, frqdrvEventFlags(event.status));
        }
      }
    }
  }
  return nullptr;
}

}  // namespace

uint8_t frqdrvEventFlags(uint32_t status) {
  uint8_t flags = 0;
  if (status & 0x1u) flags |= 2;
  if (status & 0x2u) flags |= 4;
  if (status & 0x4u) flags |= 1;
  return flags;
}

TDeviceIoctl frqdrvSetIoctl(TDeviceIoctl function) {
  return g_ioctl.exchange(function != nullptr ? function : &realIoctl);
}

BOOL8 frqdrvOpen(uint16_t device) {
  TFrqState& s = frq();
  std::lock_guard<std::mutex> guard(s.lock);
  return openLocked(s, device) ? 1 : 0;
}

BOOL8 frqdrvConfig(uint16_t device, uint16_t setting, TFrqCallback callback) {
  TFrqState& s = frq();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!openLocked(s, device)) return 0;
  TFrqDevice& entry = s.devices[device];
  TFrqConfigRequest config{1, int32_t(setting)};
  if (request(entry.fd, FRQDRV_IOCTL_CONFIG, reinterpret_cast<uintptr_t>(&config)) < 0) return 0;
  entry.callback = callback;
  return 1;
}

BOOL8 frqdrvGetState(uint16_t device, uint8_t* state) {
  TFrqState& s = frq();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!openLocked(s, device)) return 0;
  TFrqStateRequest reading{};
  if (request(s.devices[device].fd, FRQDRV_IOCTL_STATE, reinterpret_cast<uintptr_t>(&reading)) < 0) return 0;
  if (state != nullptr) *state = uint8_t(reading.word1 & 0xFFu);
  return 1;
}

BOOL8 frqdrvInit() {
  TFrqState& s = frq();
  if (s.thread != 0) return 1;
  if (s.stopPipe[0] < 0 && ::pipe2(s.stopPipe, O_CLOEXEC) != 0) s.stopPipe[0] = s.stopPipe[1] = -1;
  s.stop = false;
  s.thread = threadfunc::ThreadCreate(8, &InterruptThread, nullptr, 3072, __FILE__, __LINE__, "frqdrv_Interrupt");
  return 1;
}

BOOL8 pwmDevSetState(int index, uint8_t state) {
  if (index < 0 || index > 3) return 0;
  TPwmDevice& device = frq().pwm[index];
  if (!pwmOpen(device)) return 0;
  if (request(device.fd, PWMDEV_IOCTL_STATE, uintptr_t(state)) < 0) return 0;
  device.state = state;
  return 1;
}

BOOL8 pwmDevSetValue(int index, uint16_t value) {
  if (index < 0 || index > 3) return 0;
  TPwmDevice& device = frq().pwm[index];
  if (!pwmOpen(device)) return 0;
  if (request(device.fd, PWMDEV_IOCTL_VALUE, uintptr_t(value)) < 0) return 0;
  return pwmDevSetState(index, device.state);
}

void frqdrvShutdown() {
  TFrqState& s = frq();
  if (s.thread != 0) {
    s.stop = true;
    const char byte = 0;
    if (s.stopPipe[1] >= 0) (void)!::write(s.stopPipe[1], &byte, 1);
    threadfunc::threadJoin(s.thread);
    s.thread = 0;
  }
  for (int& fd : s.stopPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  s.stop = false;
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto& entry : s.devices) {
    if (entry.second.fd >= 0) ::close(entry.second.fd);
  }
  s.devices.clear();
  for (TPwmDevice& device : s.pwm) {
    if (device.fd >= 0) ::close(device.fd);
    device.fd = -1;
    device.state = 0;
  }
}
