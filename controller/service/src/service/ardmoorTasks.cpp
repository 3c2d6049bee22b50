// The command thread's tasks: the gyroscope zero reset, the two watchdogs that turn the alive LED
// steady red when the service stalls, the blinking LEDs, and the GPIO value files behind them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "controller/service/src/service/ardmoor.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace Ardmoor {

namespace {
// The board the LEDs are driven on; a desktop build would name "Desktop" and write nothing.
constexpr const char* kBuildPlatform = "TAM3517";
}  // namespace

bool Ardmoor::taskAliveWatchdog(ArdmoorTask task) {
  switch (task) {
    case TaskStop:
      return false;
    case TaskGyroReset:
      resetGyroscope();
      restartTimer(TaskGyroReset, m_gyroResetInterval, false);
      break;
    case TaskInitWatchdog:
      std::cout << " Ardmoor::AMTaskAliveInitWatchdog t=" << rtkTimeMs() << std::endl;
      stopTimer(TaskAliveLed);
      setAliveGreenLED(false);
      setAliveRedLED(true);
      break;
    case TaskAliveWatchdog:
      std::cout << " Ardmoor::AMTaskAliveWatchdog " << m_watchdogFactor * m_regulation->getUpdateInterval()
                << " t=" << rtkTimeMs() << std::endl;
      stopTimer(TaskAliveLed);
      setAliveGreenLED(false);
      setAliveRedLED(true);
      break;
    case TaskAliveLed:
      m_aliveLed = !m_aliveLed;
      setAliveGreenLED(m_aliveLed);
      break;
    case TaskEthernetLed:
      m_ethernetLed = !m_ethernetLed;
      setEthernet1LED(m_ethernetLed);
      break;
    default:
      break;
  }
  return true;
}

void Ardmoor::writeLed(const char* gpio, const char* operation, bool on) {
  if (std::strcmp(kBuildPlatform, "Desktop") == 0) return;
  const std::string path = filefunc::devicePath(std::string("/sys/class/gpio/") + gpio + "/value");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    std::cerr << "Ardmoor::" << operation << "() reports open error (" << gpio << "): " << std::strerror(errno)
              << std::endl;
    return;
  }
  if (::write(fd, on ? "1" : "0", 1) == -1)
    std::cerr << "Ardmoor::" << operation << "() reports write error (" << gpio << "): " << std::strerror(errno)
              << std::endl;
  ::close(fd);
}

void Ardmoor::setAliveGreenLED(bool on) { writeLed("gpio97", "setAliveGreenLED", on); }
void Ardmoor::setAliveRedLED(bool on) { writeLed("gpio96", "setAliveRedLED", on); }
void Ardmoor::setEthernet1LED(bool on) { writeLed("gpio100", "setEthernet1LED", on); }

}  // namespace Ardmoor
