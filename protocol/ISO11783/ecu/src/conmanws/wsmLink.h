// What the connection manager needs of a working set's connection to the multiplexer daemon: the seam between it and the working-set master client.
//
// The program's link is the working-set master client itself (wsmLinkMux.h); unit tests put a
// link of their own in its place (conmanwsSetLinkFactory), which hands in received messages and
// records what is sent, so that the whole VT client runs without sockets, threads or sleeps.
// Every handle a link takes or gives is a multiplexer handle; toEcuId maps one to the ECU
// identifier that the VT client works with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/src/version/versionNumber.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

namespace conmanwsIsobusMux {

// The settings a link is created with.
struct TWsmLinkConfig {
  std::string name;
  uint16_t workingSet = 0;
  uint16_t stdQueueSize = 100;
  uint16_t lowQueueSize = 1000;
  uint8_t vtVersion = 3;
  DorezuDezez::TPrefVtList preferred;
  DorezuDezez::TWsMemberList members;
  uint32_t port = 41264;
  std::string host = "127.0.0.1";
  uint32_t messageEvent = 0;  // the program's event for "a message waits" (0: none posted)
};

class TWsmLink {
public:
  virtual ~TWsmLink() = default;

  // ---- connection, registration, reception ----
  // One attempt when not connected; whether the socket is connected.
  virtual bool connectSocket() = 0;
  // Lets the next connectSocket try again after a failed or lost connection.
  virtual void reopenSocket() = 0;
  virtual bool isRegistered() const = 0;
  virtual bool registerCf(const TIsoName& name, uint8_t preferredAddress) = 0;
  virtual bool acceptPgn(uint32_t pgn) = 0;
  // The oldest received message (a 1003 packet), the caller's from then on; null for none.
  virtual DorezuDezez::TMuxPacket* popMessage() = 0;
  virtual uint16_t toEcuId(uint16_t handle) const = 0;
  // The handle of the working set's own control function (IsoHandle::kNone before it has one).
  virtual uint16_t getOwnHandle() const = 0;
  // The daemon's client, for the network management; null for a link without one.
  virtual DorezuDezez::IsobusMuxClient* muxClient() = 0;

  // ---- sending ----
  virtual bool sendParameterGroupToVt(uint32_t length, const uint8_t* data, bool report) = 0;
  virtual bool sendAck(bool negative, uint16_t destinationHandle, uint8_t groupFunction, uint8_t address,
                       uint32_t pgn) = 0;
  virtual bool announceWorkingSet() = 0;
  // Multiplexer command 1008: item number, serial number, OEM text and three further texts.
  virtual bool sendCfStrings5(const char* itemNumber, const char* serialNumber, const char* oemText, const char* a,
                              const char* b, const char* c) = 0;

  // ---- the VT in use ----
  virtual uint16_t getVtHandle() const = 0;  // IsoHandle::kNone without a VT
  virtual TIsoName getVtName() const = 0;
  virtual bool getVtState(DorezuDezez::TVtStatusRecord& out) const = 0;
  virtual bool getVtInfo(DorezuDezez::TVtLanguageRecord& out) const = 0;
  virtual bool getVtCapabilities(DorezuDezez::TVtCapabilityRecord& out) const = 0;
  virtual TVersion getVtSoftwareVersion() const = 0;
  virtual bool switchToNextVt() = 0;
  virtual void setWaitForPreferredVt(uint8_t wait) = 0;
  virtual void setVtManufacturerFilter(int32_t filter) = 0;

  // ---- preferred-VT list ----
  virtual DorezuDezez::TPrefVtList getPrefVtList() const = 0;
  virtual bool getPrefVtFlags(size_t entry, uint32_t& out) const = 0;
  virtual bool setPrefVtFlags(size_t entry, uint32_t bits) = 0;
  virtual bool clearPrefVtFlags(size_t entry, uint32_t bits) = 0;

  // ---- command queues ----
  virtual void beginLowPriority() = 0;
  virtual void endLowPriority() = 0;
  virtual void setLowPriority(bool low) = 0;
  virtual int32_t getTxQueueFree() = 0;
  virtual int32_t getTxQueueCount() = 0;
  virtual int32_t getLowQueueCount() = 0;
  virtual int32_t getLowQueueFree() = 0;
  virtual uint32_t getStdQueueDrainCount() const = 0;
  virtual uint32_t getLowQueueDrainCount() const = 0;
};

using TWsmLinkFactory = std::unique_ptr<TWsmLink> (*)(const TWsmLinkConfig& config);

// The program's link: a working-set master client with its event-posting subclass.
std::unique_ptr<TWsmLink> makeMuxLink(const TWsmLinkConfig& config);

}  // namespace conmanwsIsobusMux
