// A packet-trace callback kept registered on the spot-spraying server exactly while its owner
// wants it, and dropped when the server goes away before the owner does.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "base/src/sigslot/libbaseSignal.h"
#include "platform/linux/base/src/sockets/proprietarySocketCommon.h"
#include "protocol/IPC/src/pulsaraTcpServer.h"

namespace ardmoor {

class SpotSprayTrace {
public:
  // wanted is asked under the trace's lock each time the registration is brought up to date, so
  // that two threads updating at once leave it as the last answer says.
  SpotSprayTrace(ProprietarySocketCommon::TTraceCallback callback, std::function<bool()> wanted);
  SpotSprayTrace(const SpotSprayTrace&) = delete;
  SpotSprayTrace& operator=(const SpotSprayTrace&) = delete;
  ~SpotSprayTrace();

  // Keeps the server (null forgets the one known) and updates the registration.
  void setServer(PulsaraTcpSocket::PulsaraServer* server);
  // Registers the callback once when wanted, removes it when not.
  void update();
  bool isRegistered();

private:
  void removeLocked();
  void serverGoing();

  const ProprietarySocketCommon::TTraceCallback m_callback;
  const std::function<bool()> m_wanted;
  std::mutex m_lock;
  PulsaraTcpSocket::PulsaraServer* m_server = nullptr;
  uint32_t m_id = 0;
  libbase::Slot<> m_going;
};

}  // namespace ardmoor
