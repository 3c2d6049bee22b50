// The receiver of an angular-rate simulator on a boom CAN network: keeps the last turn rate the
// node sent, read by the boom network on demand. It sends nothing and never notifies.
#pragma once

#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>

#include "controller/hardware/src/modules/moduleSocket.h"
#include "controller/hardware/src/notify/subject.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

class AngularRateSimulator : public Subject {
public:
  static constexpr uint8_t ANGULAR_RATE = 0x01;

  // The service passes module address 210 (0xD2) and controller address 192 (0xC0).
  AngularRateSimulator(Observer* observer, const std::string& interface, int32_t moduleAddress,
                       int32_t controllerAddress);
  AngularRateSimulator(Observer* observer, const std::string& interface, int32_t moduleAddress,
                       int32_t controllerAddress, TWithoutThread);
  ~AngularRateSimulator() override;

  // Degrees per second; 0 before the first message.
  float getAngularRate();
  bool hasAngularRate() const { return m_valid.load(); }

  // One received frame; false when it was reported and dropped. Public for tests and fuzzing.
  bool handleFrame(const can_frame& frame);

private:
  static void* startRoutine(void* self);
  void* threadRoutine();
  void openSocket();
  void closeSocket();

  const int32_t m_controllerAddress;
  const int32_t m_moduleAddress;
  const std::string m_interface;
  threadfunc::mutex m_mutex;
  threadfunc::TThreadHandle m_thread = 0;
  std::atomic<bool> m_running{true};
  std::atomic<bool> m_valid{false};
  ModuleSocket m_socket;
  uint8_t m_sign = 0;
  uint8_t m_magnitude[2] = {0, 0};
};

}  // namespace Ardmoor
