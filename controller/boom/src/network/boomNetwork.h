// One CAN interface of a spray boom with the devices on it: the nozzle driver, boom interface
// modules, input/output modules and an angular-rate simulator. Its worker turns their
// notifications into network events and error records for the spray boom.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "controller/boom/src/driver/pulsaraDriver.h"
#include "controller/hardware/src/modules/angularRateSimulator.h"
#include "controller/hardware/src/modules/boomInterfaceModule.h"
#include "controller/hardware/src/modules/inputOutputModule.h"
#include "controller/hardware/src/notify/notificationQueue.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "controller/hardware/src/notify/subject.h"

namespace Ardmoor {

class BoomNetwork : public Subject, private Observer {
public:
  // Network events for the spray boom.
  enum : int32_t {
    EventUploadStep = 1,
    EventInitialised = 2,
    EventInitialisationFailed = 3,
    EventError = 4,
    EventPressure = 5,
    EventBoomInterfaceVersion = 6,
    EventSectionStatus = 7,
    EventStatusValues = 8,
  };

  // gpioValueFile: the sysfs GPIO value file set to "1" while the worker runs (device root applied).
  BoomNetwork(Observer* observer, const std::string& interface, const std::string& gpioValueFile);
  ~BoomNetwork() override;

  void addPulsaraDriver();
  void addBoomInterfaceModule(int32_t a, int32_t b);
  void addInputOutputModule(int32_t a, int32_t b);
  void addAngularRateSimulator(int32_t a, int32_t b);
  const std::string& getInterfaceName() const { return m_interface; }

  // Taken by the boom's worker.
  int32_t popEvent();
  void popError(PulsaraError& error);
  bool getSectionStatus(std::vector<bool>& states);
  uint32_t getPressureCount();
  bool isInitialising();
  bool hasInitialisationFailed();
  bool hasInputOutputModule();

  // Forwarded to the nozzle driver (nothing, 0 or false without one).
  void setLocationStatus(const BitArray& states);
  void setSpotSprayLocationStatus(const BitArray& states);
  void setPwmParameters(const Pulsara::TPwmRangeProfile& profile);
  void setLocationValues(const Pulsara::TPwmRangeProfile& profile);
  void setMaxDutyCycle(unsigned value);
  void setPWMFrequency(unsigned value, bool send);
  void setOnPulseDuration(unsigned value, bool send);
  void setHoldCurrentFreq(unsigned value, bool send);
  void setHoldCurrentDutyCycle(unsigned value, bool send);
  void setPhaseOffset(unsigned value, bool send);
  void setPWMOffTime(unsigned value, bool send);
  void setLowVoltageLimit(unsigned value);
  void setHighVoltageLimit(unsigned value);
  void setLowCurrentLimit(unsigned value);
  void setHighCurrentLimit(unsigned value);
  void setSolenoidNotOpenMode(uint8_t value);
  int getNumberOfLocations();
  int getNumberOfModules();
  bool getStartTerminator();
  bool getEndTerminator();
  uint16_t getLastModule();
  uint16_t getLastNode();
  uint16_t getLocationCount();
  void getStatusValues(std::map<uint16_t, TStatusPair>& moduleValues, std::map<uint16_t, TStatusPair>& nodeValues,
                       uint16_t moduleOffset, uint16_t nodeOffset);
  void requestModuleVersion(uint16_t node);
  uint16_t getModuleAndDriverInfo(TStatusPair& module, TStatusPair& node, uint16_t address);
  void getModuleAndDriverData(std::map<uint16_t, Pulsara::TModuleInfo>& moduleInfos,
                              std::map<uint16_t, Pulsara::TDriverInfo>& driverInfos, uint8_t networkNumber,
                              uint16_t moduleOffset, uint16_t nodeOffset, uint16_t locationOffset);
  void setUploadHold(bool hold);
  void releaseUploadHold();
  bool isUploadAllowed();
  void restartModuleScan(bool resetBus);
  bool getUploadStatus(TUploadStatus& status);
  void resetDriverBus();
  void resetAlarms();
  uint16_t setNumberOfSections(uint16_t count);
  int getNumberOfBoomInterfaceModules();
  void getBoomInterfaceVersions(std::vector<std::string>& texts);
  bool getAngularRate(float& rate);

  // The nozzle driver, null when none was added (for the service's own look-ups and the tests).
  PulsaraDriver* pulsaraDriver() { return m_driver; }

private:
  void update(Subject* subject) override;
  void handle(Subject* subject);
  void raise(int32_t code);
  void queueError(const PulsaraError& error);
  void writeGpio(const char* value, const char* where);

  std::string m_interface;
  std::string m_gpioValueFile;
  NotificationQueue m_notifications;
  std::deque<int32_t> m_events;
  std::deque<PulsaraError> m_errors;
  AngularRateSimulator* m_simulator = nullptr;
  PulsaraDriver* m_driver = nullptr;
  std::vector<BoomInterfaceModule*> m_boomInterfaceModules;
  std::vector<bool> m_sectionStates;
  std::vector<InputOutputModule*> m_inputOutputModules;
  uint32_t m_pressureCount = 0;
  threadfunc::mutex m_mutex;
  bool m_initialised = false;
  bool m_initialisationFailed = false;
  bool m_simulatorPresent = false;
};

}  // namespace Ardmoor
