// The registrations of the bridge's two control functions with glenrick, each retried on its own.
#include "apps/bellhaven/bellhavenRegistration.h"

#include <utility>

namespace Bellhaven {

TCfRegistrations::TCfRegistrations(TSend remote, TSend own) : m_remote(std::move(remote)), m_own(std::move(own)) {}

bool TCfRegistrations::attempt() {
  if (!m_remoteSent) m_remoteSent = m_remote();
  if (!m_ownSent) m_ownSent = m_own();
  return m_remoteSent && m_ownSent;
}

}  // namespace Bellhaven
