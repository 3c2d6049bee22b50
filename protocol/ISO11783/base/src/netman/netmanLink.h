// What network management needs of the data link: bring it up on network management's three
// mailboxes, stop it, the accepted addresses and the silent-bus mark. One form runs glenrick's
// module data link (datalink.h) on the program's CAN port, the other owns a data link on any
// frame port (tests and peers that run several nodes in one process).
#pragma once

#include <cstdint>
#include <memory>

#include "protocol/ISO11783/base/src/datalink/datalinkCore.h"
#include "protocol/ISO11783/base/src/datalink/linkPort.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

class TNetmanLink {
public:
  virtual ~TNetmanLink() = default;
  virtual bool start(TRtkMailbox* transmit, TRtkMailbox* confirmation, TRtkMailbox* receive, uint16_t priority) = 0;
  // Stops and joins the link's tasks; whatever they still had to put into the mailboxes is freed.
  virtual void stop() = 0;
  virtual bool addAddress(uint8_t address) = 0;
  virtual bool removeAddress(uint8_t address) = 0;
  virtual bool busSilent() = 0;
  // TDataLink::sendIfIdle: the transmit mailbox's writer sends a single frame itself while the
  // link's transmit task has nothing of it left (handedOver: messages it has put so far).
  virtual bool sendIfIdle(IsoMsgHandle message, uint32_t handedOver) = 0;
};

// glenrick's data link (datalinkInit and the module functions).
class TNetmanModuleLink : public TNetmanLink {
public:
  bool start(TRtkMailbox* transmit, TRtkMailbox* confirmation, TRtkMailbox* receive, uint16_t priority) override;
  void stop() override;
  bool addAddress(uint8_t address) override;
  bool removeAddress(uint8_t address) override;
  bool busSilent() override;
  bool sendIfIdle(IsoMsgHandle message, uint32_t handedOver) override;
};

// A data link of its own on a frame port that outlives it.
class TNetmanPortLink : public TNetmanLink {
public:
  explicit TNetmanPortLink(TLinkPort& port, const TDataLinkTiming& timing = TDataLinkTiming())
      : m_port(port), m_timing(timing) {}
  ~TNetmanPortLink() override { stop(); }
  bool start(TRtkMailbox* transmit, TRtkMailbox* confirmation, TRtkMailbox* receive, uint16_t priority) override;
  void stop() override;
  bool addAddress(uint8_t address) override { return m_link && m_link->addAddress(address); }
  bool removeAddress(uint8_t address) override { return m_link && m_link->removeAddress(address); }
  bool busSilent() override { return m_link && m_link->busSilent(); }
  bool sendIfIdle(IsoMsgHandle message, uint32_t handedOver) override {
    return m_link && m_link->sendIfIdle(message, handedOver);
  }
  TDataLink* link() { return m_link.get(); }

private:
  TLinkPort& m_port;
  TDataLinkTiming m_timing;
  std::unique_ptr<TDataLink> m_link;
};
