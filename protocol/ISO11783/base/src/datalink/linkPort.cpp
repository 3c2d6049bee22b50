// The data link's frames through the SocketCAN port driver.
#include "protocol/ISO11783/base/src/datalink/linkPort.h"

#include "protocol/ISO11783/base/src/can/socketCan.h"

bool TSocketCanLinkPort::read(CanFrame& frame) {
  if (m_port == SOCKETCAN_NULL_PORT) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_stopped.wait(lock, [this] { return m_shutdown; });
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_shutdown) return false;
  }
  return socketCanRead(&frame, m_port);
}

bool TSocketCanLinkPort::write(const CanFrame& frame) { return socketCanWrite(&frame, m_port); }

void TSocketCanLinkPort::shutdown() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_shutdown = true;
  }
  m_stopped.notify_all();
  if (m_port != SOCKETCAN_NULL_PORT) socketCanClose(m_port);
}
