// The bridge's OEM2 server: what it reports to the OEM controller (fed by the application's
// inputs), what the controller sent (read back through the getters), the supervision of the one
// client (connection, its 3100 ms time-out, the pressure time-out, the angular-rate polling), the
// client's session (what it set up and still asks for, given again after an outage or a restart)
// and the transmit functions of every message it sends.
//
// Threads: the transport's receive thread (receiveMsg), its transmit thread (registered periodic
// transmissions), the application's thread (inputs and getters) and the server's own three
// threads. One server mutex guards the client record, the received values and the buffers and
// profiles; it is never held while a notification is posted or a message is sent. Single values
// read by transmit functions and the request types are atomics.
//
// A subclass that implements notify calls stopServer() first in its destructor: the threads
// notify, and none may reach a half-destroyed object.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/src/values/bitArray.h"
#include "base/src/values/valueProfile.h"
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"
#include "platform/linux/base/src/sockets/libbaseData.h"
#include "protocol/ISO11783/Proprietary/src/boomconfig/boomConfig.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ClientSession.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Common.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Messages.h"

namespace IsoFriendly {

class Oem2Server : public Common {
public:
  enum TToutId : uint8_t { ToutNone = 0, ToutRxActualPressure = 1 };
  enum TTimedCmds : uint8_t { TimedCmdPoll = 0, TimedCmdStop = 1 };
  // The capability option bits of message 0x41, as the application hands them in.
  using TCapabilityOptions = uint8_t;

  // Notification kinds (the application's events are numbered by them).
  enum TNotification : uint8_t {
    NotifyConnected = 0,
    NotifyDisconnected = 1,
    NotifyInterfaceVersionReq = 2,
    NotifyDriverVersionReq = 3,
    NotifySolenoidVoltAmpReq = 4,
    NotifyNextErrorReq = 5,
    NotifyResetErrorsReq = 6,
    NotifyIgnoreErrorReq = 7,
    NotifySolenoidInfoReq = 8,
    NotifyActualPwmDutyCycleProfileReq = 9,
    NotifyActualAngularRateReq = 10,
    NotifyActualAngularRatePerAxisReq = 11,
    NotifyActualApplicationRateReq = 12,
    NotifyCapabilitiesReq = 13,
    NotifyOperatingMode = 15,
    NotifyTargetPressure = 16,
    NotifyTargetDutyCycle = 17,
    NotifyResetDriverBus = 18,
    NotifyExtBoomStatus = 19,
    NotifyResetGyroscope = 20,
    NotifyTargetApplicationRate = 21,
    NotifyIndividualPwm = 22,
    NotifyPressureSensorMax = 23,
    NotifyPwmFrequency = 24,
    NotifyFineGain = 25,
    NotifyCoarseGain = 26,
    NotifyControlHoldDelay = 27,
    NotifyJumpPointPressure = 28,
    NotifyMinDutyCyclePercent = 29,
    NotifyVoltageLowLimit = 30,
    NotifyVoltageHighLimit = 31,
    NotifyAmpLowLimit = 32,
    NotifyAmpHighLimit = 33,
    NotifyBoomConfig = 34,
    NotifyNozzleSpacing = 35,
    NotifyEcuOrientation = 36,
    NotifyNozzleVelocityMode = 37,
    NotifyBackgroundSpray = 38,
    NotifyAbsoluteMaxRate = 40,
    NotifyRefPressureAndFlow = 41,
    NotifyVehicleSpeed = 42,
    NotifyFlowRate = 43,
    NotifyPressure = 44,
    NotifyFlowRateReq = 45,
    NotifyNozzleLocationStateReq = 46,
    NotifyCompressedNozzleLocationStateReq = 47,
    // The client's session (clientSession) changed; its address as parameter.
    NotifySessionChanged = 48,
    NotificationKinds = 49,
  };

  static constexpr uint16_t kNoAddress = 0xFFFE;
  static constexpr uint32_t kClientTimeoutMs = 3100;
  static constexpr int32_t kPressureTimeoutConnectMs = 5000;
  static constexpr int32_t kPressureTimeoutResetMs = 2000;
  static constexpr int32_t kPressureTimeoutPressureMs = 1000;
  static constexpr uint32_t kPollIntervalMs = 100;
  static constexpr uint16_t kApplicationRatePeriodMs = 100;
  static constexpr uint16_t kStatusPeriodMs = 1000;
  static constexpr uint16_t kRateAdjustPeriodMs = 100;
  static constexpr uint16_t kLocationStatusPeriodMs = 1000;
  static constexpr uint32_t kSerialNumberSize = 14;
  // The most a multi-part set can hold; parts beyond it are dropped. A boom configuration: its
  // control byte, the section count and size, and an exception for each of up to 255 sections. A
  // compact rate set: the control byte and the reference rate, the word of its first part and
  // three words in each of up to 32 further parts.
  static constexpr uint32_t kBoomConfigDataLimit = 3 + 3 * 255;
  static constexpr uint32_t kRateDataLimit = 5 + 2 * 97;

  Oem2Server(const std::string& name, Isobus::IsobusHost* host);
  ~Oem2Server() override;

  // Ends the server's threads and the transport's, once; after it no message is handled, sent
  // or notified.
  void stopServer();

  // ---- Transport hooks ----
  void receiveMsg(const TIsoPg& pg) override;
  bool transmitMsg(const TTxMsg& order) override;
  // While a client is connected every peer is accepted, otherwise none (beyond the NAME check).
  bool validateDestination(uint16_t handle, const TIsoName& name) override;
  bool validateSource(uint16_t handle, const TIsoName& name) override;
  // Sends the message to the connected client; nothing without one.
  virtual void transmitToClient(uint8_t messageId);
  virtual void notify(uint8_t kind, uint16_t address) = 0;

  // ---- The client ----
  void setClientAddress(uint16_t address);
  bool isClientConnected();
  uint16_t getClientAddress() const { return m_clientAddress.load(); }
  // The NAME that the bus gives the client's address now (the empty NAME without one).
  TIsoName getClientName();

  // ---- The client's session ----
  // What the client set up and still asks for (TClientSession). It outlives the client's time-out,
  // which ends the periodic messages and request types as the protocol says: the application,
  // which knows whether the client left or only could not be heard, ends it or has it given
  // again.
  TClientSession clientSession();
  void endClientSession();
  // Gives the connected client's session messages to the receive handlers again, in order, as if
  // the client had sent them now (only the requests with requestsOnly): their settings, request
  // types, periodic messages and notifications follow as they did the first time. An entry that
  // the client itself has sent again since it connected is left out: its own is newer. Returns
  // the number of messages given; none without a connected client.
  std::size_t replayClientSession(const TClientSession& session, bool requestsOnly);

  // ---- Inputs from the application ----
  void setInterfaceModuleVersion(uint8_t major, uint8_t minor, uint8_t letter);
  void setInterfaceModuleBootVersion(uint8_t major, uint8_t minor, uint8_t letter);
  void setDriverModuleVersion(uint8_t dN, uint8_t vMa, uint8_t vMi, uint8_t vTC, uint8_t hwId, uint8_t dT);
  void setDriverModuleBootVersion(uint8_t dN, uint8_t vMa, uint8_t vMi, uint8_t vTC, uint8_t hwId, uint8_t dT);
  void setPXSerialNumber(const std::string& serial);
  void setOperatingMode(uint8_t mode);
  void setActualPressure(uint32_t pressure);
  void setDriversDetected(uint8_t count);
  void setSolenoidsDetected(uint8_t count);
  void setActiveErrors(uint8_t count);
  void setIgnoredErrors(uint8_t count);
  void setErrorInfo(const TByteBuffer& info);
  void setActualPwm(uint16_t pwm);
  void setActualPwmProfile(const TValueProfile& profile);
  void setActualAngularRate(int16_t rate);
  void setActualAngularRatePerAxis(int16_t x, int16_t y, int16_t z);
  void setActualApplicationRate(const Pulsara::TApplicationRateProfile& profile);
  void setFlowRate(uint32_t flow);
  void setSolenoidVoltsAmps(uint8_t driver, uint8_t solenoid, uint16_t volts, uint16_t amps);
  void setSolenoidInfo(uint8_t sN, uint8_t dN, uint8_t dON, uint8_t dOC);
  void setDriverUploadProgress(uint16_t oP, uint8_t mU, uint8_t tM, uint8_t mF);
  void setCapabilities(uint8_t maxSections, uint8_t maxRates, TCapabilityOptions options);
  void setRateAdjust(uint16_t rateAdjust);
  // Registers the status's periodic transmission when it differs from the stored one, and also
  // when the client's time-out had ended that transmission: a client that asks again after it is
  // sent its status at once and at its period, changed or not.
  void setLocationStatus(uint16_t count, const BitArray& status);

  // ---- What the client asked for or sent ----
  uint8_t getRequestedDriver() const { return m_requestedDriver.load(); }
  uint8_t getRequestedVoltsAmpsSolenoid() const { return m_requestedVoltsAmpsSolenoid.load(); }
  uint8_t getRequestedInfoSolenoid() const { return m_requestedInfoSolenoid.load(); }
  // The bytes after the id of the last RequestIgnorError. For the application's thread, after
  // the notification.
  const TByteBuffer& getIgnoreErrorData() const { return m_ignoreErrorData; }
  uint8_t getPwmProfileRequestType() const { return m_pwmProfileRequestType.load(); }
  uint8_t getAngularRateRequestType() const { return m_angularRateRequestType.load(); }
  uint8_t getAngularRatePerAxisRequestType() const { return m_angularRatePerAxisRequestType.load(); }
  uint8_t getApplicationRateRequestType() const { return m_applicationRateRequestType.load(); }
  uint8_t getFlowRateRequestType() const { return m_flowRateRequestType.load(); }
  uint8_t getLocationStatusRequestType() const { return m_locationStatusRequestType.load(); }
  uint8_t getCompressedLocationStatusRequestType() const { return m_compressedLocationStatusRequestType.load(); }
  uint16_t getTargetOperatingMode() const { return m_targetOperatingMode.load(); }
  uint32_t getTargetPressure() const { return m_targetPressure.load(); }
  uint16_t getTargetPwm() const { return m_targetPwm.load(); }
  BitArray getExtBoomStatus();
  Pulsara::TApplicationRateProfile getTargetApplicationRate();
  Pulsara::TPwmRangeProfile getIndividualPwm();
  // Nozzle locations of the boom configuration the client sent (one until it sends one); also
  // written to standard output.
  uint32_t getRxMaxNumberOfLocations();
  uint32_t getMaxSensorPressure() const { return m_maxSensorPressure.load(); }
  uint16_t getPwmFrequency() const { return m_pwmFrequency.load(); }
  uint16_t getFineGain() const { return m_fineGain.load(); }
  uint16_t getCoarseGain() const { return m_coarseGain.load(); }
  uint32_t getControlHoldDelay() const { return m_controlHoldDelay.load(); }
  uint32_t getJumpPointPressure() const { return m_jumpPointPressure.load(); }
  uint16_t getMinPwmPercent() const { return m_minPwmPercent.load(); }
  uint32_t getVoltageLowLimit() const { return m_voltageLowLimit.load(); }
  uint32_t getVoltageHighLimit() const { return m_voltageHighLimit.load(); }
  uint32_t getAmpLowLimit() const { return m_ampLowLimit.load(); }
  uint32_t getAmpHighLimit() const { return m_ampHighLimit.load(); }
  uint16_t getNozzleSpacing() const { return m_nozzleSpacing.load(); }
  uint32_t getEcuOrientation() const { return m_ecuOrientation.load(); }
  uint8_t getNozzleCompensationMode() const { return m_nozzleCompensationMode.load(); }
  uint16_t getBackgroundSprayFactor() const { return m_backgroundSprayFactor.load(); }
  uint8_t getBackgroundSprayMode() const { return m_backgroundSprayMode.load(); }
  uint16_t getAbsoluteMaxRate() const { return m_absoluteMaxRate.load(); }
  uint16_t getRefPressure() const { return m_refPressure.load(); }
  uint32_t getRefFlow() const { return m_refFlow.load(); }
  uint16_t getVehicleSpeed() const { return m_vehicleSpeed.load(); }
  uint8_t getVehicleDirection() const { return m_vehicleDirection.load(); }
  uint32_t getRxFlowRate() const { return m_flowRate.load(); }
  // 0xFFFF once the client's pressure readings stopped.
  uint16_t getRxActualPressure() const { return m_actualPressure.load(); }

  // ---- Transmit functions, one per message; each sends to the destination of its order ----
  bool sendInterfaceModuleVersion(uint16_t destination);
  bool sendDriverModuleSoftwareVersion(uint16_t destination);
  bool sendInterfaceModuleBootVersion(uint16_t destination);
  bool sendDriverModuleBootSoftwareVersion(uint16_t destination);
  bool sendPXSerialNumberPart1(uint16_t destination);
  bool sendPXSerialNumberPart2(uint16_t destination);
  bool sendOperatingMode(uint16_t destination);
  bool sendActualPressure(uint16_t destination);
  bool sendSystemStatus(uint16_t destination);
  bool sendErrorInformation(uint16_t destination);
  bool sendActualPWM(uint16_t destination);
  bool sendActualPwmProfile(uint16_t destination);
  bool sendActualAngularRate(uint16_t destination);
  bool sendActualAngularRatePerAxis(uint16_t destination);
  bool sendActualApplicationRate(uint16_t destination);
  bool sendFlowRate(uint16_t destination);
  bool sendSolenoidVoltsAmps(uint16_t destination);
  bool sendSolenoidInfo(uint16_t destination);
  bool sendDriverUploadProgress(uint16_t destination);
  bool sendCapabilities(uint16_t destination);
  bool sendBoomConfigurationResponse(uint16_t destination);
  bool sendRateAdjust(uint16_t destination);
  bool sendNozzleLocationStatus(uint16_t destination);

  // The message bodies, for the transmit functions and their tests: the compact rate words of a
  // profile with its reference rate, and the location-status parts.
  static std::vector<std::vector<uint8_t>> encodeApplicationRate(const Pulsara::TApplicationRateProfile& profile);
  struct TLocationStatusMessages {
    std::vector<std::vector<uint8_t>> messages;
    uint32_t plainStatusByteCount = 0;
    uint32_t runCount = 0;
    bool compressed = false;
  };
  static TLocationStatusMessages encodeLocationStatus(uint16_t count, const BitArray& status, bool plainWanted,
                                                      bool compressedWanted);
  // Fewer messages in the compressed form than in the plain form (a tie goes to the plain form).
  static bool useCompressedLocationStatus(uint32_t runCount, uint32_t plainStatusByteCount);

  uint32_t plainStatusByteCount() const { return m_plainStatusByteCount.load(); }
  uint32_t runCount() const { return m_runCount.load(); }

  // ---- The multi-part sets, once their last part is in (receive thread) ----
  // Applies the collected boom configuration when the capabilities allow it, resets the
  // individual PWM, notifies an accepted one and answers with 0x42 either way.
  void parseBoomConfigurationData(uint16_t source);
  // Turns the collected compact rate words into the target application rate and notifies it.
  void parseApplicationRateData(uint16_t source);
  // The compact rate data as its parser reads it: the reference rate and each word's locations at
  // (word & 0x3FF) x reference / 1000, held at 0xFFFFFFFF.
  static Pulsara::TApplicationRateProfile decodeRateWords(const TByteBuffer& rateData);
  // The boom configuration data's sections: the count and size, then every complete exception.
  static void applyBoomConfiguration(const TByteBuffer& data, BoomConfig::TBoomConfig& config);
  // The angular-rate dead band of the on-change requests.
  int16_t getAngularRateDeadband() const { return m_angularRateDeadband.load(); }

protected:
  // Connect-or-refresh for RequestVersionInfo and keep alive: true when the source is the client
  // address; justConnected tells whether this message connected it.
  bool connectOrRefresh(uint16_t source, bool* justConnected);
  // The acceptance test of every other request (call with the server mutex held).
  bool isClientLocked(uint16_t source) const;
  void armPressureTimeout(int32_t ms);
  // The client's time-out cancels its periodic messages and request types (server mutex held).
  virtual void endClientMessages(uint16_t address);

  std::atomic<bool> m_stopThreads{false};
  threadfunc::mutex m_lock;  // the server mutex

private:
  using THandler = void (Oem2Server::*)(const TIsoPg& pg, const char* name);

  struct THandlerEntry {
    THandler handler = nullptr;
    bool logsGot = true;  // the dispatcher writes "Got <name>" first; false: the handler logs its own
  };

  // Receive handlers of the requests 0x00 to 0x0E.
  void onRequestVersionInfo(const TIsoPg& pg, const char* name);
  void onRequestByteToField(const TIsoPg& pg, const char* name);
  void onRequestNoData(const TIsoPg& pg, const char* name);
  void onRequestIgnorError(const TIsoPg& pg, const char* name);
  void onRequestResetErrors(const TIsoPg& pg, const char* name);
  void onRequestType(const TIsoPg& pg, const char* name);
  // The control commands 0x10 to 0x1F.
  void onSetOperatingMode(const TIsoPg& pg, const char* name);
  void onSetTargetPressure(const TIsoPg& pg, const char* name);
  void onSetTargetPwm(const TIsoPg& pg, const char* name);
  void onResetDriverBus(const TIsoPg& pg, const char* name);
  void onResetGyroscope(const TIsoPg& pg, const char* name);
  void onSetExtendedBoomStatus(const TIsoPg& pg, const char* name);
  void onSetTargetApplicationRate(const TIsoPg& pg, const char* name);
  void onSetTargetApplicationRate2(const TIsoPg& pg, const char* name);
  void onSetIndividualPwm(const TIsoPg& pg, const char* name);
  void onSetIndividualRate(const TIsoPg& pg, const char* name);
  // The regulation settings 0x20 to 0x32.
  void onRegulationSetting(const TIsoPg& pg, const char* name);
  void onSetVoltsAmpsLimits(const TIsoPg& pg, const char* name);
  // The boom configuration and the nozzle set-up 0x38 to 0x44.
  void onSetBoomConfiguration(const TIsoPg& pg, const char* name);
  void onSetBoomConfiguration2(const TIsoPg& pg, const char* name);
  void onNozzleSetup(const TIsoPg& pg, const char* name);
  // The live data, the information requests and the keep-alive 0x50 to 0x80.
  void onLiveData(const TIsoPg& pg, const char* name);
  void onInformationRequest(const TIsoPg& pg, const char* name);
  void onRequestPXSerialNumber(const TIsoPg& pg, const char* name);
  void onKeepAlive(const TIsoPg& pg, const char* name);
  static THandlerEntry handlerOf(uint8_t id);
  // Appends to a multi-part buffer up to its limit; false when the bytes were dropped, with a
  // warning for the first drop of a set (warned is cleared when a set starts).
  static bool appendBounded(TByteBuffer& buffer, uint32_t limit, std::initializer_list<uint8_t> bytes,
                            const char* what, bool& warned);

  // The dispatch of receiveMsg, one message at a time whatever thread gives it; replayed messages
  // do not count as sent by the client since it connected.
  void handleReceived(const TIsoPg& pg, bool replayed);
  void noteSession(const TIsoPg& pg, bool replayed);

  void startThreads();
  static void* toutThreadEntry(void* self);
  static void* toutMsgThreadEntry(void* self);
  static void* timedCmdsThreadEntry(void* self);
  void toutThread();
  void toutMsgThread();
  void timedCmdsThread();
  void clientTimedOut(uint16_t address);

  bool sendVersion(uint16_t destination, uint8_t id, const char* text, const uint8_t (&bytes)[3]);
  bool sendBuffer(uint16_t destination, uint8_t id, const TByteBuffer& buffer, uint32_t size);
  bool sendSerialPart(uint16_t destination, uint8_t id, uint32_t first, const char* text);
  void setSix(TByteBuffer& target, const char* text, uint8_t dN, uint8_t vMa, uint8_t vMi, uint8_t vTC,
              uint8_t hwId, uint8_t dT, uint8_t messageId);

  // ---- Client supervision ----
  std::atomic<uint16_t> m_clientAddress{kNoAddress};
  std::atomic<bool> m_clientConnected{false};
  threadfunc::queue_template<uint16_t> m_clientTimeoutQueue;
  std::unique_ptr<threadfunc::timer_template<uint16_t>> m_clientTimer;
  threadfunc::queue_template<TTimedCmds> m_timedCmdsQueue;
  threadfunc::timer_template<TTimedCmds> m_timedCmdsTimer;
  threadfunc::queue_template<TToutId> m_pressureTimeoutQueue;
  threadfunc::timer_template<TToutId> m_pressureTimeoutTimer;
  threadfunc::TThreadHandle m_toutThread = 0;
  threadfunc::TThreadHandle m_toutMsgThread = 0;
  threadfunc::TThreadHandle m_timedCmdsThread = 0;
  std::mutex m_stopLock;
  bool m_stopped = false;
  // Serialises the receive handlers: the transport's receive thread and a replay on the
  // application's thread (the handlers assemble the multi-part sets without the server mutex).
  std::mutex m_receiveLock;
  bool m_handlingReplay = false;  // under the receive lock: the handler runs for a replayed message

  // ---- The client's session (server mutex) ----
  TClientSession m_session;
  // The keys of the entries the client itself changed since it last connected.
  std::set<uint16_t> m_sessionTouched;

  // ---- Reported to the client (buffers and profiles under the server mutex) ----
  uint8_t m_interfaceModuleVersion[3] = {0, 0, 0x20};
  uint8_t m_interfaceModuleBootVersion[3] = {0, 0, 0x20};
  TByteBuffer m_driverModuleVersion;
  TByteBuffer m_driverModuleBootVersion;
  TByteBuffer m_serialNumber;
  std::atomic<uint8_t> m_operatingMode{2};
  std::atomic<uint32_t> m_txActualPressure{0};
  std::atomic<uint8_t> m_driversDetected{0};
  std::atomic<uint8_t> m_solenoidsDetected{0};
  std::atomic<uint8_t> m_activeErrors{0};
  std::atomic<uint8_t> m_ignoredErrors{0};
  TByteBuffer m_errorInfo;
  std::atomic<uint16_t> m_actualPwm{0};
  TValueProfile m_actualPwmProfile;
  std::atomic<int16_t> m_angularRateDeadband{10};
  std::atomic<int16_t> m_angularRate{0};
  std::atomic<int16_t> m_angularRateX{0};
  std::atomic<int16_t> m_angularRateY{0};
  std::atomic<int16_t> m_angularRateZ{0};
  Pulsara::TApplicationRateProfile m_actualApplicationRate;
  std::atomic<uint32_t> m_txFlowRate{0};
  TByteBuffer m_solenoidVoltsAmps;
  TByteBuffer m_solenoidInfo;
  TByteBuffer m_driverUploadProgress;
  std::atomic<uint8_t> m_maxSections{1};
  std::atomic<uint8_t> m_maxRates{1};
  std::atomic<uint8_t> m_capabilityOptions{0};
  std::atomic<uint8_t> m_boomConfigErrorCode{0};
  std::atomic<uint16_t> m_rateAdjust{1000};
  uint16_t m_locationCount = 1;
  BitArray m_locationStatus;
  std::atomic<bool> m_locationStatusRegistered{false};

  // ---- Request state ----
  std::atomic<uint8_t> m_requestedDriver{0};
  std::atomic<uint8_t> m_requestedVoltsAmpsSolenoid{0};
  TByteBuffer m_ignoreErrorData;
  std::atomic<uint8_t> m_requestedInfoSolenoid{0};
  std::atomic<uint8_t> m_pwmProfileRequestType{0};
  std::atomic<uint8_t> m_angularRateRequestType{0};
  std::atomic<uint8_t> m_angularRatePerAxisRequestType{0};
  std::atomic<uint8_t> m_applicationRateRequestType{0};
  std::atomic<uint8_t> m_flowRateRequestType{0};
  std::atomic<uint8_t> m_locationStatusRequestType{0};
  std::atomic<uint8_t> m_compressedLocationStatusRequestType{0};
  std::atomic<bool> m_periodicRequestsActive{false};
  std::atomic<bool> m_angularRateSent{false};
  std::atomic<bool> m_angularRatePerAxisSent{false};
  std::atomic<bool> m_applicationRateSent{false};
  std::atomic<bool> m_rateAdjustActive{false};
  std::atomic<uint32_t> m_plainStatusByteCount{0};
  std::atomic<uint32_t> m_runCount{0};

  // ---- Received from the client ----
  std::atomic<uint16_t> m_targetOperatingMode{0};
  std::atomic<uint32_t> m_targetPressure{0};
  std::atomic<uint16_t> m_targetPwm{0};
  BitArray m_extBoomStatus;
  TByteBuffer m_rateData;
  Pulsara::TApplicationRateProfile m_targetApplicationRate;
  Pulsara::TPwmRangeProfile m_individualPwmParts;
  Pulsara::TPwmRangeProfile m_individualPwm;
  Pulsara::TApplicationRateProfile m_individualRateParts;
  TByteBuffer m_boomConfigData;
  bool m_boomConfigDataFull = false;  // receive thread only, as the buffers
  bool m_rateDataFull = false;
  BoomConfig::TBoomConfig m_rxBoomConfig{255};
  std::atomic<uint32_t> m_maxSensorPressure{0};
  std::atomic<uint16_t> m_pwmFrequency{0};
  std::atomic<uint16_t> m_fineGain{0};
  std::atomic<uint16_t> m_coarseGain{0};
  std::atomic<uint32_t> m_controlHoldDelay{0};
  std::atomic<uint32_t> m_jumpPointPressure{0};
  std::atomic<uint16_t> m_minPwmPercent{0};
  std::atomic<uint32_t> m_voltageLowLimit{0};
  std::atomic<uint32_t> m_voltageHighLimit{0};
  std::atomic<uint32_t> m_ampLowLimit{0};
  std::atomic<uint32_t> m_ampHighLimit{0};
  std::atomic<uint16_t> m_nozzleSpacing{0};
  std::atomic<uint32_t> m_ecuOrientation{0};
  std::atomic<uint8_t> m_nozzleCompensationMode{0};
  std::atomic<uint16_t> m_backgroundSprayFactor{1000};
  std::atomic<uint8_t> m_backgroundSprayMode{0};
  std::atomic<uint16_t> m_absoluteMaxRate{0};
  std::atomic<uint16_t> m_refPressure{0};
  std::atomic<uint32_t> m_refFlow{0};
  std::atomic<uint16_t> m_vehicleSpeed{0};
  std::atomic<uint8_t> m_vehicleDirection{0};
  std::atomic<uint32_t> m_flowRate{0};
  std::atomic<uint16_t> m_actualPressure{0};
};

}  // namespace IsoFriendly
