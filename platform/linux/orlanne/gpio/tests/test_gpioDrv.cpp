// GPIO driver on the fake device tree: what each setter writes, the platform masks, the missing
// implement-status input, access by number, the power-off command and edge callbacks.
#include "platform/linux/orlanne/gpio/src/gpioDrv.h"

#include "platform/linux/base/src/files/deviceRoot.h"
#include "sim/teststation/lib/childExit.h"
#include "sim/teststation/lib/fakeTree.h"
#include "sim/teststation/lib/shellRecorder.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct TGpioTree {
  TestFolder folder;
  std::string root = folder.path();
  TGpioTree() {
    teststation::buildFakeTree(root, "", nullptr);
    filefunc::setDeviceRootForTest(root);
  }
  ~TGpioTree() {
    gpioDrvShutdown();
    filefunc::setDeviceRootForTest("");
  }
  std::string value(int gpio) const { return readText(teststation::gpioValuePath(root, gpio)); }
  void set(int gpio, const std::string& text) const { writeText(teststation::gpioValuePath(root, gpio), text); }
};

}  // namespace

TEST_SUITE("prodtest") {
TEST_CASE("gpio setters write their value files inverted or not and with or without a line end") {
  TGpioTree tree;
  gpioDrvInitAll();
  struct TCase {
    void (*setter)(BOOL8);
    int gpio;
    const char* whenTrue;
  };
  const TCase cases[] = {{gpioDrvBridgeEnable, 95, "0\n"}, {gpioDrvPowerRelay, 100, "0"},
                         {gpioDrvBuzzerHigh, 141, "1"},    {gpioDrvBuzzerLow, 140, "1"},
                         {gpioDrvUSB1_EN, 149, "0\n"},     {gpioDrvBacklightOn, 10, "0\n"},
                         {gpioDrvSetGPIO106, 106, "0\n"},  {gpioDrvSetGPIO55, 55, "0\n"},
                         {gpioDrvSetGPIO64, 64, "0\n"},    {gpioDrvSetGPIO136, 136, "0"},
                         {gpioDrvSetGPIO102, 102, "1\n"}};
  for (const TCase& c : cases) {
    CAPTURE(c.gpio);
    tree.set(c.gpio, "");
    c.setter(1);
    CHECK(tree.value(c.gpio) == c.whenTrue);
  }
  gpioDrvBridgeEnable(0);
  CHECK(tree.value(95) == "1\n");
}

TEST_CASE("gpio readers read the decimal level and the mask decides what is opened") {
  TGpioTree tree;
  tree.set(150, "1\n");
  tree.set(24, "1\n");
  gpioDrvInit(GPIO_MASK_USB1_STATUS);
  CHECK(gpioDrvOpenedMask() == GPIO_MASK_USB1_STATUS);
  CHECK(gpioDrvReadUSB1_status() == 1);
  CHECK(gpioDrvReadUSB1_5VFB() == 0);  // not opened: never read
  tree.set(150, "0\n");
  CHECK(gpioDrvReadUSB1_status() == 0);
  // A second initialisation opens nothing more.
  gpioDrvInit(GPIO_MASK_USB1_5VFB);
  CHECK(gpioDrvOpenedMask() == GPIO_MASK_USB1_STATUS);
  gpioDrvPowerRelay(1);  // not opened: no file is touched
  CHECK(tree.value(100) == "0\n");
}

TEST_CASE("gpio initialisation goes on without the implement-status input and stops without another") {
  TGpioTree tree;
  ::unlink(teststation::gpioValuePath(tree.root, 65).c_str());
  gpioDrvInit(GPIO_MASK_IMPLEMENT_STATUS | GPIO_MASK_IGNITION);
  CHECK(gpioDrvOpenedMask() == (GPIO_MASK_IMPLEMENT_STATUS | GPIO_MASK_IGNITION));
  CHECK(gpioDrvReadImplementStatus() == 0);
  gpioDrvShutdown();
  ::unlink(teststation::gpioValuePath(tree.root, 152).c_str());
  CHECK(teststation::childExitStatus([] { gpioDrvInit(GPIO_MASK_IGNITION); }) == 255);
}

TEST_CASE("gpio by number reads and writes and toggles any value file") {
  TGpioTree tree;
  tree.set(24, "1\n");
  CHECK(gpioDrvReadGPIO(24));
  CHECK_FALSE(gpioDrvReadGPIO(999));
  gpioDrvToggleGPIO(24);
  CHECK(tree.value(24) == "0\n");
  gpioDrvToggleGPIO(24);
  CHECK(tree.value(24) == "1\n");
  gpioDrvWriteGPIO(998, 1);  // no such GPIO: nothing happens
  CHECK_FALSE(pathExists(teststation::gpioValuePath(tree.root, 998)));
}

TEST_CASE("gpioDrvSystemPower powers off only for false") {
  teststation::TShellRecorder shell;
  gpioDrvSystemPower(1);
  CHECK(shell.lines().empty());
  gpioDrvSystemPower(0);
  CHECK(shell.lines() == std::vector<std::string>{"shutdown -hP -t 0 0"});
}

TEST_CASE("gpio edge callbacks report each change of a watched input once") {
  TGpioTree tree;
  gpioDrvInit(GPIO_MASK_IGNITION | GPIO_MASK_POWER_BUTTON);
  static std::atomic<int> calls{0};
  static std::atomic<int> level{-1};
  calls = 0;
  gpioDrvSetIgnitionSenseCallback([](uint8_t value) {
    level = value;
    ++calls;
  });
  auto waitCalls = [](int count) {
    for (int i = 0; i < 1000 && calls < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return calls.load();
  };
  // The callback joins the watch list through the wake pipe; an edge before that is not seen, so
  // the first level is written until it is reported (once: the level does not change).
  for (int i = 0; i < 200 && calls == 0; ++i) {
    tree.set(152, "1\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CHECK(calls == 1);
  CHECK(level == 1);
  tree.set(152, "1\n");  // the same level again: no call
  tree.set(153, "1\n");  // no callback for this one
  tree.set(152, "0\n");
  CHECK(waitCalls(2) == 2);
  CHECK(level == 0);
}
}
