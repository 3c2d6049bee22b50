// Registration of a packet-trace callback on the spot-spraying server.
#include "controller/base/src/logging/spotSprayTrace.h"

namespace ardmoor {

SpotSprayTrace::SpotSprayTrace(ProprietarySocketCommon::TTraceCallback callback, std::function<bool()> wanted)
    : m_callback(std::move(callback)), m_wanted(std::move(wanted)), m_going([this]() { serverGoing(); }) {}

SpotSprayTrace::~SpotSprayTrace() {
  std::lock_guard<std::mutex> guard(m_lock);
  removeLocked();
}

void SpotSprayTrace::setServer(PulsaraTcpSocket::PulsaraServer* server) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (server != m_server) {
      removeLocked();
      if (m_server != nullptr) m_going.disconnect(&m_server->destroyingSignal);
      m_server = server;
      if (m_server != nullptr) m_server->destroyingSignal.connect(&m_going);
    }
  }
  update();
}

void SpotSprayTrace::update() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_server == nullptr) return;
  if (m_wanted()) {
    if (m_id == 0) m_id = m_server->addTraceCallback(m_callback);
  } else {
    removeLocked();
  }
}

bool SpotSprayTrace::isRegistered() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_id != 0;
}

void SpotSprayTrace::removeLocked() {
  if (m_id != 0 && m_server != nullptr) m_server->removeTraceCallback(m_id);
  m_id = 0;
}

void SpotSprayTrace::serverGoing() {
  std::lock_guard<std::mutex> guard(m_lock);
  removeLocked();
  m_server = nullptr;
}

}  // namespace ardmoor
