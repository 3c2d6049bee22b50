// The data link's mailboxes until network management owns them.
#include "apps/glenrick/interimNetwork.h"

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"

bool TInterimNetwork::start() {
  if (!isoMsgPoolReady()) return false;
  rtkMailboxCreate(&m_transmit, 20);
  rtkMailboxCreate(&m_confirmation, 100);
  rtkMailboxCreate(&m_receive, 100);
  if (!datalinkInit(&m_transmit, &m_confirmation, &m_receive, 21)) return false;
  m_receiveReader = std::thread([this] { drain(&m_receive); });
  m_confirmationReader = std::thread([this] { drain(&m_confirmation); });
  return true;
}

void TInterimNetwork::drain(TRtkMailbox* mailbox) {
  for (;;) {
    IsoMsgHandle message = rtkMailboxGet(mailbox);
    if (message == nullptr) return;
    isoMsgFree(message);
  }
}

TInterimNetwork::~TInterimNetwork() {
  datalinkShutdown();
  for (TRtkMailbox* box : {&m_receive, &m_confirmation}) {
    if (*box != nullptr) rtkMailboxPut(box, nullptr);
  }
  if (m_receiveReader.joinable()) m_receiveReader.join();
  if (m_confirmationReader.joinable()) m_confirmationReader.join();
  for (TRtkMailbox* box : {&m_transmit, &m_confirmation, &m_receive}) {
    isoMsgFlushQueue(box);
    rtkMailboxDelete(box);
  }
}
