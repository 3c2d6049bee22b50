// The boom interface module driver: its request and reply thread, the decoding of its replies and
// the loss handling.
#include "controller/hardware/src/modules/boomInterfaceModule.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "controller/hardware/src/notify/workerStack.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace Ardmoor {

namespace {
int32_t addressOf(int32_t deviceType) { return deviceType == 2 ? 0xFB : deviceType == 3 ? 0xFD : 0; }
}  // namespace

BoomInterfaceModule::BoomInterfaceModule(Observer* observer, const std::string& interface, int32_t deviceType,
                                         int32_t sectionCount)
    : BoomInterfaceModule(observer, interface, deviceType, sectionCount, kWithoutThread) {
  m_thread = threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &BoomInterfaceModule::startRoutine, this,
                                      kWorkerStackSize, __FILE__, __LINE__, interface + "_startRoutine");
}

BoomInterfaceModule::BoomInterfaceModule(Observer* observer, const std::string& interface, int32_t deviceType,
                                         int32_t sectionCount, TWithoutThread)
    : Subject(observer),
      m_deviceType(deviceType),
      m_interface(interface),
      m_sectionCount(sectionCount < 0 ? 0 : sectionCount > kMaxSections ? kMaxSections : sectionCount),
      m_moduleAddress(addressOf(deviceType)) {}

BoomInterfaceModule::~BoomInterfaceModule() {
  m_running.store(false);
  if (m_thread != 0) threadfunc::threadJoin(m_thread);
}

void* BoomInterfaceModule::startRoutine(void* self) { return static_cast<BoomInterfaceModule*>(self)->threadRoutine(); }

void BoomInterfaceModule::openSocket() {
  m_socket.open(m_interface, static_cast<uint32_t>(m_controllerAddress), static_cast<uint32_t>(m_moduleAddress));
}

void BoomInterfaceModule::closeSocket() { m_socket.close(); }

void BoomInterfaceModule::postEvent(int32_t code) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_events.push_back(code);
  }
  notify();
}

void BoomInterfaceModule::communicationLost() {
  bool wasAnswering = false;
  bool added = false;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    wasAnswering = m_answering;
    m_status[0] = m_status[1] = 0;
    m_statusValid = false;
    m_answering = false;
    PulsaraError error(kErrorMissing);
    error.kind = static_cast<uint32_t>(m_deviceType);
    added = m_errors.add(error);
    if (added) m_events.push_back(EventLost);
  }
  if (wasAnswering || added) notify();
}

uint8_t BoomInterfaceModule::handleFrame(const can_frame& frame) {
  const uint8_t dlc = frame.can_dlc;
  switch (dlc == 0 ? 0xFF : frame.data[0]) {
    case REPLY_VERSION_PROTOCOL:
      if (dlc != 3) {
        std::fprintf(stderr, "REPLY_VERSION_PROTOCOL: invalid can_dlc\n");
        return 0;
      }
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        m_protocolVersion[0] = frame.data[1];
        m_protocolVersion[1] = frame.data[2];
        m_answering = true;
      }
      return REQUEST_VERSION_SOFTWARE;
    case REPLY_VERSION_SOFTWARE:
      if (dlc != 4) {
        std::fprintf(stderr, "REPLY_VERSION_SOFTWARE: invalid can_dlc\n");
        return 0;
      }
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        std::memcpy(m_softwareVersion, frame.data + 1, 3);
        m_answering = true;
      }
      postEvent(EventSoftwareVersion);
      return REQUEST_BOOM_STATUS;
    case REPLY_BOOM_STATUS: {
      if (dlc != 3) {
        std::fprintf(stderr, "REPLY_BOOM_STATUS: invalid can_dlc\n");
        return 0;
      }
      bool report = false;
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        const bool changed = !m_statusValid || m_status[0] != frame.data[1] || m_status[1] != frame.data[2];
        m_status[0] = frame.data[1];
        m_status[1] = frame.data[2];
        m_answering = true;
        m_statusValid = true;
        if (changed || m_sectionsChanged) {
          m_sectionsChanged = false;
          m_events.push_back(EventStatus);
          report = true;
        }
      }
      if (report) notify();
      return REQUEST_BOOM_STATUS;
    }
    default:
      std::fprintf(stderr, "%s: BIM: unknown message ID\n", m_interface.c_str());
      return 0;
  }
}

void* BoomInterfaceModule::threadRoutine() {
  openSocket();
  uint8_t next = REQUEST_VERSION_PROTOCOL;
  uint8_t last = next;
  uint32_t writeErrors = 0;
  int32_t nextReport = rtkTimeMs();
  while (m_running.load()) {
    if (next != 0) {
      can_frame frame{};
      frame.can_id = moduleFrameId(static_cast<uint32_t>(m_moduleAddress), static_cast<uint32_t>(m_controllerAddress));
      frame.can_dlc = 3;
      frame.data[0] = next;
      last = next;
      next = 0;
      const ModuleSocket::TWrite written = m_socket.write(frame, m_running, 1000, [this] { communicationLost(); });
      if (written != ModuleSocket::TWrite::Ok) {
        const int error = m_socket.lastError();
        if (rtkTimeMs() - nextReport >= 0) {
          if (written == ModuleSocket::TWrite::Short) {
            std::fprintf(stderr, "BIM write: too few bytes written\n");
          } else {
            std::fprintf(stderr, "BIM write: %s\n", std::strerror(error));
          }
          std::fprintf(stderr, "total BIM error count: wr %u\n", writeErrors);
          nextReport = rtkTimeMs() + 10000;
        }
        ++writeErrors;
        communicationLost();
        next = last;
        threadfunc::sleep(100);
        continue;
      }
    }
    can_frame frame{};
    const libbase::TCanResult result = m_socket.read(frame);
    if (result == libbase::TCanResult::Short) {
      std::fprintf(stderr, "BIM read: too few bytes read\n");
      next = last;
      continue;
    }
    if (result == libbase::TCanResult::Timeout) {
      communicationLost();
      next = last;
      continue;
    }
    if (result != libbase::TCanResult::Ok) {
      std::fprintf(stderr, "BIM read: %s\n", std::strerror(m_socket.lastError()));
      next = last;
      threadfunc::sleep(100);
      continue;
    }
    next = handleFrame(frame);
    if (next == REQUEST_BOOM_STATUS && frame.data[0] == REPLY_BOOM_STATUS) threadfunc::sleep(100);
  }
  closeSocket();
  return nullptr;
}

int32_t BoomInterfaceModule::popEvent() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_events.empty()) return 0;
  const int32_t code = m_events.front();
  m_events.pop_front();
  return code;
}

PulsaraError BoomInterfaceModule::popError() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_errors.popUnreported();
}

void BoomInterfaceModule::resetAlarms() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_errors.clear();
}

uint16_t BoomInterfaceModule::setNumberOfSections(uint16_t count) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_sectionCount = count < kMaxSections ? count : kMaxSections;
  m_sectionsChanged = true;
  return static_cast<uint16_t>(count - m_sectionCount);
}

bool BoomInterfaceModule::getSectionStates(std::vector<bool>& states) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (!m_statusValid) return false;
  const uint16_t bits = static_cast<uint16_t>((m_status[0] & 0x7F) << 8 | m_status[1]);
  for (int section = 0; section < m_sectionCount; ++section) states.push_back((bits >> section & 1) != 0);
  return true;
}

bool BoomInterfaceModule::getStatusFlag() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return (m_status[0] & 0x80) != 0;
}

std::string BoomInterfaceModule::getSoftwareVersionText() {
  unsigned version;
  char letter;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    version = static_cast<unsigned>(m_softwareVersion[0] << 8 | m_softwareVersion[1]);
    letter = static_cast<char>(m_softwareVersion[2]);
  }
  if (letter < 'a' || letter > 'z') letter = ' ';
  char text[32];
  std::snprintf(text, sizeof text, "%2u.%02u%c", version / 100, version % 100, letter);
  return text;
}

bool BoomInterfaceModule::isCommunicating() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_answering;
}

unsigned BoomInterfaceModule::getSoftwareVersionMajor() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_softwareVersion[0] << 8 | m_softwareVersion[1]) / 100;
}
unsigned BoomInterfaceModule::getSoftwareVersionMinor() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_softwareVersion[0] << 8 | m_softwareVersion[1]) % 100;
}
unsigned BoomInterfaceModule::getSoftwareVersionLetter() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_softwareVersion[2];
}
unsigned BoomInterfaceModule::getProtocolVersionMajor() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_protocolVersion[0] << 8 | m_protocolVersion[1]) / 100;
}
unsigned BoomInterfaceModule::getProtocolVersionMinor() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_protocolVersion[0] << 8 | m_protocolVersion[1]) % 100;
}

}  // namespace Ardmoor
