// The driver of one boom interface module on a boom CAN network: polls its versions and the
// section switch states, supervises its presence and reports changes to the boom network.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "controller/hardware/src/modules/moduleSocket.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "controller/hardware/src/notify/subject.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

class BoomInterfaceModule : public Subject {
public:
  enum : int { EventLost = 1, EventSoftwareVersion = 2, EventStatus = 3 };
  enum : uint8_t {
    REQUEST_VERSION_PROTOCOL = 0x14,
    REQUEST_VERSION_SOFTWARE = 0x13,
    REQUEST_BOOM_STATUS = 0x09,
    REPLY_BOOM_STATUS = 0x25,
    REPLY_VERSION_SOFTWARE = 0x26,
    REPLY_VERSION_PROTOCOL = 0x27,
  };
  static constexpr int kMaxSections = 15;
  static constexpr int kControllerAddress = 0xFA;
  // The loss record's code.
  static constexpr uint32_t kErrorMissing = 1;

  // Device type 2 ("BIM 1", address 0xFB) or 3 ("BIM 2", 0xFD); the section count is cut to 15.
  BoomInterfaceModule(Observer* observer, const std::string& interface, int32_t deviceType, int32_t sectionCount);
  BoomInterfaceModule(Observer* observer, const std::string& interface, int32_t deviceType, int32_t sectionCount,
                      TWithoutThread);
  ~BoomInterfaceModule() override;

  int32_t popEvent();
  PulsaraError popError();
  void resetAlarms();
  // Takes up to 15 sections; returns what is left for the next module.
  uint16_t setNumberOfSections(uint16_t count);
  // One state per configured section, section 1 first; false (nothing appended) before the first
  // status reply.
  bool getSectionStates(std::vector<bool>& states);
  std::string getSoftwareVersionText();
  bool isCommunicating();
  unsigned getSoftwareVersionMajor();
  unsigned getSoftwareVersionMinor();
  unsigned getSoftwareVersionLetter();
  unsigned getProtocolVersionMajor();
  unsigned getProtocolVersionMinor();
  // Bit 7 of status byte 1.
  bool getStatusFlag();
  int32_t moduleAddress() const { return m_moduleAddress; }

  // The decoding of one received frame, as the module thread does it; the request to send next
  // (0 for none). Public for the tests and the fuzz target.
  uint8_t handleFrame(const can_frame& frame);

private:
  static void* startRoutine(void* self);
  void* threadRoutine();
  void openSocket();
  void closeSocket();
  void communicationLost();
  void postEvent(int32_t code);

  const int32_t m_deviceType;
  const std::string m_interface;
  int32_t m_sectionCount;
  const int32_t m_moduleAddress;
  const int32_t m_controllerAddress = kControllerAddress;
  std::deque<int32_t> m_events;
  PulsaraErrorList m_errors;
  threadfunc::mutex m_mutex;
  threadfunc::TThreadHandle m_thread = 0;
  bool m_answering = false;
  bool m_statusValid = false;
  std::atomic<bool> m_running{true};
  ModuleSocket m_socket;
  bool m_sectionsChanged = true;
  uint8_t m_status[2] = {0, 0};
  uint8_t m_protocolVersion[2] = {0, 0};
  uint8_t m_softwareVersion[3] = {0, 0, 0};
};

}  // namespace Ardmoor
