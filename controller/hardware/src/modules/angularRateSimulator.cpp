// The angular-rate simulator's receive thread and the decoding of its rate message.
#include "controller/hardware/src/modules/angularRateSimulator.h"

#include <cstdio>
#include <cstring>

#include "controller/hardware/src/notify/workerStack.h"

namespace Ardmoor {

AngularRateSimulator::AngularRateSimulator(Observer* observer, const std::string& interface, int32_t moduleAddress,
                                           int32_t controllerAddress)
    : AngularRateSimulator(observer, interface, moduleAddress, controllerAddress, kWithoutThread) {
  m_thread = threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &AngularRateSimulator::startRoutine, this,
                                      kWorkerStackSize, __FILE__, __LINE__, interface + "_startRoutine");
}

AngularRateSimulator::AngularRateSimulator(Observer* observer, const std::string& interface, int32_t moduleAddress,
                                           int32_t controllerAddress, TWithoutThread)
    : Subject(observer),
      m_controllerAddress(controllerAddress),
      m_moduleAddress(moduleAddress),
      m_interface(interface) {}

AngularRateSimulator::~AngularRateSimulator() {
  m_running.store(false);
  if (m_thread != 0) threadfunc::threadJoin(m_thread);
}

void* AngularRateSimulator::startRoutine(void* self) { return static_cast<AngularRateSimulator*>(self)->threadRoutine(); }

void AngularRateSimulator::openSocket() {
  m_socket.open(m_interface, static_cast<uint32_t>(m_controllerAddress), static_cast<uint32_t>(m_moduleAddress));
}
void AngularRateSimulator::closeSocket() { m_socket.close(); }

float AngularRateSimulator::getAngularRate() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (!m_valid.load()) return 0.0f;
  const float magnitude = static_cast<float>(m_magnitude[0] << 8 | m_magnitude[1]) / 100.0f;
  return m_sign != 0 ? magnitude : -magnitude;
}

bool AngularRateSimulator::handleFrame(const can_frame& frame) {
  if (frame.can_dlc == 0 || frame.data[0] != ANGULAR_RATE) {
    std::fprintf(stderr, "%s: AngularRateSimulator: unknown message ID\n", m_interface.c_str());
    return false;
  }
  if (frame.can_dlc != 4) {
    std::fprintf(stderr, "AngularRateSimulator: invalid can_dlc\n");
    return false;
  }
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_sign = frame.data[1];
  m_magnitude[0] = frame.data[2];
  m_magnitude[1] = frame.data[3];
  m_valid.store(true);
  return true;
}

void* AngularRateSimulator::threadRoutine() {
  openSocket();
  while (m_running.load()) {
    if (!m_socket.isOpen()) {
      threadfunc::sleep(100);
      continue;
    }
    can_frame frame{};
    const libbase::TCanResult result = m_socket.read(frame);
    if (result == libbase::TCanResult::Timeout) continue;
    if (result == libbase::TCanResult::Short) {
      std::fprintf(stderr, "AngularRateSimulator: read: unexpected number of bytes read\n");
      continue;
    }
    if (result != libbase::TCanResult::Ok) {
      std::fprintf(stderr, "AngularRateSimulator: read: %s\n", std::strerror(m_socket.lastError()));
      threadfunc::sleep(100);
      continue;
    }
    handleFrame(frame);
  }
  closeSocket();
  return nullptr;
}

}  // namespace Ardmoor
