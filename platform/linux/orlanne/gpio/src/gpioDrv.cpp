// GPIO driver: signal table, fixed setters and readers, by-number access and the scan thread.
#include "platform/linux/orlanne/gpio/src/gpioDrv.h"

#include "hw_drv/src/deviceShell.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long kSysfsMagic = 0x62656572;

enum TRowKind { OUTPUT, OUTPUT_OPEN_ONLY, INPUT };

struct TSignal {
  uint32_t mask;
  int gpio;
  TRowKind kind;
  bool inverted;
  bool lineEnd;
  const char* message;  // printed with the system error text when the write or read fails
};

// In the order the signals are opened.
const TSignal kSignals[] = {
    {GPIO_MASK_BRIDGE_ENABLE, 95, OUTPUT, true, true, "gpioDrvBridgeEnable(): "},
    {GPIO_MASK_POWER_RELAY, 100, OUTPUT, true, false, "gpioDrvPowerRelay(): "},
    {GPIO_MASK_BUZZER_HIGH, 141, OUTPUT, false, false, "gpioDrvBuzzerHigh(): "},
    {GPIO_MASK_BUZZER_LOW, 140, OUTPUT, false, false, "gpioDrvBuzzerLow(): "},
    {GPIO_MASK_USB1_EN, 149, OUTPUT, true, true, "gpioDrvUSB1_EN(): "},
    {GPIO_MASK_BACKLIGHT, 10, OUTPUT, true, true, "gpioDrvBacklightOn: "},
    {GPIO_MASK_GPIO106, 106, OUTPUT, true, true, "gpioDrvSetGPIO106( BOOL8 level ): "},
    {GPIO_MASK_GPIO102, 102, OUTPUT_OPEN_ONLY, false, true, ""},
    {GPIO_MASK_IGNITION, 152, INPUT, false, false, "gpioDrvReadIgnitionSense( void ): "},
    {GPIO_MASK_POWER_BUTTON, 153, INPUT, false, false, "gpioDrvReadPowerButtonSense( void ): "},
    {GPIO_MASK_USB1_5VFB, 24, INPUT, false, false, "gpioDrvReadUSB1_5VFB( void ): "},
    {GPIO_MASK_USB1_STATUS, 150, INPUT, false, false, "gpioDrvReadUSB1_status( void ): "},
    {GPIO_MASK_USB2_5VFB, 26, INPUT, false, false, "gpioDrvReadUSB2_5VFB( void ): "},
    {GPIO_MASK_USB2_STATUS, 137, INPUT, false, false, "gpioDrvReadUSB2_status( void ): "},
    {GPIO_MASK_AUTO_UPDATE, 170, INPUT, false, false, "gpioDrvReadAuto_update( void ): "},
    {GPIO_MASK_IMPLEMENT_STATUS, 65, INPUT, false, false, "gpioDrvReadImplementStatus( void ): "},
    {GPIO_MASK_GPIO55_IN, 55, INPUT, false, false, "gpioDrvReadGPIO55( void ): "},
    {GPIO_MASK_GPIO55_OUT, 55, OUTPUT, true, true, "gpioDrvSetGPIO55( BOOL8 level ): "},
    {GPIO_MASK_GPIO64, 64, OUTPUT, true, true, "gpioDrvSetGPIO64( BOOL8 level ): "},
    {GPIO_MASK_GPIO136, 136, OUTPUT, true, false, "gpioDrvSetGPIO136( BOOL8 _on ): "},
    {GPIO_MASK_GPIO105, 105, INPUT, false, false, "gpioDrvReadGPIO105( void ):"},
};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The four watched inputs, in the order of the watch list.
enum TWatched { WATCH_IGNITION, WATCH_POWER_BUTTON, WATCH_IMPLEMENT, WATCH_AUTO_UPDATE, WATCH_COUNT };
const uint32_t kWatchedMask[WATCH_COUNT] = {GPIO_MASK_IGNITION, GPIO_MASK_POWER_BUTTON, GPIO_MASK_IMPLEMENT_STATUS,
                                            GPIO_MASK_AUTO_UPDATE};

struct TGpioState {
  bool done = false;
  std::atomic<uint32_t> opened{0};
  FILE* streams[kSignalCount] = {};
  int fds[kSignalCount];
  int pipe[2] = {-1, -1};
  std::atomic<TGpioCallback> callbacks[WATCH_COUNT] = {};
  int lastValue[WATCH_COUNT] = {-1, -1, -1, -1};
  threadfunc::TThreadHandle scan = 0;
  std::atomic<bool> stop{false};
  int inotifyFd = -1;  // edge watching of value files that are not sysfs attributes
  TGpioState() {
    for (int& fd : fds) fd = -1;
  }
};

TGpioState& gpio() {
  static TGpioState state;
  return state;
}

std::string valuePath(int number) {
  char path[48];
  std::snprintf(path, sizeof path, "/sys/class/gpio/gpio%d/value", number);
  return filefunc::devicePath(path);
}

size_t rowOf(uint32_t mask) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i].mask == mask) return i;
  }
  return kSignalCount;
}

void writeFixed(uint32_t mask, BOOL8 level) {
  TGpioState& s = gpio();
  const size_t row = rowOf(mask);
  if (row == kSignalCount || s.streams[row] == nullptr) return;
  const TSignal& signal = kSignals[row];
  const int value = signal.inverted ? (level ? 0 : 1) : (level ? 1 : 0);
  FILE* stream = s.streams[row];
  // From the start each time, so a value file that is a plain file holds the latest value.
  std::fseek(stream, 0, SEEK_SET);
  if (std::fprintf(stream, signal.lineEnd ? "%d\n" : "%d", value) < 0) std::perror(signal.message);
  std::fflush(stream);
}

// The decimal number at the start of up to 10 characters read from the descriptor's start:
// -1 for nothing read, -2 for a read error.
int readNumber(int fd) {
  if (fd < 0) return -2;
  if (::lseek(fd, 0, SEEK_SET) < 0) return -2;
  char text[11] = {};
  const ssize_t n = ::read(fd, text, 10);
  if (n < 0) return -2;
  if (n == 0) return -1;
  return std::atoi(text);
}

int readFixed(uint32_t mask) {
  TGpioState& s = gpio();
  const size_t row = rowOf(mask);
  if (row == kSignalCount || (s.opened.load() & mask) == 0) return 0;
  const int value = readNumber(s.fds[row]);
  if (value == -2) {
    std::perror(kSignals[row].message);
    return 0;
  }
  return value < 0 ? 0 : value;
}

bool onSysfs(int fd) {
  struct statfs info;
  return ::fstatfs(fd, &info) == 0 && long(info.f_type) == kSysfsMagic;
}

// Waits for edges. A sysfs value file reports an edge as POLLPRI; a value file on any other file
// system (the fake device tree of the tests) never does, so there a completed write counts as
// the edge, seen through inotify.
int edgeWait(TGpioState& s, std::vector<pollfd>& slots, const std::vector<int>& rows) {
  std::vector<int> watches(slots.size(), -1);
  bool useInotify = false;
  for (size_t i = 1; i < slots.size(); ++i) {
    if (onSysfs(slots[i].fd)) continue;
    if (s.inotifyFd < 0) s.inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (s.inotifyFd < 0) continue;
    watches[i] = ::inotify_add_watch(s.inotifyFd, valuePath(kSignals[rows[i]].gpio).c_str(), IN_CLOSE_WRITE);
    useInotify = useInotify || watches[i] >= 0;
  }
  std::vector<pollfd> waitSet(slots);
  if (useInotify) waitSet.push_back(pollfd{s.inotifyFd, POLLIN, 0});
  const int ready = ::poll(waitSet.data(), waitSet.size(), -1);
  if (ready <= 0) return ready;
  for (size_t i = 0; i < slots.size(); ++i) slots[i].revents = waitSet[i].revents;
  if (useInotify && (waitSet.back().revents & POLLIN) != 0) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(s.inotifyFd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        for (size_t i = 1; i < slots.size(); ++i) {
          if (watches[i] == event->wd) slots[i].revents |= POLLPRI;
        }
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  }
  return ready;
}

void* ScanGPIO(void*) {
  TGpioState& s = gpio();
  while (!s.stop.load()) {
    std::vector<pollfd> slots{pollfd{s.pipe[0], short(POLLIN | POLLPRI | POLLERR), 0}};
    std::vector<int> rows{-1};
    std::vector<TGpioCallback> callbacks{nullptr};
    std::vector<int> watched{-1};
    for (int w = 0; w < WATCH_COUNT; ++w) {
      const TGpioCallback callback = s.callbacks[w].load();
      if ((s.opened.load() & kWatchedMask[w]) == 0 || callback == nullptr) continue;
      const int row = int(rowOf(kWatchedMask[w]));
      slots.push_back(pollfd{s.fds[row], short(POLLPRI | POLLERR), 0});
      rows.push_back(row);
      callbacks.push_back(callback);
      watched.push_back(w);
    }
    // Reading arms the sysfs edge notification; the present value is not reported.
    for (size_t i = 1; i < slots.size(); ++i) readNumber(slots[i].fd);
    const int ready = edgeWait(s, slots, rows);
    if (s.stop.load()) break;
    if (ready < 0) {
      std::perror("ScanGPIO read(), watch: ");
      continue;
    }
    if (ready == 0) continue;
    if (slots[0].revents != 0) {
      char byte;
      (void)!::read(s.pipe[0], &byte, 1);
    }
    for (size_t i = 1; i < slots.size(); ++i) {
      if ((slots[i].revents & POLLPRI) == 0) continue;
      const int value = readNumber(slots[i].fd);
      if (value < 0) continue;
      int& last = s.lastValue[watched[i]];
      if (value == last) continue;
      last = value;
      if (callbacks[i] != nullptr) callbacks[i](uint8_t(value & 0xFF));
    }
  }
  return nullptr;
}

void wakeScan() {
  TGpioState& s = gpio();
  if (s.pipe[1] < 0) return;
  const char byte = 0;
  (void)!::write(s.pipe[1], &byte, 1);
}

void setCallback(TWatched which, TGpioCallback callback) {
  gpio().callbacks[which] = callback;
  wakeScan();
}

}  // namespace

void gpioDrvInit(uint32_t mask) {
  TGpioState& s = gpio();
  if (s.done) return;
  s.done = true;
  uint32_t opened = 0;
  for (size_t row = 0; row < kSignalCount; ++row) {
    const TSignal& signal = kSignals[row];
    if ((mask & signal.mask) == 0) continue;
    const std::string path = valuePath(signal.gpio);
    if (signal.kind == INPUT) {
      s.fds[row] = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (s.fds[row] < 0) {
        // The implement-status input is missing on some boards: the rest still works.
        if (signal.mask == GPIO_MASK_IMPLEMENT_STATUS) {
          std::printf("Should not open implement status detection input\n\r");
          opened |= signal.mask;
          continue;
        }
        std::perror(path.c_str());
        std::exit(255);
      }
    } else {
      s.streams[row] = std::fopen(path.c_str(), "w");
      if (s.streams[row] == nullptr) {
        std::perror(path.c_str());
        std::exit(255);
      }
    }
    opened |= signal.mask;
  }
  s.opened = opened;
  if (s.pipe[0] < 0 && ::pipe2(s.pipe, O_CLOEXEC) != 0) {
    std::perror("gpioDrv_TAM3517 reports Error:");
    std::exit(1);
  }
  s.stop = false;
  s.scan = threadfunc::ThreadCreate(99, &ScanGPIO, nullptr, 35840, __FILE__, __LINE__,
                                    std::string("gpio") + "_" + "scanGPIO");
}

void gpioDrvInitExcept(uint32_t mask) { gpioDrvInit(~mask); }
void gpioDrvInitAll() { gpioDrvInit(0xFFFFFFFFu); }

void gpioDrvBuzzerLow(BOOL8 level) { writeFixed(GPIO_MASK_BUZZER_LOW, level); }
void gpioDrvBuzzerHigh(BOOL8 level) { writeFixed(GPIO_MASK_BUZZER_HIGH, level); }
void gpioDrvPowerRelay(BOOL8 level) { writeFixed(GPIO_MASK_POWER_RELAY, level); }
void gpioDrvBridgeEnable(BOOL8 level) { writeFixed(GPIO_MASK_BRIDGE_ENABLE, level); }
void gpioDrvUSB1_EN(BOOL8 level) { writeFixed(GPIO_MASK_USB1_EN, level); }
void gpioDrvBacklightOn(BOOL8 level) { writeFixed(GPIO_MASK_BACKLIGHT, level); }
void gpioDrvSetGPIO55(BOOL8 level) { writeFixed(GPIO_MASK_GPIO55_OUT, level); }
void gpioDrvSetGPIO64(BOOL8 level) { writeFixed(GPIO_MASK_GPIO64, level); }
void gpioDrvSetGPIO106(BOOL8 level) { writeFixed(GPIO_MASK_GPIO106, level); }
void gpioDrvSetGPIO136(BOOL8 level) { writeFixed(GPIO_MASK_GPIO136, level); }

// Opened afresh each time, as any GPIO by number.
void gpioDrvSetGPIO102(BOOL8 level) { gpioDrvWriteGPIO(102, level); }

void gpioDrvSystemPower(BOOL8 level) {
  if (!level) hwdrv::shellRun("shutdown -hP -t 0 0");
}

int gpioDrvReadUSB1_5VFB() { return readFixed(GPIO_MASK_USB1_5VFB); }
int gpioDrvReadUSB1_status() { return readFixed(GPIO_MASK_USB1_STATUS); }
int gpioDrvReadUSB2_5VFB() { return readFixed(GPIO_MASK_USB2_5VFB); }
int gpioDrvReadUSB2_status() { return readFixed(GPIO_MASK_USB2_STATUS); }
int gpioDrvReadAuto_update() { return readFixed(GPIO_MASK_AUTO_UPDATE); }
int gpioDrvReadPowerButtonSense() { return readFixed(GPIO_MASK_POWER_BUTTON); }
int gpioDrvReadIgnitionSense() { return readFixed(GPIO_MASK_IGNITION); }
int gpioDrvReadImplementStatus() { return readFixed(GPIO_MASK_IMPLEMENT_STATUS); }
int gpioDrvReadGPIO55() { return readFixed(GPIO_MASK_GPIO55_IN); }
int gpioDrvReadGPIO105() { return readFixed(GPIO_MASK_GPIO105); }

void gpioDrvWriteGPIO(int number, BOOL8 level) {
  FILE* out = std::fopen(valuePath(number).c_str(), "w");
  if (out == nullptr) return;
  std::fprintf(out, "%d\n", level ? 1 : 0);
  std::fflush(out);
  std::fclose(out);
}

BOOL8 gpioDrvReadGPIO(int number) {
  FILE* in = std::fopen(valuePath(number).c_str(), "r");
  if (in == nullptr) return 0;
  const int c = std::fgetc(in);
  std::fclose(in);
  return c == '1' ? 1 : 0;
}

void gpioDrvToggleGPIO(int number) { gpioDrvWriteGPIO(number, gpioDrvReadGPIO(number) ? 0 : 1); }

void gpioDrvSetIgnitionSenseCallback(TGpioCallback callback) { setCallback(WATCH_IGNITION, callback); }
void gpioDrvSetPowerButtonCallback(TGpioCallback callback) { setCallback(WATCH_POWER_BUTTON, callback); }
void gpioDrvSetAutoUpdateCallback(TGpioCallback callback) { setCallback(WATCH_AUTO_UPDATE, callback); }
void gpioDrvSetImplementStatusCallback(TGpioCallback callback) { setCallback(WATCH_IMPLEMENT, callback); }

uint32_t gpioDrvOpenedMask() { return gpio().opened.load(); }

void gpioDrvShutdown() {
  TGpioState& s = gpio();
  if (s.scan != 0) {
    s.stop = true;
    wakeScan();
    threadfunc::threadJoin(s.scan);
    s.scan = 0;
  }
  for (size_t row = 0; row < kSignalCount; ++row) {
    if (s.streams[row] != nullptr) std::fclose(s.streams[row]);
    if (s.fds[row] >= 0) ::close(s.fds[row]);
    s.streams[row] = nullptr;
    s.fds[row] = -1;
  }
  for (int& fd : s.pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (s.inotifyFd >= 0) ::close(s.inotifyFd);
  s.inotifyFd = -1;
  for (auto& callback : s.callbacks) callback = nullptr;
  for (int& last : s.lastValue) last = -1;
  s.opened = 0;
  s.done = false;
  s.stop = false;
}
