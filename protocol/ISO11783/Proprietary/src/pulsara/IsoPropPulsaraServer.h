// The nozzle system's server of the proprietary protocol: one client at a time, what it sent and
// what the application wants it to see, the connection, periodic and acknowledged messages, the
// acknowledgement and pressure time-outs, and one notification for every change.
#pragma once

#include <cstdint>
#include <map>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/values/bitArray.h"
#include "base/src/values/valueProfile.h"
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraFlowRateProfile.h"
#include "protocol/ISO11783/Proprietary/src/boomconfig/boomConfig.h"
#include "protocol/ISO11783/Proprietary/src/common/IsoPropCommonServer.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/nozzleTypeData.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/pulsaraMessages.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

namespace IsoProp {

class PulsaraServer : public CommonServer {
public:
  enum TToutId : uint8_t {
    ToutWake = 0,
    ToutNozzleInfo = 1,
    ToutTargetBoomPressure = 2,
    ToutTargetNozzlePressure = 3,
    ToutPressure = 4,
  };
  // Notification indexes (the event of index n is the program's first nozzle-server event + n).
  enum Notification : uint8_t {
    NotifyConnected = 0,
    NotifyDisconnected = 1,
    NotifyCapabilities = 2,
    NotifyBoomConfig = 3,
    NotifyActualFlowRate = 4,
    NotifyTargetFlowRate = 5,
    NotifyTargetApplRate = 6,
    NotifyBoomGeometry = 7,
    NotifyActualPressure = 8,
    NotifyAngularRate = 9,
    NotifyOpMode = 10,
    NotifyTurnCompActive = 11,
    NotifyManualPwm = 12,
    NotifyBoomConfigError = 13,
    NotifyVehicleSpeed = 14,
    NotifyRateSegments = 15,
    NotifyBackgroundSpray = 16,
    NotificationCount = 17,
  };
  static constexpr int32_t kAckTimeoutMs = 100;
  static constexpr uint16_t kStatusPeriodMs = 100;
  static constexpr uint16_t kLocationPeriodMs = 1000;

  explicit PulsaraServer(Isobus::IsobusHost* host);
  ~PulsaraServer() override;

  bool isRequestable(uint8_t msgId, uint8_t type, uint16_t interval) override;
  void receiveMsg(const TIsoPg& pg) override;
  void generalResponseMsg(uint16_t handle, uint8_t msgId, uint8_t code) override;
  void sendRequestedMsg(const TTxMsg& msg) override;
  void onClientConnected(uint16_t address) override;
  void onClientDisconnected(uint16_t address, bool byClient) override;
  virtual void notify(uint8_t index, uint16_t address) = 0;

  libbase::Signal<void(BitArray)> locationSignal;

  // For the application.
  void setServerCapabilities(uint16_t maxSections, uint16_t maxRateSegments, uint8_t options);
  void setCapOptions(uint8_t bits);
  // Takes the option bits back and announces the capabilities again.
  void clearCapOptions(uint8_t bits);
  void setStatusByte(uint8_t status);
  void setStatusFlag0(bool on);
  void setStatusFlag1(bool on);
  void setTargetPressures(uint16_t targetBoom, uint16_t actualBoom, uint16_t actualNozzle, uint16_t boomLow,
                          uint16_t boomHigh, uint16_t targetNozzle, uint16_t nozzleLow, uint16_t nozzleHigh);
  void setRateAdjust(uint16_t value);
  void setServerFlowRate(uint32_t value);
  void setActualApplRateProfile(const ::Pulsara::TApplicationRateProfile& profile);
  void setNozzleInfo(const TNozzleTypeData& record);
  void setServerLocationStatus(uint16_t count, const BitArray& bits);
  void prepareLocationMessages(const TValueProfile& pwm);
  void setFlowEventMute(bool mute);

  // Accessors.
  uint16_t getClientAddress();
  bool hasCapability(uint32_t mask);
  bool hasClientCapability(uint16_t address, uint32_t mask);
  ::Pulsara::TFlowRateProfile getTargetFlowRateProfile();
  ::Pulsara::TApplicationRateProfile getTargetApplRateProfile();
  uint32_t getActualFlowRate();
  uint32_t getTargetFlowRate();
  uint16_t getBoomGeometry();
  uint16_t getActualPressure();
  uint16_t getManualPwm();
  uint16_t getVehicleSpeed();
  uint16_t getBackgroundSprayValue();
  int32_t getAngularRate();
  uint8_t getOpMode();
  bool isTurnCompActive();
  bool isBackgroundSprayActive();
  bool isVehicleSpeedValid();
  bool getVehicleSpeedSource();
  bool getClientStatusBit0();
  bool getClientStatusBit1();
  bool getClientStatusBit2();
  bool getClientOption0();
  uint32_t getMaxBoomSections();
  uint32_t getMaxBoomNozzles();
  BitArray getLocationStatus();
  uint16_t getRateSegments();
  uint16_t getCapabilitiesLow();
  uint16_t getCapabilitiesHigh();
  uint16_t getClientStatusWord();
  uint8_t getClientOptionByte();
  uint8_t getCapOptions();
  // The server's own largest section count (setServerCapabilities).
  uint16_t getServerMaxSections();

private:
  static void* toutThreadEntry(void* self);
  void toutThread();
  void handleClientMsg(uint16_t source, uint8_t id, const TByteBuffer& payload);
  bool sendServerMsg(uint16_t address, uint8_t id);
  // Message 2 for the records of that id (all for 255); true when the walk sent at least one.
  bool sendNozzleInfo(uint16_t address, uint8_t id);
  void scheduleForClient(uint8_t id, uint16_t interval);
  uint16_t rateSegmentsLocked() const { return m_clientRateSegments.valueOr(m_maxRateSegments); }

  // Received from the client.
  uint16_t m_client = 0xFFFE;
  uint32_t m_capabilities = 0;
  uint32_t m_actualFlowRate = 0;
  uint32_t m_targetFlowRate = 0;
  ::Pulsara::TFlowRateProfile m_targetFlowProfile;
  ::Pulsara::TApplicationRateProfile m_targetApplProfile;
  uint16_t m_boomGeometry = 0;
  uint16_t m_actualPressure = 0xFFFF;
  int32_t m_angularRate = 0;
  uint8_t m_opMode = 127;
  bool m_turnCompActive = false;
  uint16_t m_clientStatus = 0;
  uint8_t m_clientOptions = 0;
  uint16_t m_manualPwm = 0;
  uint16_t m_vehicleSpeed = 0;
  bool m_vehicleSpeedSource = false;
  bool m_vehicleSpeedValid = false;
  std::map<uint8_t, BoomConfig::TBoomConfig> m_booms;
  uint32_t m_maxSectionsSeen = 0;
  uint32_t m_maxNozzlesSeen = 0;
  BitArray m_locations;
  threadfunc::mutex m_lock;
  // The server's own values.
  uint16_t m_maxSections = 1;
  uint16_t m_maxRateSegments = 1;
  libbase::TParam<unsigned short> m_clientRateSegments;
  uint8_t m_statusByte = 0;
  uint8_t m_statusFlags = 0;
  uint16_t m_targetBoomPressure = 0, m_boomRangeLow = 0, m_boomRangeHigh = 0;
  uint16_t m_targetNozzlePressure = 0, m_nozzleRangeLow = 0, m_nozzleRangeHigh = 0;
  uint32_t m_serverFlowRate = 0;
  ::Pulsara::TApplicationRateProfile m_actualApplProfile;
  TByteBuffer m_prepared9, m_prepared10, m_prepared11;
  uint16_t m_actualBoomPressure = 0;
  uint16_t m_actualNozzlePressure = 0;
  uint16_t m_rateAdjust = 0;
  uint16_t m_locationCount = 0;
  BitArray m_serverLocations;
  bool m_locationSet = false;
  std::map<uint8_t, TNozzleTypeData> m_nozzleTypes;
  threadfunc::queue_template<TToutId> m_toutQueue;
  threadfunc::timer_template<TToutId> m_timerNozzleInfo;
  threadfunc::timer_template<TToutId> m_timerBoomPressure;
  threadfunc::timer_template<TToutId> m_timerNozzlePressure;
  threadfunc::timer_template<TToutId> m_timerPressure;
  threadfunc::TThreadHandle m_toutThread = 0;
  uint16_t m_retryBoomPressure = 0;
  uint16_t m_retryNozzlePressure = 0;
  bool m_mute = false;
  std::atomic<bool> m_stop{false};
  uint8_t m_capOptions = 0;
  bool m_backgroundSprayActive = false;
  uint16_t m_backgroundSprayValue = 1000;
};

}  // namespace IsoProp
