// Analogue-converter driver on a fake IIO folder: samples, the changed flag, missing files, the
// no-hardware mode, channel range and use before initialisation.
#include "hw_drv/src/adc128s.h"

#include "platform/linux/base/src/files/deviceRoot.h"
#include "sim/teststation/lib/childExit.h"
#include "sim/teststation/lib/fakeTree.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct TAdcTree {
  TestFolder folder;
  std::string root = folder.path();
  TAdcTree() {
    teststation::buildFakeTree(root, "", nullptr);
    filefunc::setDeviceRootForTest(root);
  }
  ~TAdcTree() {
    adc128sShutdown();
    filefunc::setDeviceRootForTest("");
  }
};

// Waits until the channel's latest sample is the value.
bool sampleBecomes(int channel, uint16_t value) {
  for (int i = 0; i < 1000; ++i) {
    uint16_t seen = 0xFFFF;
    adc128sRead(channel, &seen);
    if (seen == value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

TEST_SUITE("prodtest") {
TEST_CASE("adc128s samples a channel file and reports a change once") {
  TAdcTree tree;
  writeText(teststation::adcChannelPath(tree.root, 3), "1234\n");
  REQUIRE(adc128sInit(0, 1023));
  CHECK(readText(tree.root + "/sys/devices/platform/omap2_mcspi.2/spi_master/spi2/spi2.0/iio:device0/buffer/enable") ==
        "0\n");
  uint16_t value = 77;
  // Configured but not sampled yet: 0, which differs from nothing picked up before.
  REQUIRE(adc128sConfig(3, 10, nullptr, 0));
  CHECK(adc128sRead(3, &value));
  REQUIRE(sampleBecomes(3, 1234));
  CHECK_FALSE(adc128sRead(3, &value));
  CHECK(value == 1234);
  writeText(teststation::adcChannelPath(tree.root, 3), "4095\n");
  REQUIRE(sampleBecomes(3, 4095));
  CHECK_FALSE(adc128sRead(3, &value));

  value = 5;
  CHECK_FALSE(adc128sRead(8, &value));
  CHECK(value == 5);
  CHECK_FALSE(adc128sConfig(-1, 10, nullptr, 0));
}

TEST_CASE("adc128s samples a channel set up while the reader task sleeps without waiting out that sleep") {
  TAdcTree tree;
  writeText(teststation::adcChannelPath(tree.root, 2), "777\n");
  REQUIRE(adc128sInit(0, 1023));
  // With no channel set up the task plans to sleep a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto configured = std::chrono::steady_clock::now();
  REQUIRE(adc128sConfig(2, 10, nullptr, 0));
  REQUIRE(sampleBecomes(2, 777));
  CHECK(std::chrono::steady_clock::now() - configured < std::chrono::milliseconds(600));
}

TEST_CASE("adc128s callbacks get every sample and a missing file samples 0") {
  TAdcTree tree;
  ::unlink(teststation::adcChannelPath(tree.root, 5).c_str());
  static std::atomic<int> calls{0};
  static std::atomic<int> last{-1};
  static std::atomic<uint32_t> argumentSeen{0};
  calls = 0;
  REQUIRE(adc128sInit(0, 1023));
  REQUIRE(adc128sConfig(5, 10, [](uint32_t argument, uint16_t sample) {
    argumentSeen = argument;
    last = sample;
    ++calls;
  }, 42));
  for (int i = 0; i < 1000 && calls < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  CHECK(calls >= 3);
  CHECK(last == 0);
  CHECK(argumentSeen == 42);
  // The file appears later: the next due sample opens it.
  writeText(teststation::adcChannelPath(tree.root, 5), "321\n");
  CHECK(sampleBecomes(5, 321));
}

TEST_CASE("adc128s without hardware opens no file") {
  TAdcTree tree;
  writeText(teststation::adcChannelPath(tree.root, 0), "999\n");
  adc128sNoHardware();
  REQUIRE(adc128sInit(0, 1023));
  REQUIRE(adc128sConfig(0, 10, nullptr, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  uint16_t value = 1;
  adc128sRead(0, &value);
  CHECK(value == 0);
}

TEST_CASE("adc128s configured before its initialisation ends the process") {
  CHECK(adc128sConfig(8, 10, nullptr, 0) == 0);
  CHECK(teststation::childExitStatus([] { adc128sConfig(0, 10, nullptr, 0); }) == 1);
}
}
