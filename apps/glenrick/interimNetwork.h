// Until network management and the multiplexer server are built, glenrick's start-up brings the
// data link up here, as network management will: it makes the data link's three mailboxes
// (transmit 20, confirmation 100, receive 100) and calls datalinkInit with priority 21. With no
// control function to hand them to, received messages and confirmations are freed as they come.
// The multiplexer server takes this object's place in glenrick's start-up.
#pragma once

#include <thread>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"

class TInterimNetwork {
public:
  TInterimNetwork() = default;
  TInterimNetwork(const TInterimNetwork&) = delete;
  TInterimNetwork& operator=(const TInterimNetwork&) = delete;
  // Stops the data link and the readers of its mailboxes.
  ~TInterimNetwork();

  // False when the data link does not come up.
  bool start();

private:
  void drain(TRtkMailbox* mailbox);

  TRtkMailbox m_transmit = nullptr;
  TRtkMailbox m_confirmation = nullptr;
  TRtkMailbox m_receive = nullptr;
  std::thread m_receiveReader;
  std::thread m_confirmationReader;
};
