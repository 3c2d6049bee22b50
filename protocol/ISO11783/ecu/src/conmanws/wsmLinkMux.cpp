// The program's link to the multiplexer daemon: the working-set master client behind the connection manager's seam.
#include <memory>

#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/ecu/src/conmanws/wsmLink.h"

namespace conmanwsIsobusMux {

namespace {

using namespace DorezuDezez;

class TWsmLinkMux final : public TWsmLink {
public:
  explicit TWsmLinkMux(const TWsmLinkConfig& c)
      : m_client(c.name, c.workingSet, c.stdQueueSize, c.lowQueueSize, c.vtVersion, c.preferred, c.members,
                 c.messageEvent, static_cast<int>(c.port), c.host.c_str()) {}

  bool connectSocket() override { return m_client.connectSocket(); }
  void reopenSocket() override { m_client.closeSocket(true); }
  bool isRegistered() const override { return m_client.isRegistered(); }
  bool registerCf(const TIsoName& name, uint8_t address) override { return m_client.registerCf(name, address); }
  bool acceptPgn(uint32_t pgn) override { return m_client.acceptPgn(pgn); }
  TMuxPacket* popMessage() override { return m_client.popMessage(); }
  uint16_t toEcuId(uint16_t handle) const override { return netmanHandleToEcuId(handle); }
  uint16_t getOwnHandle() const override { return m_client.getCfHandle(); }
  IsobusMuxClient* muxClient() override { return &m_client; }

  bool sendParameterGroupToVt(uint32_t length, const uint8_t* data, bool report) override {
    return m_client.sendParameterGroupToVt(length, data, report ? 1 : 0);
  }
  bool sendAck(bool negative, uint16_t destination, uint8_t groupFunction, uint8_t address, uint32_t pgn) override {
    return m_client.sendAck(negative, destination, groupFunction, address, pgn, true);
  }
  bool announceWorkingSet() override { return m_client.announceWorkingSet(); }
  bool sendCfStrings5(const char* itemNumber, const char* serialNumber, const char* oemText, const char* a,
                      const char* b, const char* c) override {
    return m_client.sendCfStrings5(itemNumber, serialNumber, oemText, a, b, c);
  }

  uint16_t getVtHandle() const override { return m_client.getVtAddress(); }
  TIsoName getVtName() const override { return m_client.getVtName(); }
  bool getVtState(TVtStatusRecord& out) const override { return m_client.getVtState(out); }
  bool getVtInfo(TVtLanguageRecord& out) const override { return m_client.getVtInfo(out); }
  bool getVtCapabilities(TVtCapabilityRecord& out) const override { return m_client.getVtCapabilities(out); }
  TVersion getVtSoftwareVersion() const override { return m_client.getVtSoftwareVersion(); }
  bool switchToNextVt() override { return m_client.switchToNextVt(); }
  void setWaitForPreferredVt(uint8_t wait) override { m_client.setWaitForPreferredVt(wait); }
  void setVtManufacturerFilter(int32_t filter) override { m_client.setVtManufacturerFilter(filter); }

  TPrefVtList getPrefVtList() const override { return m_client.getPrefVtList(); }
  bool getPrefVtFlags(size_t entry, uint32_t& out) const override { return m_client.getPrefVtFlags(entry, out); }
  bool setPrefVtFlags(size_t entry, uint32_t bits) override { return m_client.setPrefVtFlags(entry, bits); }
  bool clearPrefVtFlags(size_t entry, uint32_t bits) override { return m_client.clearPrefVtFlags(entry, bits); }

  void beginLowPriority() override { m_client.beginLowPriority(); }
  void endLowPriority() override { m_client.endLowPriority(); }
  void setLowPriority(bool low) override { m_client.setLowPriority(low); }
  int32_t getTxQueueFree() override { return m_client.getTxQueueFree(); }
  int32_t getTxQueueCount() override { return m_client.getTxQueueCount(); }
  int32_t getLowQueueCount() override { return m_client.getLowQueueCount(); }
  int32_t getLowQueueFree() override { return m_client.getLowQueueFree(); }
  uint32_t getStdQueueDrainCount() const override { return m_client.getStdQueueDrainCount(); }
  uint32_t getLowQueueDrainCount() const override { return m_client.getLowQueueDrainCount(); }

private:
  IsobusMuxClientWSM_VLevents m_client;
};

}  // namespace

std::unique_ptr<TWsmLink> makeMuxLink(const TWsmLinkConfig& config) { return std::make_unique<TWsmLinkMux>(config); }

}  // namespace conmanwsIsobusMux
