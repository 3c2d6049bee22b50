// The bridge's control functions at glenrick: its own one, which keeps the messages no other
// receiver takes, a table of partners found by NAME and one pending request, and reports what
// happens through a notification; and the remote one, registered by NAME for the OEM controller
// so that glenrick claims its address.
//
// Nothing in the bridge drains the receive queue or the notification queue: both drop what does
// not fit, so that storing never holds up the connection's reader thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

namespace DorezuDezez {

class IsobusMuxClientCf : public IsobusMuxClient {
public:
  // Notification codes.
  enum TNotification : uint8_t {
    NotifyPartnerChanged = 1,
    NotifyMessageStored = 2,
    NotifyRequestConfirmed = 3,
    NotifyUnexpectedFlag = 200,
    NotifyRequestFailed = 201,
  };

  struct TPartner {
    TIsoName name;
    TIsoName mask;  // both words 0: not set
    std::vector<TIsoName> matches;
    uint16_t handle = IsoHandle::kNone;
  };

  IsobusMuxClientCf(int port, const std::string& host, uint32_t receiveQueueSize);
  ~IsobusMuxClientCf() override;

  // ---- Partners (slot n from 0) ----
  int32_t addPartner(uint32_t n, const TIsoName& name, const TIsoName& mask);
  void getPartner(uint32_t n, TIsoName& name, TIsoName& mask);
  int32_t getPartnerMatches(uint32_t n, std::vector<TIsoName>* matches);
  uint16_t getPartnerAddress(uint32_t n);
  Isobus::AdrTableEntry getPartnerEntry(uint32_t n);
  // Recomputes the entry's matches and handle; true when the handle changed.
  bool resolvePartner(TPartner& entry);

  bool sendToPartner(uint32_t n, uint8_t priority, uint32_t pgn, uint32_t length, const uint8_t* data, bool nonBlocking);
  // Only while no request is pending; the request stays pending until its send report.
  bool sendRequestToPartner(uint32_t n, uint8_t priority, uint32_t pgn, uint32_t length, const uint8_t* data);
  bool hasPendingRequest();

  bool receiveMessage(TIsoPg& out, bool nonBlocking);
  // Messages the full receive queue could not take.
  uint64_t droppedMessages() const { return m_dropped.load(); }

  std::atomic<bool> partnerFilterActive{false};

protected:
  void forwardMsgToAppl(TMuxPacket* packet) override;
  void onAddressTableChanged() override;
  bool handleMessage(const TMuxPacket* packet) override;
  virtual void notify(uint8_t code);

private:
  bool isPartnerHandle(uint16_t handle);

  std::vector<TPartner> m_partners;
  threadfunc::mutex m_partnerLock;
  threadfunc::mutex m_requestLock;
  threadfunc::queue_template<TIsoPg> m_receiveQueue;
  TIsoPg m_pendingRequest;
  std::atomic<uint64_t> m_dropped{0};
};

// The own control function of a program that reports its notifications as events: each code is
// queued and the event posted with the own handle as parameter.
class IsobusMuxClientCf_VLevents : public IsobusMuxClientCf {
public:
  IsobusMuxClientCf_VLevents(int port, const std::string& host, uint32_t event, int32_t priority);
  ~IsobusMuxClientCf_VLevents() override;

  // The oldest code, 0 when none waits.
  uint8_t popNotification();

protected:
  void notify(uint8_t code) override;

private:
  threadfunc::queue_template<uint8_t> m_notifications;
  const uint32_t m_event;
  const int32_t m_priority;
};

class IsobusMuxClientRemoteCf : public IsobusMuxClient {
public:
  IsobusMuxClientRemoteCf(const TIsoName& name, uint8_t preferredAddress, int port, const std::string& host);
  ~IsobusMuxClientRemoteCf() override;

  // Registers the NAME with the remote flag: glenrick claims the address and delivers nothing
  // here. False when glenrick cannot be reached.
  bool registerRemoteCf();

protected:
  bool handleMessage(const TMuxPacket*) override { return false; }

private:
  TIsoName m_name;
  uint8_t m_preferredAddress;
};

}  // namespace DorezuDezez
