// Frequency-input and PWM-device driver: the device requests (codes and arguments through the
// recording hook), the PWM state kept across value changes, devices that are missing, the event
// flags and the interrupt thread's callbacks.
#include "hw_drv/src/frqdriver.h"

#include "platform/linux/base/src/files/deviceRoot.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TRequest {
  unsigned long code;
  uintptr_t value;  // the PWM requests' argument
};

std::mutex g_lock;
std::vector<TRequest> g_requests;
bool g_refuse = false;
uint32_t g_stateWord1 = 0;

int recordingIoctl(int fd, unsigned long code, uintptr_t argument) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_requests.push_back({code, argument});
  if (g_refuse) return -1;
  if (code == FRQDRV_IOCTL_STATE) reinterpret_cast<TFrqStateRequest*>(argument)->word1 = g_stateWord1;
  if (code == FRQDRV_IOCTL_EVENT) {
    // A FIFO stands in for the device: one byte is one event, its value the status word.
    uint8_t byte = 0;
    auto* event = reinterpret_cast<TFrqEventRequest*>(argument);
    event->word0 = 11;
    event->word1 = 22;
    pollfd slot{fd, POLLIN, 0};
    event->status = ::poll(&slot, 1, 0) == 1 && ::read(fd, &byte, 1) == 1 ? byte : 0;
  }
  return 0;
}

struct TFrqFixture {
  TestFolder folder;
  TFrqFixture() {
    ::mkdir(folder.file("dev").c_str(), 0755);
    for (const char* pwm : {"pwm8", "pwm9", "pwm10", "pwm11"}) writeText(folder.file("dev/") + pwm, "");
    filefunc::setDeviceRootForTest(folder.path());
    frqdrvSetIoctl(&recordingIoctl);
    std::lock_guard<std::mutex> guard(g_lock);
    g_requests.clear();
    g_refuse = false;
  }
  ~TFrqFixture() {
    frqdrvShutdown();
    frqdrvSetIoctl(nullptr);
    filefunc::setDeviceRootForTest("");
  }
  std::vector<TRequest> requests() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_requests;
  }
};

}  // namespace

TEST_SUITE("prodtest") {
TEST_CASE("PWM value requests send the remembered state again") {
  TFrqFixture fixture;
  REQUIRE(pwmDevSetValue(1, 100));
  REQUIRE(pwmDevSetState(1, 3));
  REQUIRE(pwmDevSetValue(1, 250));
  const std::vector<TRequest> seen = fixture.requests();
  REQUIRE(seen.size() == 5);
  CHECK(seen[0].code == PWMDEV_IOCTL_VALUE);
  CHECK(seen[0].value == 100);
  CHECK(seen[1].code == PWMDEV_IOCTL_STATE);
  CHECK(seen[1].value == 0);  // no state given yet
  CHECK(seen[2].value == 3);
  CHECK(seen[3].value == 250);
  CHECK(seen[4].code == PWMDEV_IOCTL_STATE);
  CHECK(seen[4].value == 3);

  CHECK_FALSE(pwmDevSetState(4, 1));
  CHECK_FALSE(pwmDevSetValue(-1, 100));
  // A refused state is not remembered.
  g_refuse = true;
  CHECK_FALSE(pwmDevSetState(1, 9));
  g_refuse = false;
  REQUIRE(pwmDevSetValue(1, 1));
  CHECK(fixture.requests().back().value == 3);
  // A device that is missing refuses and is looked for again next time.
  ::unlink(fixture.folder.file("dev/pwm11").c_str());
  CHECK_FALSE(pwmDevSetState(3, 1));
  writeText(fixture.folder.file("dev/pwm11"), "");
  CHECK(pwmDevSetState(3, 1));
}

TEST_CASE("frequency state of a missing device leaves the state untouched") {
  TFrqFixture fixture;
  uint8_t state = 0x5A;
  CHECK_FALSE(frqdrvGetState(65, &state));
  CHECK(state == 0x5A);
  CHECK(fixture.requests().empty());
  writeText(fixture.folder.file("dev/frqdev65"), "");
  g_stateWord1 = 0x1234;
  CHECK(frqdrvGetState(65, &state));
  CHECK(state == 0x34);
  CHECK(fixture.requests().back().code == FRQDRV_IOCTL_STATE);
  CHECK(frqdrvOpen(65));
  g_refuse = true;
  CHECK_FALSE(frqdrvConfig(65, 7, nullptr));
  CHECK(fixture.requests().back().code == FRQDRV_IOCTL_CONFIG);
}

TEST_CASE("frqdrvEventFlags maps the status bits") {
  const std::pair<uint32_t, uint8_t> cases[] = {{0, 0}, {1, 2}, {2, 4}, {4, 1}, {7, 7}, {8, 0}};
  for (const auto& [status, flags] : cases) CHECK(frqdrvEventFlags(status) == flags);
}

TEST_CASE("the interrupt thread calls the callback of the device that has an event") {
  TFrqFixture fixture;
  for (const char* name : {"dev/frqdev3", "dev/frqdev7"}) REQUIRE(::mkfifo(fixture.folder.file(name).c_str(), 0600) == 0);
  // Each FIFO is held open for writing by the test: the events.
  const int keep3 = ::open(fixture.folder.file("dev/frqdev3").c_str(), O_RDWR);
  const int keep7 = ::open(fixture.folder.file("dev/frqdev7").c_str(), O_RDWR);
  static std::atomic<int> device{-1};
  static std::atomic<int> flags{-1};
  static std::atomic<int> calls{0};
  auto callback = [](uint16_t number, uint32_t word0, uint32_t word1, uint8_t eventFlags) {
    if (word0 != 11 || word1 != 22) return;
    device = number;
    flags = eventFlags;
    ++calls;
  };
  REQUIRE(frqdrvConfig(3, 1, callback));
  REQUIRE(frqdrvConfig(7, 1, callback));
  REQUIRE(frqdrvInit());
  // The first pass reads one stale event per device; the real one comes after both.
  auto staleReads = [&fixture] {
    int reads = 0;
    for (const TRequest& request : fixture.requests()) reads += request.code == FRQDRV_IOCTL_EVENT ? 1 : 0;
    return reads;
  };
  for (int i = 0; i < 1000 && staleReads() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  REQUIRE(staleReads() == 2);
  const uint8_t status = 4;
  REQUIRE(::write(keep7, &status, 1) == 1);
  for (int i = 0; i < 1000 && calls == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  CHECK(calls == 1);
  CHECK(device == 7);
  CHECK(flags == 1);
  ::close(keep3);
  ::close(keep7);
}
}
