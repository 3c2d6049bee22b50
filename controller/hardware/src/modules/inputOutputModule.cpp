// The input/output module driver: its request and reply thread, the decoding of its replies, the
// pressure sensor's supervision and the loss handling.
#include "controller/hardware/src/modules/inputOutputModule.h"

#include <cstdio>
#include <cstring>

#include "controller/hardware/src/notify/workerStack.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace Ardmoor {

InputOutputModule::InputOutputModule(Observer* observer, const std::string& interface, int32_t a, int32_t b)
    : InputOutputModule(observer, interface, a, b, kWithoutThread) {
  m_thread = threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &InputOutputModule::startRoutine, this,
                                      kWorkerStackSize, __FILE__, __LINE__, interface + "_startRoutine");
}

InputOutputModule::InputOutputModule(Observer* observer, const std::string& interface, int32_t, int32_t, TWithoutThread)
    : Subject(observer), m_interface(interface) {}

InputOutputModule::~InputOutputModule() {
  m_running.store(false);
  if (m_thread != 0) threadfunc::threadJoin(m_thread);
}

void* InputOutputModule::startRoutine(void* self) { return static_cast<InputOutputModule*>(self)->threadRoutine(); }

void InputOutputModule::openSocket() { m_socket.open(m_interface, kControllerAddress, kModuleAddress); }
void InputOutputModule::closeSocket() { m_socket.close(); }

void InputOutputModule::communicationLost() {
  bool added = false;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_data[0] = m_data[1] = 0;
    m_answering = false;
    PulsaraError error(kErrorMissing);
    error.kind = kKind;
    added = m_errors.add(error);
    if (added) m_events.push_back(EventLost);
  }
  if (added) notify();
}

int InputOutputModule::handleFrame(const can_frame& frame) {
  const uint8_t dlc = frame.can_dlc;
  if (dlc == 0) {
    std::fprintf(stderr, "%s: IOM: unknown message ID\n", m_interface.c_str());
    return -1;
  }
  switch (frame.data[0]) {
    case IOMprotocolVersionInfo: {
      if (dlc != 3) {
        std::fprintf(stderr, "IOMprotocolVersionInfo: invalid can_dlc\n");
        return -1;
      }
      unsigned version;
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        m_protocolVersion[0] = frame.data[1];
        m_protocolVersion[1] = frame.data[2];
        version = static_cast<unsigned>(frame.data[1] << 8 | frame.data[2]);
      }
      std::printf("%s:  IOMprotocolVersionInfo:  %u.%u\n", m_interface.c_str(), version / 100, version % 100);
      std::fflush(stdout);
      return IOMsoftwareVersionRequest;
    }
    case IOMsoftwareVersion: {
      if (dlc != 4) {
        std::fprintf(stderr, "IOMsoftwareVersion: invalid can_dlc\n");
        return -1;
      }
      unsigned version;
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        std::memcpy(m_softwareVersion, frame.data + 1, 3);
        version = static_cast<unsigned>(frame.data[1] << 8 | frame.data[2]);
      }
      const char letter = frame.data[3] >= 0x20 && frame.data[3] < 0x7F ? static_cast<char>(frame.data[3]) : '?';
      std::printf("%s:  IOMsoftwareVersion:  %u.%u%c\n", m_interface.c_str(), version / 100, version % 100, letter);
      std::fflush(stdout);
      return IOMconfigure;
    }
    case IOMackMsg:
      if (dlc != 3) {
        std::fprintf(stderr, "IOMackMsg: invalid can_dlc\n");
        return -1;
      }
      if (frame.data[1] == 0x02) return IOMdataRequest;
      if (frame.data[1] == 0x03) {
        std::fprintf(stderr, "IOMackMsg: unexpected message ID\n");
      } else if (frame.data[1] != 0x00) {
        std::fprintf(stderr, "IOMackMsg: unknown message ID\n");
      }
      return -1;
    case IOMdata: {
      if (dlc != 4) {
        std::fprintf(stderr, "IOMdata: invalid can_dlc\n");
        return -1;
      }
      if (frame.data[1] != 0) {
        std::fprintf(stderr, "IOMdata: unexpected data ID\n");
        return -1;
      }
      bool changed = false;
      bool report = false;
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        changed = !m_answering || m_data[0] != frame.data[2] || m_data[1] != frame.data[3];
        m_data[0] = frame.data[2];
        m_data[1] = frame.data[3];
        m_answering = true;
        if (changed) {
          const uint32_t count = static_cast<uint32_t>(m_data[0] << 8 | m_data[1]);
          if (count > kMissingThreshold) {
            m_events.push_back(EventPressure);
          } else {
            PulsaraError error(kErrorSensorMissing);
            error.kind = kKind;
            m_errors.add(error);
            m_events.push_back(EventSensorMissing);
          }
          report = true;
        }
      }
      if (report) notify();
      return 0x100 | IOMdataRequest;  // the data request again, after the data pause
    }
    default:
      std::fprintf(stderr, "%s: IOM: unknown message ID\n", m_interface.c_str());
      return -1;
  }
}

void* InputOutputModule::threadRoutine() {
  openSocket();
  int next = IOMprotocolVersionRequest;
  int last = next;
  uint32_t writeErrors = 0;
  int32_t nextReport = rtkTimeMs();
  while (m_running.load()) {
    if (next >= 0) {
      can_frame frame{};
      frame.can_id = moduleFrameId(kModuleAddress, kControllerAddress);
      frame.data[0] = static_cast<uint8_t>(next);
      switch (next) {
        case IOMdataRequest: frame.can_dlc = 3; break;
        case IOMconfigure: frame.can_dlc = 2; frame.data[1] = 0x03; break;
        default: frame.can_dlc = 1; break;
      }
      last = next;
      next = -1;
      const ModuleSocket::TWrite written = m_socket.write(frame, m_running, 1000, [this] { communicationLost(); });
      if (written != ModuleSocket::TWrite::Ok) {
        const int error = m_socket.lastError();
        if (rtkTimeMs() - nextReport >= 0) {
          if (written == ModuleSocket::TWrite::Short) {
            std::fprintf(stderr, "IOM write: too few bytes written\n");
          } else {
            std::fprintf(stderr, "IOM write: %s\n", std::strerror(error));
          }
          std::fprintf(stderr, "total IOM write error count %u\n", writeErrors);
          nextReport = rtkTimeMs() + 10000;
        }
        ++writeErrors;
        communicationLost();
        next = last;
        threadfunc::sleep(50);
        continue;
      }
    }
    can_frame frame{};
    const libbase::TCanResult result = m_socket.read(frame);
    if (result != libbase::TCanResult::Ok) {
      if (result == libbase::TCanResult::Short) {
        std::fprintf(stderr, "IOM read: too few bytes read\n");
      } else if (result == libbase::TCanResult::Timeout) {
        communicationLost();
      } else {
        std::fprintf(stderr, "IOM read: %s\n", std::strerror(m_socket.lastError()));
        threadfunc::sleep(50);
      }
      next = last;
      continue;
    }
    next = handleFrame(frame);
    if (next >= 0x100) {
      threadfunc::sleep(50);
      next &= 0xFF;
    }
  }
  closeSocket();
  return nullptr;
}

int32_t InputOutputModule::popEvent() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_events.empty()) return 0;
  const int32_t code = m_events.front();
  m_events.pop_front();
  return code;
}

PulsaraError InputOutputModule::popError() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_errors.popUnreported();
}

void InputOutputModule::resetAlarms() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_errors.clear();
}

uint16_t InputOutputModule::getPressureCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<uint16_t>(m_data[0] << 8 | m_data[1]);
}

unsigned InputOutputModule::getProtocolVersionMajor() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_protocolVersion[0] << 8 | m_protocolVersion[1]) / 100;
}
unsigned InputOutputModule::getProtocolVersionMinor() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_protocolVersion[0] << 8 | m_protocolVersion[1]) % 100;
}
unsigned InputOutputModule::getSoftwareVersionMajor() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_softwareVersion[0] << 8 | m_softwareVersion[1]) / 100;
}
unsigned InputOutputModule::getSoftwareVersionMinor() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_softwareVersion[0] << 8 | m_softwareVersion[1]) % 100;
}
unsigned InputOutputModule::getSoftwareVersionLetter() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_softwareVersion[2];
}

}  // namespace Ardmoor
