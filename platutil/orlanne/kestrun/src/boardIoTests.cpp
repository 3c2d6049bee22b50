// Board I/O test commands: analogue channels, the PWM outputs, named board outputs and inputs,
// GPIOs by number and the USB LEDs.
#include "platutil/orlanne/kestrun/src/platformDetect.h"
#include "platutil/orlanne/kestrun/src/testCommand.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"

#include "hw_drv/src/adc128s.h"
#include "hw_drv/src/frqdriver.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/orlanne/gpio/src/gpioDrv.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kGreenLed = "/sys/devices/platform/leds-gpio/leds/usb:grn/brightness";
constexpr const char* kRedLed = "/sys/devices/platform/leds-gpio/leds/usb:red/brightness";

bool hasPwm() {
  const int code = platformFromProductFile();
  return code == PLATFORM_QUENBY || code == PLATFORM_TOLBREK;
}

// The PWM device index of a PWM identifier on this platform, -1 for none.
int pwmIndex(uint8_t identifier) {
  const int code = platformFromProductFile();
  if (identifier == 22 && code == PLATFORM_QUENBY) return 1;
  if (identifier == 23 && (code == PLATFORM_QUENBY || code == PLATFORM_TOLBREK)) return 2;
  return -1;
}

void setNamedOutput(uint8_t identifier, uint8_t level) {
  switch (identifier) {
    case 8: gpioDrvBuzzerLow(level); break;
    case 9: gpioDrvBuzzerHigh(level); break;
    case 12: gpioDrvUSB1_EN(level); break;
    case 16: gpioDrvPowerRelay(level); break;
    case 18: gpioDrvSystemPower(level); break;
    case 20: gpioDrvBridgeEnable(level); break;
    case 21: gpioDrvBacklightOn(level); break;
    case 26: gpioDrvSetGPIO106(level); break;
    case 27: gpioDrvSetGPIO102(level); break;
    default: break;
  }
}

int readNamedInput(uint8_t identifier) {
  switch (identifier) {
    case 10: return gpioDrvReadUSB1_5VFB();
    case 11: return gpioDrvReadUSB1_status();
    case 13: return gpioDrvReadUSB2_5VFB();
    case 14: return gpioDrvReadUSB2_status();
    case 15: return gpioDrvReadAuto_update();
    case 17: return gpioDrvReadPowerButtonSense();
    case 19: return gpioDrvReadIgnitionSense();
    case 24:
      if (platformFromProductFile() == PLATFORM_TOLBREK) {
        uint8_t state = 0;
        return frqdrvGetState(65, &state) ? state : 0;
      }
      return gpioDrvReadImplementStatus();
    case 25: return gpioDrvReadGPIO55();
    default: return 0;
  }
}

}  // namespace

void serIo_SetLed(const char* path, uint8_t value) {
  const std::string file = filefunc::devicePath(path);
  FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) {
    std::printf("serIo_SetLed() error opening %s for writing.\n", path);
    return;
  }
  if (std::fprintf(out, "%u\n", unsigned(value)) < 0) std::printf("serIo_SetLed() error writing to %s\n", path);
  std::fflush(out);
  std::fclose(out);
}

bool testHandlerBoardIo(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                        SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x0600, 1}, {0x0700, 4}, {0x0701, 1}, {0x0702, 2},
                                           {0x0703, 2}, {0x0704, 1}, {0x0800, 1}};
  // The PWM commands exist only where the board has the PWM outputs.
  if ((code == 0x0700 || code == 0x0701) && !hasPwm()) {
    if (phase == SL_PHASE_ID && result != nullptr) result->resultCode = SL_RESULT_UNKNOWN;
    return false;
  }
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;

  const uint8_t identifier = testData(frame, 0);
  switch (code) {
    case 0x0600: {
      uint16_t value = 0;
      if (identifier < ADC128S_CHANNELS) adc128sRead(identifier, &value);
      testReply(result, 0x0601, TReplyData().u8(identifier).u16(value));
      return true;
    }
    case 0x0700:
    case 0x0701: {
      const int index = pwmIndex(identifier);
      if (index >= 0) {
        const bool start = code == 0x0700;
        pwmDevSetValue(index, start ? testData16(frame, 1) : 100);
        pwmDevSetState(index, start ? testData(frame, 3) : 0);
      }
      break;
    }
    case 0x0702:
      setNamedOutput(identifier, testData(frame, 1));
      break;
    case 0x0703:
      if (identifier > 200) break;
      if (platformFromProductFile() == PLATFORM_VANTRY && (identifier == 102 || identifier == 106)) {
        serIo_SetLed(identifier == 102 ? kGreenLed : kRedLed, testData(frame, 1));
      } else {
        gpioDrvWriteGPIO(identifier, testData(frame, 1));
      }
      break;
    case 0x0704: {
      const uint8_t level = identifier <= 200 && gpioDrvReadGPIO(identifier) ? 1 : 0;
      testReply(result, 0x0705, TReplyData().u8(identifier).u8(level));
      return true;
    }
    case 0x0800:
      testReply(result, 0x0801, TReplyData().u8(identifier).u8(readNamedInput(identifier) != 0 ? 1 : 0));
      return true;
    default:
      break;
  }
  testDone(result);
  return true;
}
