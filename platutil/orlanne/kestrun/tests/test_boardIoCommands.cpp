// Board I/O commands on the fake tree: analogue channels, PWM outputs on the platforms that have
// them, named outputs and inputs, GPIOs by number and the USB LEDs.
#include "kestrunTestSupport.h"

#include "hw_drv/src/adc128s.h"
#include "hw_drv/src/frqdriver.h"
#include "platform/linux/orlanne/gpio/src/gpioDrv.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"
#include "sim/teststation/lib/shellRecorder.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex g_lock;
std::vector<std::pair<unsigned long, uintptr_t>> g_requests;

int recordRequest(int, unsigned long code, uintptr_t argument) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_requests.push_back({code, argument});
  return 0;
}

struct TBoardTree : TKestrunTree {
  explicit TBoardTree(const std::string& platform) : TKestrunTree(platform) {
    gpioDrvInitAll();
    frqdrvSetIoctl(&recordRequest);
    std::lock_guard<std::mutex> guard(g_lock);
    g_requests.clear();
  }
  ~TBoardTree() {
    frqdrvSetIoctl(nullptr);
    frqdrvShutdown();
    adc128sShutdown();
    gpioDrvShutdown();
  }
  std::string gpio(int number) const { return readText(teststation::gpioValuePath(root, number)); }
};

}  // namespace

TEST_SUITE("prodtest") {
TEST_CASE("analogue channel reads give the latest sample and other channels 0") {
  TBoardTree tree("orlanne");
  writeText(teststation::adcChannelPath(tree.root, 3), "1234\n");
  REQUIRE(adc128sInit(0, 1023));
  for (int channel = 0; channel < 8; ++channel) adc128sConfig(channel, 10, nullptr, 0);
  TBytes reply;
  for (int i = 0; i < 1000 && reply != replyFrame(0x0601, {3, 0xD2, 0x04}); ++i) {
    reply = ask(testHandlerBoardIo, 0x0600, {3}).reply;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  CHECK(reply == replyFrame(0x0601, {3, 0xD2, 0x04}));
  CHECK(ask(testHandlerBoardIo, 0x0600, {9}).reply == replyFrame(0x0601, {9, 0, 0}));
  CHECK_FALSE(ask(testHandlerBoardIo, 0x0600, {3, 0}).lengthOk);
  // A status-only command after a reply answers the status only.
  CHECK(ask(testHandlerBoardIo, 0x0702, {99, 1}).state == SL_RESULT_DONE);
}

TEST_CASE("PWM commands exist on the platforms with PWM outputs and drive their device") {
  struct TCase {
    const char* platform;
    uint8_t identifier;
    bool owned;
    int device;  // PWM index driven, -1 none
  };
  const TCase cases[] = {{"quenby", 22, true, 1}, {"quenby", 23, true, 2}, {"tolbrek", 23, true, 2},
                         {"tolbrek", 22, true, -1}, {"harrowdale", 23, false, -1}, {"", 22, false, -1}};
  for (const TCase& c : cases) {
    CAPTURE(c.platform);
    CAPTURE(int(c.identifier));
    TBoardTree tree(c.platform);
    const TOutcome start = ask(testHandlerBoardIo, 0x0700, {c.identifier, 0x34, 0x12, 1});
    CHECK(start.owned == c.owned);
    if (!c.owned) continue;
    CHECK(start.state == SL_RESULT_DONE);
    const TOutcome stop = ask(testHandlerBoardIo, 0x0701, {c.identifier});
    CHECK(stop.state == SL_RESULT_DONE);
    std::lock_guard<std::mutex> guard(g_lock);
    if (c.device < 0) {
      CHECK(g_requests.empty());
      continue;
    }
    // Start: value then state; stop: value 100 then state 0 (each value request re-sends the state).
    const std::vector<std::pair<unsigned long, uintptr_t>> expected = {
        {PWMDEV_IOCTL_VALUE, 0x1234}, {PWMDEV_IOCTL_STATE, 0}, {PWMDEV_IOCTL_STATE, 1},
        {PWMDEV_IOCTL_VALUE, 100},    {PWMDEV_IOCTL_STATE, 1}, {PWMDEV_IOCTL_STATE, 0}};
    CHECK(g_requests == expected);
  }
}

TEST_CASE("named outputs drive their signals and system power 0 powers off") {
  TBoardTree tree("orlanne");
  teststation::TShellRecorder shell;
  struct TCase {
    uint8_t identifier;
    int gpio;
    const char* written;
  };
  const TCase cases[] = {{8, 140, "1"},    {9, 141, "1"},   {12, 149, "0\n"}, {16, 100, "0"},
                         {20, 95, "0\n"}, {21, 10, "0\n"}, {26, 106, "0\n"}, {27, 102, "1\n"}};
  for (const TCase& c : cases) {
    CAPTURE(int(c.identifier));
    writeText(teststation::gpioValuePath(tree.root, c.gpio), "");
    CHECK(ask(testHandlerBoardIo, 0x0702, {c.identifier, 1}).state == SL_RESULT_DONE);
    CHECK(tree.gpio(c.gpio) == c.written);
  }
  ask(testHandlerBoardIo, 0x0702, {18, 1});
  CHECK(shell.lines().empty());
  ask(testHandlerBoardIo, 0x0702, {18, 0});
  CHECK(shell.lines() == std::vector<std::string>{"shutdown -hP -t 0 0"});
}

TEST_CASE("named inputs answer their level as 0 or 1") {
  TBoardTree tree("orlanne");
  const std::pair<uint8_t, int> inputs[] = {{10, 24}, {11, 150}, {13, 26}, {14, 137}, {15, 170},
                                            {17, 153}, {19, 152}, {24, 65}, {25, 55}};
  for (const auto& [identifier, gpio] : inputs) {
    CAPTURE(int(identifier));
    writeText(teststation::gpioValuePath(tree.root, gpio), "1\n");
    CHECK(ask(testHandlerBoardIo, 0x0800, {identifier}).reply == replyFrame(0x0801, {identifier, 1}));
    writeText(teststation::gpioValuePath(tree.root, gpio), "0\n");
    CHECK(ask(testHandlerBoardIo, 0x0800, {identifier}).reply == replyFrame(0x0801, {identifier, 0}));
  }
  CHECK(ask(testHandlerBoardIo, 0x0800, {30}).reply == replyFrame(0x0801, {30, 0}));
}

TEST_CASE("the implement status of platform 4 comes from frequency device 65") {
  TBoardTree tree("tolbrek");
  writeText(teststation::gpioValuePath(tree.root, 65), "1\n");
  // No device: 0, whatever the GPIO says.
  CHECK(ask(testHandlerBoardIo, 0x0800, {24}).reply == replyFrame(0x0801, {24, 0}));
  writeText(tree.file("/dev/frqdev65"), "");
  ask(testHandlerBoardIo, 0x0800, {24});
  std::lock_guard<std::mutex> guard(g_lock);
  REQUIRE_FALSE(g_requests.empty());
  CHECK(g_requests.back().first == FRQDRV_IOCTL_STATE);
}

TEST_CASE("GPIOs by number and the USB LEDs of platform 10") {
  {
    TBoardTree tree("orlanne");
    CHECK(ask(testHandlerBoardIo, 0x0703, {102, 1}).state == SL_RESULT_DONE);
    CHECK(tree.gpio(102) == "1\n");
    writeText(teststation::gpioValuePath(tree.root, 24), "1\n");
    CHECK(ask(testHandlerBoardIo, 0x0704, {24}).reply == replyFrame(0x0705, {24, 1}));
    CHECK(ask(testHandlerBoardIo, 0x0704, {250}).reply == replyFrame(0x0705, {250, 0}));
    CHECK(ask(testHandlerBoardIo, 0x0703, {201, 1}).state == SL_RESULT_DONE);
  }
  TBoardTree tree("vantry");
  const std::string leds = tree.file("/sys/devices/platform/leds-gpio/leds/");
  CHECK(ask(testHandlerBoardIo, 0x0703, {102, 1}).state == SL_RESULT_DONE);
  CHECK(readText(leds + "usb:grn/brightness") == "1\n");
  CHECK(tree.gpio(102) != "1\n");
  ask(testHandlerBoardIo, 0x0703, {106, 0});
  CHECK(readText(leds + "usb:red/brightness") == "0\n");
  ask(testHandlerBoardIo, 0x0703, {24, 1});
  CHECK(tree.gpio(24) == "1\n");
}
}
