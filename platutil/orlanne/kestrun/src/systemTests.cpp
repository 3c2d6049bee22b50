// Console, USB-stick, clock and network test commands.
#include "platutil/orlanne/kestrun/src/testCommand.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"

#include "hw_drv/src/deviceShell.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <sys/stat.h>

#include <string>

namespace {

constexpr uint16_t kYearBase = 1998;  // the clock commands count years from here

std::string printkLine(int level) {
  return "echo " + std::to_string(level) + " > " + hwdrv::shellDevicePath("/proc/sys/kernel/printk");
}

std::string consoleStty(const char* setting) {
  return std::string("/bin/stty -F ") + hwdrv::shellDevicePath("/dev/ttyO0") + " " + setting;
}

}  // namespace

void consoleToTestMode() {
  hwdrv::shellRun(printkLine(7));
  for (const char* setting : {"raw", "-echo", "-echoe", "-echok"}) hwdrv::shellRun(consoleStty(setting));
}

bool testHandlerStandard(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                         SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x0000, 1}};
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  testReply(result, 0x0001, TReplyData().u8(KESTRUN_BUILD_FOR_PLATFORM).u8(KESTRUN_VERSION));
  return true;
}

bool testHandlerConsole(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                        SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x2900, 0}, {0x2901, 0}};
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  if (code == 0x2900) {
    consoleToTestMode();
  } else {
    hwdrv::shellRun(printkLine(6));
    for (const char* setting : {"-raw", "echo", "echoe", "echok"}) hwdrv::shellRun(consoleStty(setting));
    if (hwdrv::shellRun("pidof appl.kestrun > /dev/null").succeeded()) {
      for (int i = 0; i < 3; ++i) hwdrv::shellRun("sync");
      // Ends this agent: the test station gets no status for the command.
      hwdrv::shellRun("kill `pidof appl.kestrun` > /dev/null");
    }
  }
  testDone(result);
  return true;
}

bool testHandlerUsbStick(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                         SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x2600, 1}};
  static uint32_t stick = 0;
  static uint8_t found = 0;
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  stick = testData(frame, 0);
  found = 0;
  // Only the two sockets have a stick: any other number finds nothing.
  const char* path = stick == 0 ? "/media/sda1/usb_test.txt" : stick == 1 ? "/media/sdb1/usb_test.txt" : nullptr;
  struct stat info;
  if (path != nullptr && ::stat(filefunc::devicePath(path).c_str(), &info) == 0) found = 1;
  testReply(result, 0x2601, TReplyData().u8(uint8_t(stick & 0xFF)).u8(found));
  return true;
}

bool testHandlerRtc(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                    SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x0D00, 8}, {0x0D01, 0}};
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  if (code == 0x0D00) {
    rtkSetTimeOfDay(TRtkTime{testData(frame, 0), testData(frame, 1), testData(frame, 2)});
    TRtkDate date{};
    date.day = testData(frame, 3);
    date.month = testData(frame, 4);
    date.year = uint16_t(kYearBase + testData16(frame, 5));
    date.weekday = testData(frame, 7);
    rtkSetDate(date);
    hwdrv::shellRun("/sbin/hwclock --systohc");
    hwdrv::shellRun("/etc/init.d/save-rtc.sh");
    testDone(result);
    return true;
  }
  const TRtkTime time = rtkGetTimeOfDay();
  TRtkDate date{};
  rtkGetDate(&date);
  testReply(result, 0x0D02,
            TReplyData()
                .u8(time.hour)
                .u8(time.minute)
                .u8(time.second)
                .u8(date.day)
                .u8(date.month)
                .u16(uint16_t(date.year - kYearBase))
                .u8(date.weekday));
  return true;
}

bool testHandlerNetworkAddress(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                               SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x2700, 1}};
  static uint8_t interface = 0;
  static uint8_t present = 0;
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  interface = testData(frame, 0);
  present = 0;
  if (interface <= 1) {
    const std::string line = std::string("ifconfig eth") + char('0' + interface) +
                             " | grep \"inet addr\" | awk -F: '{print $2}' | awk '{print $1}'";
    const hwdrv::TShellResult run = hwdrv::shellRun(line, true);
    present = run.started && !run.output.empty() ? 1 : 0;
  }
  testReply(result, 0x2701, TReplyData().u8(interface).u8(present));
  return true;
}
