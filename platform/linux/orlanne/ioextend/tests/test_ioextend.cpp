// I/O-extender driver on a register window file: modes, levels, PWM periods and duty cycles,
// bridges and tristate controls, frequency inputs and their request cycle, raw registers and the
// validation that ends a process using the driver unopened.
#include "platform/linux/orlanne/ioextend/src/ioextend.h"

#include "platform/linux/base/src/files/deviceRoot.h"
#include "sim/teststation/lib/childExit.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct TWindow {
  TestFolder folder;
  TWindow() {
    ::mkdir(folder.file("dev").c_str(), 0755);
    writeText(folder.file("dev/uio0"), std::string(IOEXTEND_WINDOW_SIZE, '\0'));
    filefunc::setDeviceRootForTest(folder.path());
    REQUIRE(ioextend_Init());
  }
  ~TWindow() {
    ioextend_Shutdown();
    filefunc::setDeviceRootForTest("");
  }
};

uint32_t pwm(uint16_t offset) { return ioextend_ReadRegister(IOEXTEND_BLOCK_PWM, offset); }
uint32_t frq(uint16_t offset) { return ioextend_ReadRegister(IOEXTEND_BLOCK_FRQ, offset); }
uint32_t dio(uint16_t offset) { return ioextend_ReadRegister(IOEXTEND_BLOCK_DIO, offset); }

}  // namespace

TEST_SUITE("prodtest") {
TEST_CASE("ioextend PWM channels reach PWM mode through their frequency") {
  TWindow window;
  CHECK_FALSE(ioextend_ioConfig(44, IOEXTEND_MODE_PWM, 0, nullptr, 0));
  CHECK(pwm(PWM_GENCTRL) == 0);
  CHECK(ioextend_ioConfigPWM(44, 100));
  CHECK(pwm(PWM_GENCTRL) == 0x1);
  CHECK(pwm(PWM_PERIOD0) == 150000);
  CHECK(ioextend_ioMode(44) == IOEXTEND_MODE_PWM);
  CHECK(ioextend_ioSetPWMdutyCycle(44, 500, 0));
  CHECK(pwm(PWM_DUTY0) == 75000);
  CHECK(ioextend_ioSetPWMdutyCycle(44, 500, 1));
  CHECK(pwm(PWM_DUTY0) == (75000u | 0x80000000u));

  struct TCase {
    int io;
    uint16_t frequency;
    uint32_t period;
  };
  const TCase periods[] = {{48, 15000, 1000}, {45, 25, 600000}, {46, 1500, 10000}, {47, 15000, 0}, {47, 24, 0}};
  for (const TCase& c : periods) {
    CAPTURE(c.io);
    CHECK(ioextend_ioConfigPWM(c.io, c.frequency));
    CHECK(pwm(uint16_t(PWM_PERIOD0 + 0x10 * (c.io - 44))) == c.period);
  }
  CHECK_FALSE(ioextend_ioConfigPWM(49, 100));
  // Only the five channels have a duty cycle; a channel never put into PWM refuses one.
  CHECK_FALSE(ioextend_ioSetPWMdutyCycle(55, 100, 0));
  ioextend_Shutdown();
  REQUIRE(ioextend_Init());
  CHECK_FALSE(ioextend_ioSetPWMdutyCycle(45, 100, 0));
}

TEST_CASE("ioextend reset keeps the I/O table") {
  TWindow window;
  REQUIRE(ioextend_ioConfigPWM(44, 100));
  ioextend_Reset();
  CHECK(pwm(PWM_GENCTRL) == 0);
  CHECK(pwm(PWM_PERIOD0) == 0);
  CHECK(ioextend_ioMode(44) == IOEXTEND_MODE_PWM);
  CHECK(ioextend_ioConfigPWM(44, 100));
  CHECK(pwm(PWM_GENCTRL) == 0);  // still in PWM mode for the table: the bit is not set again
  CHECK(pwm(PWM_PERIOD0) == 150000);
  CHECK(ioextend_ioSetPWMdutyCycle(44, 1000, 0));
  CHECK(pwm(PWM_DUTY0) == 150000);
}

TEST_CASE("ioextend digital I/O levels follow the configured mode") {
  TWindow window;
  CHECK_FALSE(ioextend_ioSet(10, 1));  // still an input
  CHECK(ioextend_ioConfig(10, IOEXTEND_MODE_OUTPUT, 0, nullptr, 0));
  CHECK(dio(DIO_DIR0) == 1u << 9);
  CHECK(ioextend_ioSet(10, 1));
  CHECK(dio(DIO_OUT0) == 1u << 9);
  CHECK_FALSE(ioextend_ioRead(10));  // an output reads false
  CHECK(ioextend_ioConfig(35, IOEXTEND_MODE_OUTPUT, 0, nullptr, 0));
  CHECK(dio(DIO_DIR1) == 1u << 4);
  CHECK(ioextend_ioConfig(35, IOEXTEND_MODE_INPUT, 0, nullptr, 0));
  CHECK(dio(DIO_DIR1) == 0);
  ioextend_WriteRegister(IOEXTEND_BLOCK_DIO, DIO_IN1, 1u << 4);
  CHECK(ioextend_ioRead(35));

  CHECK(ioextend_ioConfig(48, IOEXTEND_MODE_INPUT, 0, nullptr, 0));
  CHECK(pwm(PWM_GENCTRL) == 0);
  CHECK_FALSE(ioextend_ioConfig(50, IOEXTEND_MODE_OUTPUT, 0, nullptr, 0));
  CHECK_FALSE(ioextend_ioConfig(56, IOEXTEND_MODE_INPUT, 0, nullptr, 0));
  CHECK(ioextend_ioConfig(56, IOEXTEND_MODE_PWM, 0, nullptr, 0));
  CHECK(pwm(PWM_GENCTRL) == 1u << 17);
  CHECK(ioextend_ioConfig(56, IOEXTEND_MODE_OUTPUT, 0, nullptr, 0));
  CHECK(pwm(PWM_GENCTRL) == 0);
  CHECK(ioextend_ioSet(56, 1));
  CHECK(pwm(PWM_PINVAL) == 1u << 17);
  ioextend_WriteRegister(IOEXTEND_BLOCK_PWM, PWM_PINVAL, 1u << 2);
  CHECK(ioextend_ioRead(51));
  // Frequency inputs read inverted.
  CHECK(ioextend_ioRead(66));
  ioextend_WriteRegister(IOEXTEND_BLOCK_FRQ, FRQ_PINVAL, 1);
  CHECK_FALSE(ioextend_ioRead(66));
  CHECK_FALSE(ioextend_ioConfig(10, 7, 0, nullptr, 0));
  CHECK_FALSE(ioextend_ioConfig(84, IOEXTEND_MODE_INPUT, 0, nullptr, 0));
}

TEST_CASE("ioextend bridges and tristate controls switch their bits") {
  TWindow window;
  CHECK(ioextend_ioBridegeControl(45, 1));
  CHECK(ioextend_ioBridegeControl(46, 1));
  CHECK(pwm(PWM_GENCTRL) == 0x300);
  CHECK(ioextend_ioBridegeControl(44, 0));
  CHECK(pwm(PWM_GENCTRL) == 0x200);
  CHECK_FALSE(ioextend_ioBridegeControl(48, 1));
  ioextend_Reset();
  CHECK(ioextend_ioTristateControl(59, 0));
  CHECK(pwm(PWM_GENCTRL) == 1u << 12);
  CHECK(ioextend_ioTristateControl(59, 1));
  CHECK(pwm(PWM_GENCTRL) == 0);
  CHECK(ioextend_ioTristateControl(65, 0));
  CHECK(pwm(PWM_GENCTRL) == 1u << 14);
  CHECK_FALSE(ioextend_ioTristateControl(60, 0));
  ioextend_Reset();
  // One failed step (44 cannot be a PWM output) does not stop the others.
  CHECK_FALSE(ioextend_ioConfigBridge(44, 45, 10, 11, 44, 100));
  CHECK(pwm(PWM_GENCTRL) == (1u | 0x100u));
  CHECK(pwm(PWM_PERIOD0) == 150000);
  CHECK(dio(DIO_OUT0) == ((1u << 9) | (1u << 10)));
}

TEST_CASE("ioextend frequency inputs: slot times and requests and the update cycle") {
  TWindow window;
  CHECK_FALSE(ioextend_ioSetSlotTime(66, 1));
  CHECK_FALSE(ioextend_ioSetSlotTime(66, 401));
  CHECK_FALSE(ioextend_ioSetSlotTime(65, 10));
  CHECK(ioextend_ioSetSlotTime(66, 2));
  CHECK(ioextend_ioSetSlotTime(83, 400));
  CHECK(frq(uint16_t(FRQ_CTRL0 + 0x10 * 17)) == 400);

  static std::vector<std::pair<uint32_t, uint32_t>> calls;
  calls.clear();
  ioextend_WriteRegister(IOEXTEND_BLOCK_FRQ, FRQ_IRQSTAT, 1u << 4);
  REQUIRE(ioextend_ioConfig(70, IOEXTEND_MODE_FREQUENCY, 50, [](uint32_t word, uint32_t user) {
    calls.push_back({word, user});
  }, 9));
  CHECK(frq(FRQ_IRQSTAT) == 0);  // configuring clears a request left over
  CHECK(frq(FRQ_GENCTRL) == 1u << 4);
  CHECK(frq(uint16_t(FRQ_CTRL0 + 0x40)) == 50);
  CHECK(ioextend_ioMode(70) == IOEXTEND_MODE_INPUT);
  ioextend_WriteRegister(IOEXTEND_BLOCK_FRQ, uint16_t(FRQ_DATA0 + 0x40), 0xABCD);
  ioextend_WriteRegister(IOEXTEND_BLOCK_FRQ, FRQ_IRQSTAT, 0x30);
  ioextend_Update();
  REQUIRE(calls.size() == 1);
  CHECK(calls[0].first == 0xABCD);
  CHECK(calls[0].second == 9);
  CHECK(frq(FRQ_IRQSTAT) == 0x10);  // the acknowledgement is the channel's bit alone

  BOOL8 pending = 0;
  uint32_t status = 0;
  CHECK(ioextend_ioGetIrqStatus(70, &pending, &status));
  CHECK(pending == 1);
  CHECK(status == 0x10);
  CHECK_FALSE(ioextend_ioGetIrqStatus(65, &pending, &status));
  ioextend_ioClearIrqReq(0x3);
  CHECK(frq(FRQ_IRQSTAT) == 0x13);
  ioextend_ioEnableFrequencyInputIrq(1);
  CHECK(frq(FRQ_GENCTRL) == (0x80000000u | 0x10u));

  BOOL8 a = 0, b = 0;
  uint32_t field9 = 0, field21 = 0;
  ioextend_ioInterpretFrequencyData(0xC0000201u, &a, &b, &field9, &field21);
  CHECK((a == 1 && b == 1 && field9 == 1 && field21 == 1));
  ioextend_WriteRegister(IOEXTEND_BLOCK_FRQ, FRQ_DATA0, 0x00000400u);
  CHECK(ioextend_ioGetFrequencyData(66, 1, &a, &b, &field9, &field21));
  CHECK((a == 0 && b == 0 && field9 == 0 && field21 == 2));
  CHECK((frq(FRQ_IRQSTAT) & 1u) == 1u);
  CHECK_FALSE(ioextend_ioGetFrequencyData(84, 0, &a, &b, &field9, &field21));
  CHECK((field9 == 0 && field21 == 0));
}

TEST_CASE("ioextend raw registers and identification and build date") {
  TWindow window;
  ioextend_WriteRegister(IOEXTEND_BLOCK_FRQ, 0x13, 0x55);
  CHECK(frq(FRQ_CTRL0) == 0x55);
  CHECK(ioextend_ReadRegister(5, 0) == 0);
  ioextend_WriteRegister(0, 0, 1);
  ioextend_WriteRegister(IOEXTEND_BLOCK_ID, ID_VERSION, (3u << 11) | (12u << 5) | 7u);
  uint8_t first = 0, second = 0, third = 0;
  CHECK(ioextend_GetVersion(&first, &second, &third));
  CHECK((first == 3 && second == 12 && third == 7));
  CHECK_FALSE(ioextend_GetVersion(&first, nullptr, &third));
  ioextend_WriteRegister(IOEXTEND_BLOCK_ID, ID_BUILDDATE, (15u << 26) | (6u << 22) | (23u << 16) | (10u << 6) | 45u);
  TIoextendDate date{};
  TIoextendTime time{};
  CHECK(ioextend_GetBuildDate(&date, &time));
  CHECK((date.day == 15 && date.month == 6 && date.year == 2023));
  CHECK((time.hour == 10 && time.minute == 45 && time.second == 0));
  CHECK(std::string(ioextend_GetInfoText()) == "unsupported");
}

TEST_CASE("ioextend used before its opening ends the process with status 1") {
  ioextend_Shutdown();
  CHECK(ioextend_ReadRegister(IOEXTEND_BLOCK_ID, 0) == 0);
  CHECK_FALSE(ioextend_GetVersion(nullptr, nullptr, nullptr));
  ioextend_Reset();
  const std::vector<std::function<void()>> checked = {
      [] { ioextend_ioRead(10); },  [] { ioextend_ioSet(10, 1); },    [] { ioextend_ioConfig(1, 0, 0, nullptr, 0); },
      [] { ioextend_Update(); },    [] { ioextend_ioConfigPWM(44, 100); },
      [] { ioextend_ioInterpretFrequencyData(0, nullptr, nullptr, nullptr, nullptr); }};
  for (const auto& call : checked) CHECK(teststation::childExitStatus(call) == 1);
  filefunc::setDeviceRootForTest("/nonexistent-root-for-test");
  CHECK(teststation::childExitStatus([] { ioextend_Init(); }) == 1);
  filefunc::setDeviceRootForTest("");
}
}
