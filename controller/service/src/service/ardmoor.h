// The controller service's central object: the Dunmere IPC server and the observer of its spray
// booms, hardware platform and regulation. It builds the machine model from a test case or the
// stored configuration, runs the worker that turns notifications into actions, computes the
// nozzle outputs on every regulation step and answers every client request.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/values/bitArray.h"
#include "controller/base/src/threads/cmdThreadHandler.h"
#include "controller/hardware/src/notify/subject.h"
#include "controller/hardware/src/platform/hardwarePlatform.h"
#include "controller/hardware/src/turn/turnCompensation.h"
#include "controller/regulation/src/pulsaraRegulation.h"
#include "controller/service/src/ipc/dunmereHandler.h"
#include "controller/service/src/ipc/dunmereServer.h"
#include "controller/service/src/service/nozzleOutputs.h"
#include "controller/service/src/service/serviceBoom.h"
#include "controller/service/src/service/subjectQueue.h"
#include "controller/service/src/settings/serviceSettings.h"
#include "protocol/IPC/src/pulsaraTcpServer.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

using Guard = std::lock_guard<threadfunc::mutex>;

// The service's command thread, whose queue its task timers post into.
template <typename T>
class TaskThread : public threadfunc::CmdThreadHandler<T> {
public:
  using threadfunc::CmdThreadHandler<T>::CmdThreadHandler;
  threadfunc::queue_template<T>& queue() { return this->commandQueue(); }
};

// The handlers run on the IPC receive threads, the hooks on the camera server's hook thread, the
// tasks on the command thread and the rest on the worker. The service mutex guards the members
// they share; it is never held while the regulation, a boom, the platform, a server or a send
// operation is called.
class Ardmoor : public Dunmere::DunmereHandler, public Dunmere::DunmereServer, private Observer {
public:
  enum ArdmoorTask : int32_t { TaskStop = 0, TaskGyroReset = 1, TaskInitWatchdog = 2, TaskAliveWatchdog = 3,
                               TaskAliveLed = 4, TaskEthernetLed = 5 };

  // Where the service finds its outside world; the program takes the defaults.
  struct Environment {
    BoomFactory boomFactory;      // default: the spray boom of the boom library
    int cameraPort = 41276;       // 0: any free port (tests)
  };

  Ardmoor(int32_t testCase, int realtimeSignal, int port, int maxClients, const std::string& platformName,
          int32_t platformRevision, const std::array<std::string, 2>& interfaces, uint32_t modifiers);
  Ardmoor(int32_t testCase, int realtimeSignal, int port, int maxClients, const std::string& platformName,
          int32_t platformRevision, const std::array<std::string, 2>& interfaces, uint32_t modifiers,
          Environment environment);
  Ardmoor(const Ardmoor&) = delete;
  Ardmoor& operator=(const Ardmoor&) = delete;
  ~Ardmoor() override;

  // ---- Observer ----
  void update(Subject* subject) override;
  void notifyNow(Subject* subject) override;
  Observer* observer() { return this; }

  // ---- IPC server ----
  void clientConnected(int index) override;

  // ---- Machine model (used while constructing; public for the tests) ----
  size_t boomCount() const { return m_booms.size(); }
  ServiceBoom* boom(size_t index) { return index < m_booms.size() ? m_booms[index].get() : nullptr; }
  HardwarePlatform* hardwarePlatform() { return m_platform.get(); }
  PulsaraRegulation& regulation() { return *m_regulation; }
  TurnCompensation& turnCompensation() { return m_turnCompensation; }
  PulsaraTcpSocket::PulsaraServer& tcpServer() { return *m_tcpServer; }
  ServiceSettings& settings() { return m_settings; }
  uint32_t pressureSource();
  uint32_t measuredPressure();
  int32_t gyroResetInterval() const { return m_gyroResetInterval; }
  uint32_t watchdogFactor();
  bool tcpServerStarted() const { return m_tcpServerStarted.load(); }

  // ---- Worker (8.110) ----
  uint32_t adcCountToPressure(uint32_t count);
  void updateRegulationPressure();

  // ---- Nozzle outputs (8.111) ----
  void updateNozzleOutputs();
  uint32_t scaleDutyCycle(uint32_t value);
  float getAngularRate();
  float angularRateAxis(uint32_t axis);
  float accelerationAxis(uint32_t axis);

  // ---- Readiness and alarms (8.112) ----
  void checkTerminators(bool ready, bool readyWithErrors);
  void handleBoomStatus(const PulsaraError& record, ServiceBoom& boom);
  void handlePlatformStatus(const PulsaraError& record);
  BitArray usableMask();
  BitArray solenoidMask();
  BitArray currentMask();

  // ---- Command tasks and LEDs (8.113) ----
  bool taskAliveWatchdog(ArdmoorTask task);
  void setAliveGreenLED(bool on);
  void setAliveRedLED(bool on);
  void setEthernet1LED(bool on);
  bool aliveLedTimerRunning() { return m_timers[TaskAliveLed - 1]->isRunning(); }
  bool ethernetLedTimerRunning() { return m_timers[TaskEthernetLed - 1]->isRunning(); }

  // ---- Location states (8.114) ----
  void updateLocationCount(uint8_t boom);
  void handleSectionStateChange();
  BitArray locationStates();
  BitArray spotSprayLocationStates();

  // ---- Spot spraying (8.104, 8.115) ----
  void onTcpLocationStatus();
  void onTcpNozzleSpacing();
  void onTcpPwmValues();
  void onTcpClientConnected();
  void onTcpClientDisconnected();
  void onTcpClientCapabilities();
  void createTcpPwmProfile();
  void startTcpServer();
  Pulsara::TPwmRangeProfile tcpPwmProfile();
  // The zone map for n locations: zone number 1..15 to its location count.
  static std::map<uint8_t, uint16_t> zonesFor(uint16_t count);
  static void buildZoneSegments(const std::map<uint8_t, uint16_t>& zones, Pulsara::TPwmRangeProfile& profile);

  // ---- Handlers (8.121) ----
  void setNumberOfSections(uint8_t boom, uint16_t count) override;
  void setLocationsPerSection(uint8_t boom, uint16_t section, uint8_t count) override;
  void getLocationsPerSection(uint8_t boom, std::vector<uint16_t>& locations) override;
  void setNozzleSpacing(uint32_t value) override;
  void updateNozzleSpacing(uint32_t value);
  uint32_t getNozzleSpacing() override;
  void setPressureSensorMax(uint32_t value) override;
  uint32_t getPressureSensorMax() override;
  void setMinDutyCycle(uint32_t value) override;
  uint32_t getMinDutyCycle() override;
  void setControlHoldDelay(uint32_t value) override;
  uint32_t getControlHoldDelay() override;
  void setCoarseGain(uint32_t value) override;
  uint32_t getCoarseGain() override;
  void setFineGain(uint32_t value) override;
  uint32_t getFineGain() override;
  void setProportionalGain(uint32_t value) override;
  uint32_t getProportionalGain() override;
  void setIntegralGain(uint32_t value) override;
  uint32_t getIntegralGain() override;
  void setDerivativeGain(uint32_t value) override;
  uint32_t getDerivativeGain() override;
  void setPWMFrequency(uint32_t value) override;
  uint32_t getPWMFrequency() override;
  void setOnPulseDuration(uint32_t value) override;
  uint32_t getOnPulseDuration() override;
  void setHoldCurrentFreq(uint32_t value) override;
  uint32_t getHoldCurrentFreq() override;
  void setHoldCurrentDutyCycle(uint32_t value) override;
  uint32_t getHoldCurrentDutyCycle() override;
  void setPhaseOffset(uint32_t value) override;
  uint32_t getPhaseOffset() override;
  void setJumpPoint(uint32_t value) override;
  uint32_t getJumpPoint() override;
  void setMaxDutyCycle(uint32_t value) override;
  uint32_t getMaxDutyCycle() override;
  void setPWMOffTime(uint32_t value) override;
  uint32_t getPWMOffTime() override;
  void setLowVoltageLimit(uint32_t value) override;
  uint32_t getLowVoltageLimit() override;
  void setHighVoltageLimit(uint32_t value) override;
  uint32_t getHighVoltageLimit() override;
  void setLowCurrentLimit(uint32_t value) override;
  uint32_t getLowCurrentLimit() override;
  void setHighCurrentLimit(uint32_t value) override;
  uint32_t getHighCurrentLimit() override;
  void setSwitchPointToDouble(uint32_t value) override;
  uint32_t getSwitchPointToDouble() override { return 22; }
  void setSwitchPointToSingle(uint32_t value) override;
  uint32_t getSwitchPointToSingle() override { return 11; }
  void setHighPressureAlarm(uint32_t value) override;
  uint32_t getHighPressureAlarm() override;
  void setDropletSizeDamping(uint32_t value) override;
  uint32_t getDropletSizeDamping() override { return 47; }
  void setNozzleMode(uint32_t value) override;
  uint32_t getNozzleMode() override { return 3; }
  void setOperationMode(uint32_t mode) override;
  uint32_t getOperationMode() override;
  void setTargetPressure(uint32_t pressure) override;
  uint32_t getTargetPressure() override;
  void setTargetPressureRange(uint32_t minimum, uint32_t maximum) override;
  uint32_t getTargetPressureRangeMin() override;
  uint32_t getTargetPressureRangeMax() override;
  void setNozzlePressureRange(uint32_t minimum, uint32_t maximum) override;
  uint32_t getNozzlePressureMin() override;
  uint32_t getNozzlePressureMax() override;
  uint32_t getActualPressure() override;
  void setExternalPressure(uint32_t pressure) override;
  void setTargetDutyCycle(uint32_t value) override;
  uint32_t getTargetDutyCycle() override;
  uint32_t getFlowPermille() override;
  void setFlowPermille(uint32_t value);
  void setActualFlowrateBoost(uint32_t value) override;
  void setRegulationValue1125(uint32_t value) override;
  uint32_t getRegulationStatus1160() override;
  uint32_t getFlowValue1160() override;
  void setKeepFlow(bool on) override;
  bool getKeepFlow() override;
  void setRateSegments(uint16_t count) override;
  uint16_t getRateSegments();
  void setNozzleData(uint32_t referenceFlow, uint32_t referencePressure) override;
  void setFlowRateProfile(const Pulsara::TFlowRateProfile& profile) override;
  void setApplicationRateProfile(const Pulsara::TApplicationRateProfile& profile) override;
  void setPwmRangeProfile(const Pulsara::TPwmRangeProfile& profile) override;
  uint16_t getBackgroundSprayValue();

  // ---- Handlers (8.122) ----
  bool isNetworkReady() override;
  bool isNetworkReadyWithErrors() override;
  std::string getSerialNumber() override { return "test serial number"; }
  uint16_t getBoomLocationCount(uint8_t boom) override;
  uint16_t getSectionCount(uint8_t boom) override;
  uint16_t getNumberOfLocations(uint8_t boom) override;
  uint16_t getNumberOfModules(uint8_t boom) override;
  uint16_t getNumberOfBoomInterfaceModules(uint8_t boom) override;
  uint8_t getStartTerminator(uint8_t boom) override;
  uint8_t getEndTerminator(uint8_t boom) override;
  uint8_t getNumberOfBooms() override;
  void getBoomInterfaceVersions(uint8_t boom, std::vector<std::string>& versions) override;
  void getModuleAndDriverData(uint8_t boom, TValueMap& modules, TValueMap& drivers) override;
  void requestModuleVersion(uint8_t boom, uint16_t module) override;
  bool getModuleAndDriverInfo(uint8_t boom, Dunmere::TDiagEntry& module, Dunmere::TDiagEntry& driver,
                              uint16_t location) override;
  void getDriverStatusList(uint8_t boom, TModuleMap& modules, TDriverMap& drivers) override;
  void getLocationStatus(uint8_t boom, std::vector<uint32_t>& words) override;
  void setSectionStates(uint8_t boom, const BitArray& states) override;
  void setBackgroundSpray(uint16_t value, bool enable) override;
  bool getBackgroundSprayActive() override;
  void setVehicleSpeed(uint16_t speed, bool reverse) override;
  void setTurnCompensationActive(bool on) override;
  bool getTurnCompensationActive() override;
  void setOrientation(Pulsara::Orientation orientation) override;
  uint32_t getOrientation() override;
  void calculateOrientation() override;
  void resetGyroscope() override;
  bool hasAccelerometer() override;
  void setAngularRate(int32_t rate) override;
  int16_t getAngularRateAxis(int axis) override;
  int16_t getAccelerationAxis(int axis) override;
  void setSolenoidNotOpenMode(bool on) override;
  bool getSolenoidNotOpenMode() override;
  void setBoomNetworkConfig(uint8_t boom, uint8_t network, const std::vector<uint8_t>& kinds) override;
  void setPlatformDeviceConfig(const std::vector<uint8_t>& kinds) override;
  void resetDriverBus(uint8_t boom) override;
  void ignoreAlarm(uint16_t alarm, uint8_t flag, uint16_t id) override;
  void resetAlarms(uint8_t boom) override;
  void setGuiReady(bool ready) override;
  void resetFactorySettings() override;
  void setClientCapabilities(uint32_t bits) override;
  uint8_t getCameraConnection() override;
  uint32_t getCameraTxCapabilities() override;
  uint32_t getCameraRxCapabilities() override;
  uint32_t getCameraValueLocks() override;
  void setRegulationLog(bool on, const std::string& device) override;
  void setRegulationLogDevice(const std::string& device) override;
  void setNozzleVelocityCompensationLogDevice(const std::string& device) override;
  void setGyroDataLogDevice(const std::string& device) override;
  void setAccelerometerLogDevice(const std::string& device) override;
  void setSpotSprayLogDevice(const std::string& device) override;
  bool getRegulationLogStatus() override;
  bool getNozzleVelocityCompensationLogStatus() override;
  bool getGyroDataLogStatus() override;
  bool getAccelerometerLogStatus() override;
  bool getSpotSprayLogStatus() override;
  bool getCDebugDebugStatus() override;
  void resetCDebugToDefault() override;
  void setNozzleType(uint32_t value) override;
  uint32_t getCurrentNozzleType() override { return 0; }
  uint32_t getCurrentDropletSize() override { return 3; }

private:
  // Construction (8.102).
  void createSprayBoom(const std::string& name);
  void createHardwarePlatform();
  void addBoomNetwork(const std::string& boom, const std::string& interface, const std::string& gpio);
  void addPulsaraDriver(const std::string& boom, const std::string& interface);
  void addBoomInterfaceModule(const std::string& boom, const std::string& interface, int module, int inputs);
  void addInputOutputModule(const std::string& boom, const std::string& interface, int address, int destination);
  void addAngularRateSimulator(const std::string& boom, const std::string& interface, int address, int destination);
  void addEmbeddedADC();
  void addEmbeddedGyroscope();
  void addEmbeddedAccelerometer();
  void configBoom(const std::string& boom, const std::string& interface, const std::string& gpio,
                  const std::vector<unsigned short>& kinds);
  void configHardwarePlatform(const std::vector<unsigned short>& kinds);
  // A stored configuration takes effect at the next start, but for one that a client stores in
  // place of a network's file found damaged at this start: the boom built from that file's
  // remains (no devices on that network) is no boom anybody set up, so when the stored
  // configuration names other devices than the boom was built with, the boom's networks are
  // taken out and built again from it, once per damaged file. Runs on the storing client's
  // receive thread, which it holds while the old devices' threads end (up to their receive
  // time-out of a second); the service's reports to the clients go on meanwhile.
  void followBoomNetworkConfig(uint8_t network);

  // Worker (8.110).
  void createThread();
  void terminateThread();
  static void* startRoutine(void* self);
  int threadRoutine();
  void handleSubject(Subject* subject);
  void handleRegulation();
  // The location count of boom 0, with the service mutex held.
  uint16_t locationCountLocked(uint8_t boom) const;
  void sendAlarm(uint16_t code, uint16_t id = Dunmere::TAlarmStatus::kNoId,
                 uint32_t value = Dunmere::TAlarmStatus::kNoValue);
  bool locationInRange(uint32_t location, ServiceBoom& boom);
  void writeLed(const char* gpio, const char* operation, bool on);
  void restartTimer(ArdmoorTask task, int32_t ms, bool periodic);
  void stopTimer(ArdmoorTask task);

  struct Flags;

  // Members in construction order (8.102); the destructor closes the servers and joins every
  // thread that uses them before any of them goes.
  libbase::Slot<> m_hookLocationStatus;
  libbase::Slot<> m_hookNozzleSpacing;
  libbase::Slot<> m_hookPwmValues;
  libbase::Slot<> m_hookClientConnected;
  libbase::Slot<> m_hookClientDisconnected;
  libbase::Slot<> m_hookClientCapabilities;
  SubjectQueue m_notifications;
  BoomFactory m_boomFactory;
  std::vector<std::unique_ptr<ServiceBoom>> m_booms;
  std::unique_ptr<HardwarePlatform> m_platform;
  std::string m_platformName;
  int32_t m_platformRevision;
  uint32_t m_operationMode = 0;
  uint32_t m_pressureSource = 0;
  uint32_t m_measuredPressure = 0;
  uint32_t m_flowPermille = 0;
  uint32_t m_highPressureAlarm = 6000;
  mutable threadfunc::mutex m_mutex;
  threadfunc::TThreadHandle m_worker = 0;
  std::atomic<bool> m_workerRunning{true};
  bool m_ready = false;
  bool m_readyWithErrors = false;
  bool m_boomInterfaceModulePresent = false;
  uint32_t m_nozzleDriverCount = 0;
  bool m_aliveLed = false;
  std::atomic<uint32_t> m_watchdogFactor{20};
  std::atomic<bool> m_ethernetLed{false};
  std::unique_ptr<PulsaraTcpSocket::PulsaraServer> m_tcpServer;
  std::atomic<bool> m_tcpServerStarted{false};
  std::atomic<bool> m_spotSprayChanged{false};
  int32_t m_nextProfileReport = 0;
  bool m_profileReportDue = true;
  uint16_t m_rateSegments = 1;
  std::unique_ptr<PulsaraRegulation> m_regulation;
  TurnCompensation m_turnCompensation;
  Pulsara::TFlowRateProfile m_flowRateProfile;
  Pulsara::TApplicationRateProfile m_applicationRateProfile;
  Pulsara::TPwmRangeProfile m_pwmRangeProfile;
  Pulsara::TPwmRangeProfile m_tcpPwmProfile;
  float m_flowRateBoost = 1.0f;
  float m_flowFactor = 1.0f;
  BitArray m_locationStates;
  BitArray m_spotSprayStates;
  BitArray m_sectionStates;
  BitArray m_solenoidMask;
  BitArray m_currentMask;
  BitArray m_usableMask;
  std::map<uint8_t, uint16_t> m_locationsPerBoom;
  std::map<uint8_t, uint16_t> m_zones;
  uint16_t m_zonesBuiltFor = 0;
  libbase::TParam<float> m_externalAngularRate;
  libbase::TParam<uint32_t> m_externalPressure;
  double m_flowValue = 1.0;
  bool m_capStdTC = false, m_capAdvTc = false, m_capRateAdj = false, m_capLocStat = false, m_capExtPress = false;
  bool m_noPressureSensorAlarm = false;
  bool m_backgroundSprayEnabled = false;
  bool m_backgroundSprayActive = false;
  double m_backgroundSprayValue = 1.0;
  bool m_solenoidNotOpenMode = false;
  bool m_guiReady = false;
  std::atomic<uint32_t> m_lastValidMaxDutyCycle{850};
  std::atomic<bool> m_maxDutyZeroLogged{false};
  std::atomic<bool> m_badLocationLogged{false};
  std::unique_ptr<TaskThread<ArdmoorTask>> m_cmdThread;
  std::array<std::unique_ptr<threadfunc::timer_template<ArdmoorTask>>, 5> m_timers;
  int32_t m_gyroResetInterval = 10000;
  ServiceSettings m_settings;
  std::atomic<bool> m_tcpStartClaimed{false};
  // The boom's interfaces (left, right), whether the boom was built from the stored
  // configuration (no test case), and the device kinds its networks were last built with; the kinds under the
  // rebuild mutex, which lets one rebuild run at a time.
  std::array<std::string, 2> m_interfaces;
  bool m_boomFromStore = false;
  // The networks (left, right) whose file was found damaged at the start and not stored since.
  std::array<bool, 2> m_repairDue{};
  std::mutex m_rebuildMutex;
  std::array<std::vector<unsigned short>, 2> m_builtKinds;
};

}  // namespace Ardmoor
