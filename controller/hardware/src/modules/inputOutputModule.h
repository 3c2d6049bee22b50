// The driver of the input/output module on a boom CAN network: asks its versions, configures it,
// polls the boom pressure sensor's count and supervises the module and the sensor.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "controller/hardware/src/modules/moduleSocket.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "controller/hardware/src/notify/subject.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

class InputOutputModule : public Subject {
public:
  enum : int { EventLost = 1, EventPressure = 2, EventSensorMissing = 3 };
  enum : uint8_t {
    IOMdataRequest = 0x00,
    IOMsoftwareVersionRequest = 0x01,
    IOMconfigure = 0x02,
    IOMprotocolVersionRequest = 0xFD,
    IOMdata = 0x00,
    IOMsoftwareVersion = 0x01,
    IOMprotocolVersionInfo = 0xFD,
    IOMackMsg = 0xFE,
  };
  static constexpr uint32_t kModuleAddress = 0xA2;
  static constexpr uint32_t kControllerAddress = 0xC0;
  static constexpr uint32_t kErrorMissing = 5;
  static constexpr uint32_t kErrorSensorMissing = 6;
  static constexpr uint32_t kKind = 4;
  // A count at or below this means no pressure sensor.
  static constexpr uint32_t kMissingThreshold = 366;

  // The two numbers are the configuration's addresses; the module's are fixed.
  InputOutputModule(Observer* observer, const std::string& interface, int32_t a, int32_t b);
  InputOutputModule(Observer* observer, const std::string& interface, int32_t a, int32_t b, TWithoutThread);
  ~InputOutputModule() override;

  int32_t popEvent();
  PulsaraError popError();
  void resetAlarms();
  uint16_t getPressureCount();
  unsigned getProtocolVersionMajor();
  unsigned getProtocolVersionMinor();
  unsigned getSoftwareVersionMajor();
  unsigned getSoftwareVersionMinor();
  unsigned getSoftwareVersionLetter();

  // One received frame as the module thread decodes it; the request to send next, or -1 for none.
  // Public for the tests and the fuzz target.
  int handleFrame(const can_frame& frame);

private:
  static void* startRoutine(void* self);
  void* threadRoutine();
  void openSocket();
  void closeSocket();
  void communicationLost();

  const std::string m_interface;
  std::deque<int32_t> m_events;
  PulsaraErrorList m_errors;
  threadfunc::mutex m_mutex;
  threadfunc::TThreadHandle m_thread = 0;
  bool m_answering = false;
  std::atomic<bool> m_running{true};
  ModuleSocket m_socket;
  uint8_t m_data[2] = {0, 0};
  uint8_t m_protocolVersion[2] = {0, 0};
  uint8_t m_softwareVersion[3] = {0, 0, 0};
};

}  // namespace Ardmoor
