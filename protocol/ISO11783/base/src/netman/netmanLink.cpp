// The two data-link forms network management runs on.
#include "protocol/ISO11783/base/src/netman/netmanLink.h"

#include "protocol/ISO11783/base/src/datalink/datalink.h"

bool TNetmanModuleLink::start(TRtkMailbox* transmit, TRtkMailbox* confirmation, TRtkMailbox* receive,
                              uint16_t priority) {
  return datalinkInit(transmit, confirmation, receive, priority);
}
void TNetmanModuleLink::stop() { datalinkShutdown(); }
bool TNetmanModuleLink::addAddress(uint8_t address) { return datalinkAddAddress(address); }
bool TNetmanModuleLink::removeAddress(uint8_t address) { return datalinkRemoveAddress(address); }
bool TNetmanModuleLink::busSilent() { return datalinkBusSilent(); }
bool TNetmanModuleLink::sendIfIdle(IsoMsgHandle message, uint32_t handedOver) {
  return datalinkSendIfIdle(message, handedOver);
}

bool TNetmanPortLink::start(TRtkMailbox* transmit, TRtkMailbox* confirmation, TRtkMailbox* receive,
                            uint16_t priority) {
  if (m_link || transmit == nullptr || receive == nullptr) return false;
  m_link.reset(new TDataLink(m_port, *transmit, confirmation == nullptr ? nullptr : *confirmation, *receive, priority,
                             m_timing));
  return true;
}

void TNetmanPortLink::stop() {
  if (!m_link) return;
  m_link->stop();
  m_link.reset();
}
