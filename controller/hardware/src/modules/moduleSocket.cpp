// Opening, reading and writing the raw CAN socket of a boom-network module driver.
#include "controller/hardware/src/modules/moduleSocket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Ardmoor {

bool ModuleSocket::open(const std::string& interface, uint32_t destination, uint32_t source) {
  std::string error;
  m_socket = libbase::TCanSocket::open(interface, &error);
  if (!m_socket) {
    std::fprintf(stderr, "socket: %s\n", error.c_str());
    return false;
  }
  if (!m_socket->setReceiveTimeout(1000)) std::perror("setsockopt");
  const can_filter filter{moduleFrameId(destination, source), kModuleFilterMask};
  if (!m_socket->setFilters({filter})) std::perror("setsockopt");
  return true;
}

ModuleSocket::TWrite ModuleSocket::writeOnce(const can_frame& frame, bool& retry) {
  retry = false;
  if (!m_socket) {
    errno = EBADF;
    return TWrite::Failed;
  }
  const libbase::TCanResult result = m_socket->write(frame);
  switch (result) {
    case libbase::TCanResult::Ok:
      return TWrite::Ok;
    case libbase::TCanResult::Short:
      return TWrite::Short;
    case libbase::TCanResult::NoBuffers:
      threadfunc::sleep(10);
      retry = true;
      return TWrite::Failed;
    default:
      retry = m_socket->lastError() == EINTR;
      return TWrite::Failed;
  }
}

libbase::TCanResult ModuleSocket::read(can_frame& frame) {
  if (!m_socket) {
    // No socket: behave as a silent bus, so the driver's supervision runs as it would.
    threadfunc::sleep(1000);
    errno = EAGAIN;
    return libbase::TCanResult::Timeout;
  }
  libbase::TCanResult result;
  do {
    result = m_socket->read(frame);
  } while (result == libbase::TCanResult::Failed && m_socket->lastError() == EINTR);
  return result;
}

}  // namespace Ardmoor
