// MEMS sensor test: the I3G4250D gyroscope and IIS328DQ accelerometer switched on through sysfs,
// their latest three-axis readings kept by one reader thread each from the input-event devices.
#include "platutil/orlanne/kestrun/src/testCommand.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"

#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// One input event as the board's 32-bit kernel delivers it.
struct TInputEvent {
  uint32_t seconds;
  uint32_t microseconds;
  uint16_t type;
  uint16_t code;
  int32_t value;
};
static_assert(sizeof(TInputEvent) == 16, "input event of the 32-bit board");

constexpr uint16_t kEventSyn = 0;
constexpr uint16_t kSynDropped = 3;
constexpr uint16_t kEventMisc = 4;

struct TSensor {
  const char* name;
  const char* device;
  const char* sysfs;
  const char* prefix;
  const char* enableName;  // how the enable message names the sensor
  std::mutex lock;
  int32_t axis[3] = {};
  threadfunc::TThreadHandle thread = 0;
};

struct TMems {
  TSensor gyro{"I3G4250D", "/dev/input/event1", "/sys/class/input/input1/device/", "SerMems_I3G4250D_EventHandler: ",
               "I3G4250D ", {}, {}, 0};
  TSensor accel{"IIS328DQ", "/dev/input/event0", "/sys/class/input/input0/device/", "SerMems_IIS328DQ_EventHandler: ",
                "IIS328DQ ", {}, {}, 0};
  std::atomic<bool> initialised{false};
  std::atomic<bool> stop{false};
  int stopPipe[2] = {-1, -1};  // wakes the readers to end them
};

TMems& mems() {
  static TMems state;
  return state;
}

void writeAttribute(const TSensor& sensor, const char* attribute, const char* text, const std::string& failure) {
  const std::string path = filefunc::devicePath(std::string(sensor.sysfs) + attribute);
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return;
  }
  std::fputs(text, out);
  std::fclose(out);
}

// Put together first: printing to the unbuffered stderr takes an 8 KiB buffer on the reader's stack.
void printError(const TSensor& sensor, const char* what) {
  const std::string line = std::string(sensor.prefix) + what + std::strerror(errno) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void readEvents(TSensor& sensor) {
  TMems& m = mems();
  const std::string path = filefunc::devicePath(sensor.device);
  // Non-blocking, so that a device without a writer never holds the thread in open or read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    printError(sensor, "open: ");
    return;
  }
  while (!m.stop.load()) {
    pollfd slots[2] = {{fd, POLLIN, 0}, {m.stopPipe[0], POLLIN, 0}};
    const int ready = ::poll(slots, 2, 1000);
    if (m.stop.load()) break;
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) {
      printError(sensor, "select: ");
      continue;
    }
    if ((slots[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    TInputEvent event;
    const ssize_t n = ::read(fd, &event, sizeof event);
    if (n < 0) {
      if (errno != EINTR && errno != EAGAIN) printError(sensor, "read: ");
      continue;
    }
    if (n == 0) {
      // Only a stand-in device ends (its last writer left): open it anew, which waits quietly
      // for the next writer instead of reporting the end again and again. The new descriptor
      // comes before the old one goes, so that the device never lacks its reader: a writer that
      // came back meanwhile would have its open refused, or its next event taken as a broken pipe.
      const int again = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (again < 0) printError(sensor, "open: ");
      ::close(fd);
      fd = again;
      if (fd < 0) return;
      continue;
    }
    if (size_t(n) < sizeof event) continue;
    if (event.type == kEventSyn && event.code == kSynDropped) {
      std::printf("code: SYN_DROPPED\n");
    } else if (event.type == kEventMisc && event.code <= 2) {
      std::lock_guard<std::mutex> guard(sensor.lock);
      sensor.axis[event.code] = event.value;
    }
  }
  ::close(fd);
}

void* SerMems_I3G4250D_EventHandler(void*) {
  readEvents(mems().gyro);
  return nullptr;
}

void* SerMems_IIS328DQ_EventHandler(void*) {
  readEvents(mems().accel);
  return nullptr;
}

void setUp(TSensor& sensor, threadfunc::TThreadFunction reader) {
  writeAttribute(sensor, "pollrate_ms", "50\n", std::string("Can't open 'pollrate' file for ") + sensor.name + ".");
  writeAttribute(sensor, "enable_device", "1\n",
                 std::string("Can't open 'enable_device' file for ") + sensor.enableName + ".");
  sensor.thread = threadfunc::ThreadCreate(99, reader, nullptr, 0, __FILE__, __LINE__, std::string("SerMems_") + sensor.name);
}

}  // namespace

void SerMems_Init() {
  TMems& m = mems();
  if (m.initialised.exchange(true)) return;
  for (TSensor* sensor : {&m.gyro, &m.accel}) {
    std::lock_guard<std::mutex> guard(sensor->lock);
    for (int32_t& value : sensor->axis) value = 0;
  }
  if (m.stopPipe[0] < 0 && ::pipe2(m.stopPipe, O_CLOEXEC) != 0) m.stopPipe[0] = m.stopPipe[1] = -1;
  m.stop = false;
  setUp(m.gyro, &SerMems_I3G4250D_EventHandler);
  setUp(m.accel, &SerMems_IIS328DQ_EventHandler);
  // A program that ends without SerMems_Shutdown would leave the readers running while exit
  // destroys what they use (this state, the device root, the thread runtime). Everything they
  // use exists by now, so an exit handler registered here runs before any of it is destroyed.
  static const bool joinAtExit = std::atexit(&SerMems_Shutdown) == 0;
  (void)joinAtExit;
}

bool testHandlerMems(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                     SerialLinkResult* result) {
  if (!mems().initialised.load()) SerMems_Init();
  static const TTestCommand kCommands[] = {{0x2A02, 0}, {0x2B00, 0}};
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  TSensor& sensor = code == 0x2A02 ? mems().accel : mems().gyro;
  TReplyData data;
  {
    std::lock_guard<std::mutex> guard(sensor.lock);
    for (int32_t value : sensor.axis) data.u32(uint32_t(value));
  }
  data.u8(1);
  testReply(result, code == 0x2A02 ? 0x2A03 : 0x2B01, data);
  return true;
}

void SerMems_Shutdown() {
  TMems& m = mems();
  m.stop = true;
  const char byte = 0;
  if (m.stopPipe[1] >= 0) (void)!::write(m.stopPipe[1], &byte, 1);
  for (TSensor* sensor : {&m.gyro, &m.accel}) {
    if (sensor->thread != 0) threadfunc::threadJoin(sensor->thread);
    sensor->thread = 0;
    std::lock_guard<std::mutex> guard(sensor->lock);
    for (int32_t& value : sensor->axis) value = 0;
  }
  for (int& fd : m.stopPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  m.stop = false;
  m.initialised = false;
}
