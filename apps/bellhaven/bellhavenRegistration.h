// The registrations of the bridge's two control functions with glenrick, each retried on its own.
#pragma once

#include <functional>

namespace Bellhaven {

// Sends each registration until it goes through, and never again after that: a registration
// that failed is retried without sending the other, already registered, one a second time.
class TCfRegistrations {
public:
  using TSend = std::function<bool()>;

  TCfRegistrations(TSend remote, TSend own);

  // Tries every registration not sent yet; true once both are.
  bool attempt();
  bool remoteSent() const { return m_remoteSent; }
  bool ownSent() const { return m_ownSent; }

private:
  TSend m_remote;
  TSend m_own;
  bool m_remoteSent = false;
  bool m_ownSent = false;
};

}  // namespace Bellhaven
