// The terminal program's connection to the controller service: Dunmere requests out, reports into a cache.
//
// Every request of the catalogue is one operation that packs its packet and queues it on the
// connection; every report is decoded into the cache under one mutex and then announced through
// its notification (a virtual operation without a body here; DunmereClient_VLevents turns them
// into application events). The application reads the controller's state through the getters,
// which return copies. A report that breaks its layout changes nothing and announces nothing.
//
// Threads: the connection's reader thread runs handleRxPacket, the notifications and the signals;
// the application's threads call requests and getters. No mutex is held while calling out.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/values/bitArray.h"
#include "implment/pulsara/src/dunmere/dunmereClientRecords.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraFlowRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"
#include "platform/linux/base/src/sockets/proprietarySocketClient.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Dunmere {

class DunmereClient : public ProprietarySocketClient {
public:
  using TModuleData = Dunmere::TModuleData;
  using TDriverData = Dunmere::TDriverData;
  using TBoomData = Dunmere::TBoomData;

  // The debug-log counters of 1197: files present, most files kept, newest file number.
  struct TDebugLogCounterValues {
    uint32_t values[3] = {0, 0, 0};
    bool movable = false;
  };

  // A null host means "127.0.0.1". The client does not connect until connectSocket is called.
  explicit DunmereClient(int port = kDefaultPort, const char* host = nullptr);
  ~DunmereClient() override;
  DunmereClient(const DunmereClient&) = delete;
  DunmereClient& operator=(const DunmereClient&) = delete;

  // Decodes one report into the cache and announces it; unknown numbers are ignored.
  void handleRxPacket(TPacket*& packet) override;

  // ---- The controller's silence (dunmereClientWatch.cpp) ----
  // The controller reports several times a second and the client pings it every second: a
  // controller that has said nothing at all for this long hangs (stopped, or stuck), and its
  // connection is ended as if it had gone, although its socket is still open. Only the time this
  // program itself ran counts: a program held by a signal or by its machine does not take its
  // own absence for the controller's.
  static constexpr int32_t kReplySilenceLimitMs = 3000;
  // After such an end, a new connection counts only once the controller has said something on
  // it (a stopped process's listening socket still takes connections): the first attempt waits
  // this long for its first word, later calls only look whether it came.
  static constexpr int32_t kFirstWordWaitMs = 300;
  // As the layer's, and starts the client's watch of its controller's replies. True only for a
  // connection that counts; one that ends while it is being made gives false (try again).
  bool connectSocket() override;
  // The hook runs once when a connection that counted ends (by itself, by closeSocket or for the
  // controller's silence); never for one that did not count (one that waited in vain for the
  // controller's first word, or ended while it was being made).
  void setConnectionLostHook(TConnectionLostHook hook) { m_lostHook = hook; }
  // Another silence limit (tests).
  void setReplySilenceLimit(int32_t ms) { m_silenceLimitMs = ms; }

  // ---- Requests (numbers and payloads in the catalogue) ----
  virtual void requestPulsaraReady() { sendEmpty(Msg::requestPulsaraReady); }
  virtual void requestModuleAndDriverData(uint8_t boom) { sendByte(Msg::requestModuleAndDriverData, boom); }
  virtual void requestModuleVersion(uint8_t boom, uint16_t moduleId);
  virtual void requestModuleAndDriverInfo(uint8_t boom) { sendByte(Msg::requestModuleAndDriverInfo, boom); }
  virtual void requestActualAngularRate(uint8_t boom) { sendByte(Msg::requestActualAngularRate, boom); }
  virtual void requestActualAcceleration(uint8_t boom) { sendByte(Msg::requestActualAcceleration, boom); }
  virtual void setNumberOfSections(uint8_t boom, uint16_t count);
  // Section 0xFFFF sets every section of the boom.
  virtual void setLocationsPerSection(uint8_t boom, uint16_t section, uint8_t count);
  virtual void setNozzleSpacing(uint32_t value) { sendValue32(Msg::setNozzleSpacing, value); }
  virtual void setPressureSensorMax(uint32_t value) { sendValue32(Msg::setPressureSensorMax, value); }
  virtual void setMinDutyCycle(uint32_t value) { sendValue32(Msg::setMinDutyCycle, value); }
  virtual void setControlHoldDelay(uint32_t value) { sendValue32(Msg::setControlHoldDelay, value); }
  virtual void setCoarseGain(uint32_t value) { sendValue32(Msg::setCoarseGain, value); }
  virtual void setFineGain(uint32_t value) { sendValue32(Msg::setFineGain, value); }
  virtual void setProportionalGain(uint32_t value) { sendValue32(Msg::setProportionalGain, value); }
  virtual void setIntegralGain(uint32_t value) { sendValue32(Msg::setIntegralGain, value); }
  virtual void setDerivativeGain(uint32_t value) { sendValue32(Msg::setDerivativeGain, value); }
  virtual void setPWMFrequency(uint32_t value) { sendValue32(Msg::setPWMFrequency, value); }
  virtual void setOnPulseDuration(uint32_t value) { sendValue32(Msg::setOnPulseDuration, value); }
  virtual void setHoldCurrentFreq(uint32_t value) { sendValue32(Msg::setHoldCurrentFreq, value); }
  virtual void setHoldCurrentDutyCycle(uint32_t value) { sendValue32(Msg::setHoldCurrentDutyCycle, value); }
  virtual void setPhaseOffset(uint32_t value) { sendValue32(Msg::setPhaseOffset, value); }
  virtual void setJumpPoint(uint32_t value) { sendValue32(Msg::setJumpPoint, value); }
  virtual void setMaxDutyCycle(uint32_t value) { sendValue32(Msg::setMaxDutyCycle, value); }
  virtual void setPWMOffTime(uint32_t value) { sendValue32(Msg::setPWMOffTime, value); }
  virtual void setLowVoltageLimit(uint32_t value) { sendValue32(Msg::setLowVoltageLimit, value); }
  virtual void setHighVoltageLimit(uint32_t value) { sendValue32(Msg::setHighVoltageLimit, value); }
  virtual void setLowCurrentLimit(uint32_t value) { sendValue32(Msg::setLowCurrentLimit, value); }
  virtual void setHighCurrentLimit(uint32_t value) { sendValue32(Msg::setHighCurrentLimit, value); }
  virtual void setSwitchPointToDouble(uint32_t value) { sendValue32(Msg::setSwitchPointToDouble, value); }
  virtual void setSwitchPointToSingle(uint32_t value) { sendValue32(Msg::setSwitchPointToSingle, value); }
  virtual void setHighPressureAlarm(uint32_t value) { sendValue32(Msg::setHighPressureAlarm, value); }
  virtual void setDropletSizeDamping(uint32_t value) { sendValue32(Msg::setDropletSizeDamping, value); }
  virtual void setNozzleMode(uint32_t value) { sendValue32(Msg::setNozzleMode, value); }
  virtual void setOrientation(uint32_t value) { sendValue32(Msg::setOrientation, value); }
  virtual void setSolenoidNotOpenMode(bool on) { sendByte(Msg::setSolenoidNotOpenMode, on ? 1 : 0); }
  virtual void setOperationMode(uint8_t mode) { sendByte(Msg::setOperationMode, mode); }
  // The states of sections 0 .. bits.size() - 1 of the boom.
  virtual void setSectionStates(const BitArray& bits, uint8_t boom);
  virtual void setTurnCompensationActive(bool on) { sendByte(Msg::setTurnCompensationActive, on ? 1 : 0); }
  virtual void setTargetPressure(uint32_t mbar) { sendValue32(Msg::setTargetPressure, mbar); }
  virtual void setTargetPressureRange(uint32_t minMbar, uint32_t maxMbar) {
    sendPair32(Msg::setTargetPressureRange, minMbar, maxMbar);
  }
  virtual void setTargetDutyCycle(uint32_t permille) { sendValue32(Msg::setTargetDutyCycle, permille); }
  virtual void setFlowRateProfile(const Pulsara::TFlowRateProfile& profile);
  virtual void setApplRateProfile(const Pulsara::TApplicationRateProfile& profile);
  virtual void setPwmProfile(const Pulsara::TPwmRangeProfile& profile);
  virtual void setActualFlowRate(uint32_t flow) { sendValue32(Msg::setActualFlowRate, flow); }
  virtual void setActualFlowrateBoost(uint32_t permille) { sendValue32(Msg::setActualFlowrateBoost, permille); }
  virtual void setNozzleData(uint32_t referenceFlow, uint32_t referencePressure) {
    sendPair32(Msg::setNozzleData, referenceFlow, referencePressure);
  }
  virtual void setNozzleType(uint32_t type) { sendValue32(Msg::setNozzleType, type); }
  virtual void setVehicleSpeed(uint16_t speed, bool reverse);
  virtual void setNozzlePressureRange(uint32_t minMbar, uint32_t maxMbar) {
    sendPair32(Msg::setNozzlePressureRange, minMbar, maxMbar);
  }
  virtual void setBackgroundSpray(uint16_t level, uint8_t enable);
  virtual void resetFactorySettings() { sendEmpty(Msg::resetFactorySettings); }
  virtual void resetDriverBus(uint8_t boom) { sendByte(Msg::resetDriverBus, boom); }
  virtual void ignoreAlarm(uint16_t alarm, uint8_t flag, uint16_t id);
  // Clears the active byte of every alarm slot, then asks the controller to do the same.
  virtual void resetAlarms(uint8_t boom);
  virtual void resetGyroscope() { sendEmpty(Msg::resetGyroscope); }
  virtual void calculateOrientation() { sendEmpty(Msg::calculateOrientation); }
  virtual void resetCDebugToDefault() { sendEmpty(Msg::resetCDebugToDefault); }
  // Texts longer than 255 bytes are not sent at all.
  virtual void setRegulationLog(bool enable, const std::string& device);
  virtual void setRegulationLogDevice(const std::string& device) { sendText(Msg::setRegulationLogDevice, device); }
  virtual void setNozzleVelocityCompensationLogDevice(const std::string& device) {
    sendText(Msg::setNozzleVelocityCompensationLogDevice, device);
  }
  virtual void setGyroDataLogDevice(const std::string& device) { sendText(Msg::setGyroDataLogDevice, device); }
  virtual void setAccelerometerLogDevice(const std::string& device) { sendText(Msg::setAccelerometerLogDevice, device); }
  // The boom goes first on the wire, then the network (1 left, 2 right); at most 255 kinds.
  virtual void setBoomNetworkConfig(uint8_t network, const std::vector<NetworkDeviceKind>& kinds, uint8_t boom);
  virtual void setPlatformDeviceConfig(const std::vector<PlatformDeviceKind>& kinds);
  virtual void setAngularRate(int32_t rateTimes1000) { sendValue32(Msg::setAngularRate, static_cast<uint32_t>(rateTimes1000)); }
  // 0xFFFF withdraws the external pressure.
  virtual void setExternalPressure(uint32_t mbar) { sendValue32(Msg::setExternalPressure, mbar); }
  virtual void setKeepFlow(uint8_t keep) { sendByte(Msg::setKeepFlow, keep); }
  virtual uint8_t getKeepFlow() const;
  virtual void requestKeepFlow() { sendEmpty(Msg::requestKeepFlow); }
  virtual void setGuiReady(uint8_t ready) { sendByte(Msg::setGuiReady, ready); }
  virtual void setRateSegments(uint16_t segments);
  virtual void setDebugLogActive(uint8_t active) { sendByte(Msg::setDebugLogActive, active); }
  virtual void moveDebugLogFiles() { sendEmpty(Msg::moveDebugLogFiles); }
  virtual void setDebugLogRecordType(const std::string& recordType, uint8_t enable);
  virtual void setSpotSprayLogDevice(const std::string& device) { sendText(Msg::setSpotSprayLogDevice, device); }
  virtual void requestSpotSprayLogStatus() { sendEmpty(Msg::requestSpotSprayLogStatus); }

  void setClientCapabilities(uint32_t bits) { sendValue32(Msg::setClientCapabilities, bits); }
  void requestRegulationLogStatus() { sendEmpty(Msg::requestRegulationLogStatus); }
  void requestNozzleVelocityCompensationLogStatus() { sendEmpty(Msg::requestNozzleVelocityCompensationLogStatus); }
  void requestGyroDataLogStatus() { sendEmpty(Msg::requestGyroDataLogStatus); }
  void requestAccelerometerLogStatus() { sendEmpty(Msg::requestAccelerometerLogStatus); }
  void requestCDebugDebugStatus() { sendEmpty(Msg::requestCDebugDebugStatus); }
  void requestHasAccelerometer() { sendEmpty(Msg::requestHasAccelerometer); }

  // ---- Notifications, one per report, called after the cache has been updated ----
  virtual void gotPulsaraReady() {}  // 1000
  virtual void gotServerSerialNumber() {}  // 1003
  virtual void gotBoomConfiguration() {}  // 1004
  virtual void gotNoOfBoomInterfaceModules() {}  // 1005
  virtual void gotNoOfStartTerminators() {}  // 1006
  virtual void gotNoOfEndTerminators() {}  // 1007
  virtual void gotPulsaraModuleAndDriverData(uint8_t /*boom*/) {}  // 1012
  virtual void gotSinglePulsaraModuleAndDriverData(uint8_t /*boom*/, uint16_t /*driverId*/) {}  // 1013
  virtual void gotPulsaraModuleAndDriverInfo(uint8_t /*boom*/) {}  // 1014
  virtual void gotBoomInterfaceVersion(uint8_t /*boom*/) {}  // 1015
  virtual void gotNumberOfSections(uint8_t /*boom*/) {}  // 1016
  virtual void gotLocationsPrSection(uint8_t /*boom*/) {}  // 1019
  virtual void gotNozzleSpacing() {}  // 1022
  virtual void gotPressureSensorMax() {}  // 1025
  virtual void gotMinDutyCycle() {}  // 1028
  virtual void gotControlHoldDelay() {}  // 1031
  virtual void gotCoarseGain() {}  // 1034
  virtual void gotFineGain() {}  // 1037
  virtual void gotProportionalGain() {}  // 1040
  virtual void gotIntegralGain() {}  // 1043
  virtual void gotDerivativeGain() {}  // 1046
  virtual void gotPWMFrequency() {}  // 1049
  virtual void gotOnPulseDuration() {}  // 1052
  virtual void gotHoldCurrentFreq() {}  // 1055
  virtual void gotHoldCurrentDutyCycle() {}  // 1058
  virtual void gotPhaseOffset() {}  // 1061
  virtual void gotJumpPoint() {}  // 1064
  virtual void gotMaxDutyCycle() {}  // 1067
  virtual void gotPWMOffTime() {}  // 1070
  virtual void gotLowVoltageLimit() {}  // 1073
  virtual void gotHighVoltageLimit() {}  // 1076
  virtual void gotLowAmpsLimit() {}  // 1079
  virtual void gotHighAmpsLimit() {}  // 1082
  virtual void gotSwitchPointToDouble() {}  // 1085
  virtual void gotSwitchPointToSingle() {}  // 1088
  virtual void gotHighPressureAlarm() {}  // 1091
  virtual void gotDropletSizeDamping() {}  // 1094
  virtual void gotNozzleMode() {}  // 1097
  virtual void gotOrientation() {}  // 1100
  virtual void gotOperationMode() {}  // 1103
  virtual void gotTurnCompensationActive() {}  // 1107
  virtual void gotTargetPressure() {}  // 1110
  virtual void gotTargetPressureRange() {}  // 1113
  virtual void gotActualPressure() {}  // 1116
  virtual void gotTargetPWMDutyCycle() {}  // 1118
  virtual void gotActualPWMDutyCycle() {}  // 1121
  virtual void gotActualPwmProfile(uint8_t /*boom*/) {}  // 1123
  virtual void gotActualApplRateProfile(uint8_t /*boom*/) {}  // 1163
  virtual void gotActualAngularRate(uint8_t /*boom*/) {}  // 1128
  virtual void gotActualAcceleration(uint8_t /*boom*/) {}  // 1130
  virtual void gotCurrentNozzleType() {}  // 1132
  virtual void gotCurrentDropletSize() {}  // 1135
  virtual void gotServerFlowRate() {}  // 1160
  virtual void gotKeepFlow(uint8_t /*keepFlow*/) {}  // 1185
  virtual void gotSectionStatus(uint8_t /*boom*/) {}  // 1137
  virtual void onRequestVehicleSpeed() {}  // 1139
  virtual void gotRegulationLogStatus() {}  // 1168
  virtual void gotNozzleVelocityCompensationLogStatus() {}  // 1170
  virtual void gotGyroDataLogStatus() {}  // 1172
  virtual void gotAccelerometerLogStatus() {}  // 1174
  virtual void gotSpotSprayLogStatus() {}  // 1200
  virtual void gotCDebugDebugStatus() {}  // 1176
  virtual void gotHasAccelerometer() {}  // 1179
  virtual void gotCameraConnection() {}  // 1180
  virtual void gotCameraTxCapabilities() {}  // 1181
  virtual void gotCameraRxCapabilities() {}  // 1182
  virtual void gotCameraValueLocks() {}  // 1183
  virtual void gotBackgroundSprayActive() {}  // 1141
  virtual void gotAlarmStatus(uint16_t /*alarm*/, uint16_t /*id*/) {}  // 1145
  virtual void gotDriverUploadProgress(uint8_t /*boom*/) {}  // 1157

  // ---- Getters: copies taken under the mutex; neutral values for an unknown boom ----
  int32_t getPulsaraReadyStatus() const;
  std::string getServerSerialNumber() const;
  int32_t getNozzleSpacing() const { return parameter(0); }
  int32_t getPressureSensorMax() const { return parameter(1); }
  int32_t getMinDutyCycle() const { return parameter(2); }
  int32_t getControlHoldDelay() const { return parameter(3); }
  int32_t getCoarseGain() const { return parameter(4); }
  int32_t getFineGain() const { return parameter(5); }
  int32_t getProportionalGain() const { return parameter(6); }
  int32_t getIntegralGain() const { return parameter(7); }
  int32_t getDerivativeGain() const { return parameter(8); }
  int32_t getPWMFrequency() const { return parameter(9); }
  int32_t getOnPulseDuration() const { return parameter(10); }
  int32_t getHoldCurrentFreq() const { return parameter(11); }
  int32_t getHoldCurrentDutyCycle() const { return parameter(12); }
  int32_t getPhaseOffset() const { return parameter(13); }
  int32_t getJumpPoint() const { return parameter(14); }
  int32_t getMaxDutyCycle() const { return parameter(15); }
  int32_t getPWMOffTime() const { return parameter(16); }
  int32_t getLowVoltageLimit() const { return parameter(17); }
  int32_t getHighVoltageLimit() const { return parameter(18); }
  int32_t getLowAmpsLimit() const { return parameter(19); }
  int32_t getHighAmpsLimit() const { return parameter(20); }
  int32_t getSwitchPointToDouble() const { return parameter(21); }
  int32_t getSwitchPointToSingle() const { return parameter(22); }
  int32_t getHighPressureAlarm() const { return parameter(23); }
  int32_t getDropletSizeDamping() const { return parameter(24); }
  int32_t getNozzleMode() const { return parameter(25); }
  int32_t getOrientation() const { return parameter(26); }
  int32_t getOperationMode() const { return parameter(27); }
  bool getTurnCompensationActive() const;
  int32_t getTargetPressure() const;
  int32_t getTargetPressureRangeMin() const;
  int32_t getTargetPressureRangeMax() const;
  int32_t getActualPressure() const;
  int32_t getTargetPWMDutyCycle() const;
  int32_t getActualPWMDutyCycle() const;
  int32_t getCurrentNozzleType() const;
  int32_t getCurrentDropletSize() const;
  int32_t getServerFlowRate() const;
  // The rate-adjust factor x 1000; 1000 until the first report.
  int32_t getServerRateAdjust() const;
  uint8_t getRegulationLogStatus() const;
  uint8_t getNozzleVelocityCompensationLogStatus() const;
  uint8_t getGyroDataLogStatus() const;
  uint8_t getAccelerometerLogStatus() const;
  uint8_t getSpotSprayLogStatus() const;
  uint8_t getCDebugDebugStatus() const;
  uint8_t getHasAccelerometer() const;
  uint8_t getBackgroundSprayActive() const;
  uint8_t getCameraConnection() const;
  int32_t getCameraTxCapabilities() const;
  int32_t getCameraRxCapabilities() const;
  int32_t getCameraValueLocks() const;
  stdlibHelpers::TStringList getDebugLogRecordTypes() const;
  std::unordered_map<std::string, bool> getDebugLogRecordTypeStates() const;
  bool getDebugLogActive() const;
  // Index 0 files present, 1 most files kept, 2 newest file number; 0 for any other index.
  uint32_t getDebugLogCounter(uint32_t index) const;
  bool getDebugLogCountersFlag() const;

  uint16_t getBoomLocationCount(uint8_t boom) const;
  uint32_t getBoomSectionCount(uint8_t boom) const;
  // -1 when the boom was never reported.
  int32_t getBoomSectionCountOrError(uint8_t boom) const;
  std::vector<uint16_t> getLocationsPerSection(uint8_t boom) const;
  uint32_t getBoomModuleCount(uint8_t boom) const;
  uint32_t getBoomDriverCount(uint8_t boom) const;
  uint16_t getNoOfBoomInterfaceModules(uint8_t boom) const;
  uint16_t getNoOfStartTerminators(uint8_t boom) const;
  uint16_t getNoOfEndTerminators(uint8_t boom) const;
  std::string getBoomInterfaceVersion(uint8_t boom, uint32_t index) const;
  TModuleData getModuleData(uint8_t boom, uint16_t moduleId) const;
  TDriverData getDriverData(uint8_t boom, uint16_t driverId) const;
  TValueProfile getActualPwmProfile(uint8_t boom) const;
  Pulsara::TApplicationRateProfile getActualApplRateProfile(uint8_t boom) const;
  int16_t getBoomAngularRate(uint8_t boom, uint32_t axis) const;
  int16_t getBoomAngularRateInUse(uint8_t boom) const;
  int16_t getBoomAcceleration(uint8_t boom, uint32_t axis) const;
  std::vector<uint32_t> getBoomSectionStatus(uint8_t boom) const;
  std::vector<TUploadProgress> getDriverUploadProgress(uint8_t boom) const;
  // The neutral record plus every network of the boom.
  TUploadProgress getDriverUploadProgressTotal(uint8_t boom) const;
  // Slot 0..21; {0, 1, 0} for any other number.
  TAlarmState getAlarmStatus(uint32_t alarm) const;
  // Forgets what every boom reported (sections, modules, drivers, profiles, upload progress), as
  // before the first report.
  void forgetBooms();

  // ---- Signals and slots ----
  libbase::Slot<BitArray> sectionStatesSlot;  // sends setSectionStates for boom 0
  libbase::Signal<stdlibHelpers::TStringList> debugLogRecordTypesSignal;  // 1193
  libbase::Signal<bool> debugLogActiveSignal;                             // 1194
  libbase::Signal<bool> debugLogFilesMovedSignal;                         // 1195
  libbase::Signal<std::string, bool> debugLogRecordTypeStateSignal;       // 1196
  libbase::Signal<unsigned int, unsigned int, unsigned int, bool> debugLogCountersSignal;  // 1197
  libbase::Slot<bool> setDebugLogActiveSlot;
  libbase::Slot<> moveDebugLogFilesSlot;
  libbase::Slot<std::string, bool> setDebugLogRecordTypeSlot;

protected:
  // The cache keeps the last values of a controller that went, but not its readiness: until a
  // controller reports again, getPulsaraReadyStatus says "not initialised" (0), so that nothing
  // goes on as if the one that went were still running.
  void onConnectionLost() override;

  // Ends the watch of the controller's replies; a derived class calls it in its destructor before
  // closeSocket (the watch may end a connection too). Idempotent.
  void stopWatch();

  // Queue one request; nothing is sent while the connection is down, nor on a connection that
  // waits for the controller's first word.
  void send(uint16_t id, const libbase::TData& payload);
  void sendEmpty(uint16_t id) { send(id, libbase::TData()); }
  void sendByte(uint16_t id, uint8_t value) { send(id, TByteValue{value}.encode()); }
  void sendValue32(uint16_t id, uint32_t value) { send(id, TValue32{value}.encode()); }
  void sendPair32(uint16_t id, uint32_t first, uint32_t second) { send(id, TValuePair32{first, second}.encode()); }
  // Drops texts longer than 255 bytes instead of cutting them.
  void sendText(uint16_t id, const std::string& text);

private:
  static constexpr uint32_t kParameterCount = 28;  // the 27 triples, then the operation mode

  int32_t parameter(uint32_t index) const;
  // The boom's record, made (with every boom before it) when missing. Caller holds the mutex.
  TBoomData& boomRecord(uint8_t boom);
  // The record, or null when the boom was never reported. Caller holds the mutex.
  const TBoomData* findBoom(uint8_t boom) const;
  TBoomData* findBoom(uint8_t boom);
  template <typename T, typename F>
  T fromBoom(uint8_t boom, T neutral, F read) const;

  // The marks of the modules' and drivers' alarms (dunmereClientMarks.cpp). Clears the
  // communication, voltage and current marks of the boom, with solenoids its missing-solenoid
  // marks too; whether any was set. Caller holds the mutex.
  static bool clearModuleMarks(TBoomData& boom, bool solenoids);
  // On report 1003, the first of the start-up data. Caller holds the mutex.
  void onStartupPushBegins();
  // On every report, before it is decoded: whether another controller process took over.
  void noticeController();

  // Report handling, one operation per layout family (dunmereClientReports.cpp).
  void onTripleReport(uint16_t id, const libbase::TData& payload);
  void onBoomReport(uint16_t id, const libbase::TData& payload);
  void onModuleReport(uint16_t id, const libbase::TData& payload);
  void onRegulationReport(uint16_t id, const libbase::TData& payload);
  void onStatusReport(uint16_t id, const libbase::TData& payload);
  void onAlarmStatus(const libbase::TData& payload);
  void onDebugLogReport(uint16_t id, const libbase::TData& payload);

  // The watch (dunmereClientWatch.cpp).
  static void onLinkEnded(ProprietarySocketClient* client);
  static void* watchThread(void* self);
  static void* aliveThread(void* self);
  void watchLoop();
  void aliveLoop();
  // Counts the connection made, unless it has already ended (then it never counted and false
  // comes back: the caller tries again). Caller holds m_linkMutex.
  bool establish();
  bool waitForFirstWord(uint32_t mark, int32_t ms);

  // Serialises connection attempts and the watch's end of a silent connection.
  std::mutex m_linkMutex;
  threadfunc::mutex m_watchMutex;
  threadfunc::condition m_watchWake;
  bool m_watchStop = false;  // under m_watchMutex
  TThreadHandle m_watchThread{};
  TThreadHandle m_aliveThread{};
  std::atomic<TConnectionLostHook> m_lostHook{nullptr};
  std::atomic<int32_t> m_silenceLimitMs{kReplySilenceLimitMs};
  // The connection counts: requests go out, its end is announced, its silence watched.
  std::atomic<bool> m_established{false};
  // The last connection ended for its controller's silence: the next counts once it answers.
  std::atomic<bool> m_awaitFirstWord{false};
  uint32_t m_firstWordMark = 0;  // receivedPackets() when the waiting connection was made
  // The watch's looks (watch thread, or establish, under m_linkMutex).
  uint32_t m_heardCount = 0;     // receivedPackets() at the last look
  int64_t m_lookedAtUs = 0;      // when that look was
  int64_t m_silentUs = 0;        // silence counted since the count last changed

  mutable threadfunc::mutex m_mutex;
  uint32_t m_pushesOnLink = 0;       // start-up data received on the connection
  uint32_t m_controllerProcess = 0;  // the process id the controller announced last (0: none yet)
  int32_t m_readyStatus = 0;
  std::string m_serverSerialNumber;
  std::vector<TBoomData> m_booms;
  std::array<int32_t, kParameterCount> m_parameters{};
  bool m_turnCompensationActive = false;
  int32_t m_targetPressure = 0;
  int32_t m_targetPressureMin = 0;
  int32_t m_targetPressureMax = 0;
  int32_t m_actualPressure = 0;
  int32_t m_targetDutyCycle = 0;
  int32_t m_actualDutyCycle = 0;
  int32_t m_currentNozzleType = 0;
  int32_t m_currentDropletSize = 0;
  int32_t m_serverFlowRate = 0;
  int32_t m_serverRateAdjust = 1000;
  uint8_t m_keepFlow = 0;
  uint8_t m_regulationLogStatus = 0;
  uint8_t m_nozzleVelocityCompensationLogStatus = 0;
  uint8_t m_gyroDataLogStatus = 0;
  uint8_t m_accelerometerLogStatus = 0;
  uint8_t m_spotSprayLogStatus = 0;
  uint8_t m_cDebugDebugStatus = 0;
  uint8_t m_hasAccelerometer = 0;
  uint8_t m_backgroundSprayActive = 0;
  uint8_t m_cameraConnection = 0;
  int32_t m_cameraTxCapabilities = 0;
  int32_t m_cameraRxCapabilities = 0;
  int32_t m_cameraValueLocks = 0;
  stdlibHelpers::TStringList m_debugLogRecordTypes;
  bool m_debugLogActive = false;
  std::unordered_map<std::string, bool> m_debugLogRecordTypeStates;
  TDebugLogCounterValues m_debugLogCounters;
  std::array<TAlarmState, kAlarmSlots> m_alarms;
};

}  // namespace Dunmere
