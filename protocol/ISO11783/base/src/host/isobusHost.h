// The bus as protocol layers see it (receive registration, address-table look-ups, sending) and its form over the multiplexer client.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

namespace Isobus {

using TPgnList = std::vector<uint32_t>;

class IsobusHost {
public:
  virtual ~IsobusHost() = default;

  virtual void registerPacketQueue(DorezuDezez::TMuxPacketQueue* queue, const TPgnList& pgns) = 0;
  virtual void registerPgQueue(DorezuDezez::TIsoPgQueue* queue, const TPgnList& pgns) = 0;
  virtual void unregisterPacketQueue(DorezuDezez::TMuxPacketQueue* queue, const TPgnList& pgns) = 0;
  virtual void unregisterPgQueue(DorezuDezez::TIsoPgQueue* queue, const TPgnList& pgns) = 0;
  virtual TIsoName getOwnName() { return getName(getOwnHandle()); }
  virtual TIsoName getName(uint16_t index) = 0;
  virtual uint16_t getOwnHandle() = 0;
  virtual uint16_t findIndexByName(const TIsoName& name) = 0;
  virtual uint16_t findIndexByNameMasked(const TIsoName& name, const TIsoName& mask) = 0;
  virtual uint8_t getAddress(uint16_t index) = 0;
  virtual bool isClaimed(uint16_t index) = 0;
  virtual bool isOwnClaimed() = 0;
  virtual bool send(const TIsoPg& pg, bool blocking) = 0;
  virtual bool sendLocal(const TIsoPg& pg) = 0;
  virtual bool decode(const DorezuDezez::TMuxPacket* packet, TIsoMsgRef& out) = 0;
  virtual void release(DorezuDezez::TMuxPacket* packet) = 0;
};

// Forwards every operation to one multiplexer client, which it does not own.
class IsobusHost_glenrick : public IsobusHost {
public:
  explicit IsobusHost_glenrick(DorezuDezez::IsobusMuxClient* client) : client_(client) {}

  void registerPacketQueue(DorezuDezez::TMuxPacketQueue* queue, const TPgnList& pgns) override;
  void registerPgQueue(DorezuDezez::TIsoPgQueue* queue, const TPgnList& pgns) override;
  void unregisterPacketQueue(DorezuDezez::TMuxPacketQueue* queue, const TPgnList& pgns) override;
  void unregisterPgQueue(DorezuDezez::TIsoPgQueue* queue, const TPgnList& pgns) override;
  TIsoName getName(uint16_t index) override { return client_->getName(index); }
  uint16_t getOwnHandle() override { return client_->getCfHandle(); }
  uint16_t findIndexByName(const TIsoName& name) override { return client_->findIndexByName(name); }
  uint16_t findIndexByNameMasked(const TIsoName& name, const TIsoName& mask) override {
    return client_->findIndexByNameMasked(name, mask);
  }
  uint8_t getAddress(uint16_t index) override { return client_->getAddress(index); }
  bool isClaimed(uint16_t index) override { return client_->isClaimed(index); }
  bool isOwnClaimed() override { return client_->isClaimed(client_->getCfHandle()); }
  bool send(const TIsoPg& pg, bool blocking) override { return client_->send(pg, !blocking); }
  bool sendLocal(const TIsoPg& pg) override;
  bool decode(const DorezuDezez::TMuxPacket* packet, TIsoMsgRef& out) override {
    return DorezuDezez::muxDecodeRxRecord(packet, &out);
  }
  void release(DorezuDezez::TMuxPacket* packet) override { delete packet; }

private:
  DorezuDezez::IsobusMuxClient* client_;
};

}  // namespace Isobus
