// kestrun's start-up, the serial command link at the console's speed, the handler registration
// and the main loop.
#include "platutil/orlanne/kestrun/src/kestrunStartup.h"

#include "platutil/orlanne/kestrun/src/canTestPorts.h"
#include "platutil/orlanne/kestrun/src/platformDetect.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"

#include "base/src/serial/comport.h"
#include "base/src/serial/comselect.h"
#include "base/src/serial/serialLink.h"
#include "hw_drv/src/adc128s.h"
#include "hw_drv/src/deviceShell.h"
#include "platform/linux/orlanne/gpio/src/gpioDrv.h"
#include "platform/linux/orlanne/ioextend/src/ioextend.h"
#include "platform/linux/orlanne/serial/src/comLinux.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <time.h>

#include <cstdio>
#include <string>

namespace {

constexpr uint16_t kConsolePort = 0;
constexpr uint16_t kSecondPort = 2;
constexpr uint16_t kRxBuffer = 1000;
constexpr uint16_t kTxBuffer = 8000;

int g_platform = PLATFORM_NONE;

// The serial command link opens its port at the library's 9600 baud; kestrun's console link runs
// at 115200. While the link opens, this driver entry of port 0 hands the console's line codes
// to the serial-port driver instead, so the port is set once, at the right speed.
bool g_linkOpening = false;

bool consoleDriver(ComDriverRequest* request, uint32_t device) {
  if (g_linkOpening && request != nullptr && request->command == COM_SET_LINE) {
    uint32_t codes[4] = {7, 3, 2, 0};
    ComDriverRequest console{COM_SET_LINE, reinterpret_cast<uintptr_t>(codes)};
    return comLinuxDriver(&console, device);
  }
  return comLinuxDriver(request, device);
}

void registerHandlers(const TPlatformSetUp& setUp) {
  serialLinkRegisterHandler(testHandlerStandard);
  serialLinkRegisterHandler(testHandlerConsole);
  if (setUp.registerTest) serialLinkRegisterHandler(testHandlerIoExtender);
  serialLinkRegisterHandler(testHandlerUsbStick);
  serialLinkRegisterHandler(testHandlerBoardIo);
  serialLinkRegisterHandler(testHandlerDisplay);
  serialLinkRegisterHandler(testHandlerSerialCan);
  serialLinkRegisterHandler(testHandlerRtc);
  serialLinkRegisterHandler(testHandlerTouchCalibration);
  serialLinkRegisterHandler(testHandlerNetworkAddress);
  SerMems_Init();
  serialLinkRegisterHandler(testHandlerMems);
}

}  // namespace

int kestrunStartup() {
  std::printf("Starting kestrun\n");
  std::printf("%s, %s\n", __DATE__, __TIME__);
  std::printf("Kestrun version:%d, build for platform: %d\n", int(KESTRUN_VERSION), int(KESTRUN_BUILD_FOR_PLATFORM));
  std::fflush(stdout);

  g_platform = platformFromProductFile();
  const TPlatformSetUp& setUp = platformSetUp(g_platform);

  adc128sInit(0, 1023);
  for (int channel = 0; channel < ADC128S_CHANNELS; ++channel) adc128sConfig(channel, 10, nullptr, 0);

  if (g_platform == PLATFORM_VELA) std::printf("kestrun for %s\n", "PLATFORM_VELA");
  if (setUp.gpio == TGpioSetUp::Mask) gpioDrvInit(setUp.gpioMask);
  else if (setUp.gpio == TGpioSetUp::All) gpioDrvInitAll();

  if (setUp.ioExtender) ioextend_Init();

  rtkInit();
  comportInit();
  comselectSetMask(0);

  canTestInit(setUp);

  consoleToTestMode();

  comportOpen(kConsolePort, consoleDriver, kRxBuffer, kTxBuffer, nullptr, nullptr, 0);
  comportSetParameters(kConsolePort, 7, 3, 2, 0);

  if (setUp.serialPort2) {
    if (!comportOpen(kSecondPort, comLinuxDriver, kRxBuffer, kTxBuffer, nullptr, nullptr, 2)) {
      std::printf("COM3 open falied\n");
    }
    comportSetParameters(kSecondPort, 4, 3, 2, 0);
    hwdrv::shellRun("/bin/stty -F " + hwdrv::shellDevicePath("/dev/ttyO2") + " sane");
  }

  g_linkOpening = true;
  serialLinkOpen(kConsolePort);
  g_linkOpening = false;

  registerHandlers(setUp);
  std::fflush(stdout);
  return g_platform;
}

void kestrunLoopStep() {
  if (platformSetUp(g_platform).ioExtender) ioextend_Update();
  const timespec pause{0, 10000000};
  nanosleep(&pause, nullptr);
  serialLinkPoll();
}

void kestrunRun(const std::atomic<bool>& stop) {
  while (!stop.load()) kestrunLoopStep();
}
