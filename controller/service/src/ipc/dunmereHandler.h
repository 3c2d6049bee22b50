// What the Dunmere server asks of the controller service: one operation per request it decodes
// and per value a report carries. The service object implements it; until it exists, a test
// harness plays it with values held in memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/src/values/bitArray.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraFlowRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"
#include "implment/pulsara/src/records/pulsaraModuleInfo.h"
#include "implment/pulsara/src/records/pulsaraOrientation.h"

namespace Dunmere {

// Values are passed as the server received them: limits and checks are the service's. Per-boom
// operations get the boom byte of the request; a boom the service does not have gives zeros and
// empty lists. The operations run on the receive thread of the requesting client's slot, so two
// may run at once.
class DunmereHandler {
public:
  // Module and driver values of a boom, keyed and ordered by their number on the boom.
  using TValueMap = std::map<uint16_t, uint32_t>;
  using TModuleMap = std::map<uint16_t, Pulsara::TModuleInfo>;
  using TDriverMap = std::map<uint16_t, Pulsara::TDriverInfo>;

  virtual ~DunmereHandler() = default;

  // ---- Nozzle network and booms ----
  virtual bool isNetworkReady() = 0;
  virtual bool isNetworkReadyWithErrors() = 0;
  virtual std::string getSerialNumber() = 0;
  virtual uint16_t getBoomLocationCount(uint8_t boom) = 0;
  virtual uint16_t getSectionCount(uint8_t boom) = 0;
  virtual uint16_t getNumberOfLocations(uint8_t boom) = 0;
  virtual uint16_t getNumberOfModules(uint8_t boom) = 0;
  virtual uint16_t getNumberOfBoomInterfaceModules(uint8_t boom) = 0;
  virtual uint8_t getStartTerminator(uint8_t boom) = 0;
  virtual uint8_t getEndTerminator(uint8_t boom) = 0;
  virtual uint8_t getNumberOfBooms() = 0;
  virtual void getBoomInterfaceVersions(uint8_t boom, std::vector<std::string>& versions) = 0;
  virtual void getModuleAndDriverData(uint8_t boom, TValueMap& modules, TValueMap& drivers) = 0;
  virtual void requestModuleVersion(uint8_t boom, uint16_t module) = 0;
  // False when no module serves the location (0: the next location with new module data).
  virtual bool getModuleAndDriverInfo(uint8_t boom, TDiagEntry& module, TDiagEntry& driver, uint16_t location) = 0;
  virtual void getDriverStatusList(uint8_t boom, TModuleMap& modules, TDriverMap& drivers) = 0;
  virtual void setNumberOfSections(uint8_t boom, uint16_t count) = 0;
  virtual void setLocationsPerSection(uint8_t boom, uint16_t section, uint8_t count) = 0;
  virtual void getLocationsPerSection(uint8_t boom, std::vector<uint16_t>& locations) = 0;
  // The 2-bit state words of 1137 (16 sections a word).
  virtual void getLocationStatus(uint8_t boom, std::vector<uint32_t>& words) = 0;

  // ---- Settings of the triples ----
  virtual void setNozzleSpacing(uint32_t value) = 0;
  virtual uint32_t getNozzleSpacing() = 0;
  virtual void setPressureSensorMax(uint32_t value) = 0;
  virtual uint32_t getPressureSensorMax() = 0;
  virtual void setMinDutyCycle(uint32_t value) = 0;
  virtual uint32_t getMinDutyCycle() = 0;
  virtual void setControlHoldDelay(uint32_t value) = 0;
  virtual uint32_t getControlHoldDelay() = 0;
  virtual void setCoarseGain(uint32_t value) = 0;
  virtual uint32_t getCoarseGain() = 0;
  virtual void setFineGain(uint32_t value) = 0;
  virtual uint32_t getFineGain() = 0;
  virtual void setProportionalGain(uint32_t value) = 0;
  virtual uint32_t getProportionalGain() = 0;
  virtual void setIntegralGain(uint32_t value) = 0;
  virtual uint32_t getIntegralGain() = 0;
  virtual void setDerivativeGain(uint32_t value) = 0;
  virtual uint32_t getDerivativeGain() = 0;
  virtual void setPWMFrequency(uint32_t value) = 0;
  virtual uint32_t getPWMFrequency() = 0;
  virtual void setOnPulseDuration(uint32_t value) = 0;
  virtual uint32_t getOnPulseDuration() = 0;
  virtual void setHoldCurrentFreq(uint32_t value) = 0;
  virtual uint32_t getHoldCurrentFreq() = 0;
  virtual void setHoldCurrentDutyCycle(uint32_t value) = 0;
  virtual uint32_t getHoldCurrentDutyCycle() = 0;
  virtual void setPhaseOffset(uint32_t value) = 0;
  virtual uint32_t getPhaseOffset() = 0;
  virtual void setJumpPoint(uint32_t value) = 0;
  virtual uint32_t getJumpPoint() = 0;
  virtual void setMaxDutyCycle(uint32_t value) = 0;
  virtual uint32_t getMaxDutyCycle() = 0;
  virtual void setPWMOffTime(uint32_t value) = 0;
  virtual uint32_t getPWMOffTime() = 0;
  virtual void setLowVoltageLimit(uint32_t value) = 0;
  virtual uint32_t getLowVoltageLimit() = 0;
  virtual void setHighVoltageLimit(uint32_t value) = 0;
  virtual uint32_t getHighVoltageLimit() = 0;
  virtual void setLowCurrentLimit(uint32_t value) = 0;
  virtual uint32_t getLowCurrentLimit() = 0;
  virtual void setHighCurrentLimit(uint32_t value) = 0;
  virtual uint32_t getHighCurrentLimit() = 0;
  virtual void setSwitchPointToDouble(uint32_t value) = 0;
  virtual uint32_t getSwitchPointToDouble() = 0;
  virtual void setSwitchPointToSingle(uint32_t value) = 0;
  virtual uint32_t getSwitchPointToSingle() = 0;
  virtual void setHighPressureAlarm(uint32_t value) = 0;
  virtual uint32_t getHighPressureAlarm() = 0;
  virtual void setDropletSizeDamping(uint32_t value) = 0;
  virtual uint32_t getDropletSizeDamping() = 0;
  virtual void setNozzleMode(uint32_t value) = 0;
  virtual uint32_t getNozzleMode() = 0;
  virtual void setOrientation(Pulsara::Orientation orientation) = 0;
  virtual uint32_t getOrientation() = 0;

  // ---- Modes, pressure, flow and profiles ----
  virtual void setSolenoidNotOpenMode(bool on) = 0;
  virtual bool getSolenoidNotOpenMode() = 0;
  virtual void setOperationMode(uint32_t mode) = 0;
  virtual uint32_t getOperationMode() = 0;
  virtual void setSectionStates(uint8_t boom, const BitArray& states) = 0;
  virtual void setTurnCompensationActive(bool on) = 0;
  virtual bool getTurnCompensationActive() = 0;
  virtual void setAngularRate(int32_t rate) = 0;
  virtual void setExternalPressure(uint32_t pressure) = 0;
  virtual void setTargetPressure(uint32_t pressure) = 0;
  virtual uint32_t getTargetPressure() = 0;
  virtual void setTargetPressureRange(uint32_t minimum, uint32_t maximum) = 0;
  virtual uint32_t getTargetPressureRangeMin() = 0;
  virtual uint32_t getTargetPressureRangeMax() = 0;
  virtual uint32_t getActualPressure() = 0;
  virtual void setNozzlePressureRange(uint32_t minimum, uint32_t maximum) = 0;
  virtual uint32_t getNozzlePressureMin() = 0;
  virtual uint32_t getNozzlePressureMax() = 0;
  virtual void setTargetDutyCycle(uint32_t value) = 0;
  virtual uint32_t getTargetDutyCycle() = 0;
  virtual uint32_t getFlowPermille() = 0;
  virtual void setFlowRateProfile(const Pulsara::TFlowRateProfile& profile) = 0;
  virtual void setRegulationValue1125(uint32_t value) = 0;
  virtual void setActualFlowrateBoost(uint32_t value) = 0;
  virtual void setApplicationRateProfile(const Pulsara::TApplicationRateProfile& profile) = 0;
  virtual void setPwmRangeProfile(const Pulsara::TPwmRangeProfile& profile) = 0;
  virtual void setClientCapabilities(uint32_t bits) = 0;
  virtual void setKeepFlow(bool on) = 0;
  virtual void setGuiReady(bool ready) = 0;
  virtual bool getKeepFlow() = 0;
  virtual uint32_t getRegulationStatus1160() = 0;
  virtual void setRateSegments(uint16_t count) = 0;
  virtual uint32_t getFlowValue1160() = 0;
  virtual void setNozzleData(uint32_t referenceFlow, uint32_t referencePressure) = 0;
  // Axis values as the reports carry them (the low 16 bits of the scaled value).
  virtual int16_t getAngularRateAxis(int axis) = 0;
  virtual int16_t getAccelerationAxis(int axis) = 0;
  virtual void setNozzleType(uint32_t value) = 0;
  virtual uint32_t getCurrentNozzleType() = 0;
  virtual uint32_t getCurrentDropletSize() = 0;

  // ---- Logging, sensors, cameras and alarms ----
  virtual bool getRegulationLogStatus() = 0;
  virtual bool getNozzleVelocityCompensationLogStatus() = 0;
  virtual bool getGyroDataLogStatus() = 0;
  virtual bool getAccelerometerLogStatus() = 0;
  virtual bool getSpotSprayLogStatus() = 0;
  virtual bool getCDebugDebugStatus() = 0;
  virtual bool hasAccelerometer() = 0;
  virtual uint8_t getCameraConnection() = 0;
  virtual uint32_t getCameraTxCapabilities() = 0;
  virtual uint32_t getCameraRxCapabilities() = 0;
  virtual uint32_t getCameraValueLocks() = 0;
  virtual void resetFactorySettings() = 0;
  virtual void resetDriverBus(uint8_t boom) = 0;
  virtual void ignoreAlarm(uint16_t alarm, uint8_t flag, uint16_t id) = 0;
  virtual void resetAlarms(uint8_t boom) = 0;
  virtual void resetGyroscope() = 0;
  virtual void calculateOrientation() = 0;
  virtual void resetCDebugToDefault() = 0;
  virtual void setRegulationLog(bool on, const std::string& device) = 0;
  virtual void setRegulationLogDevice(const std::string& device) = 0;
  virtual void setNozzleVelocityCompensationLogDevice(const std::string& device) = 0;
  virtual void setGyroDataLogDevice(const std::string& device) = 0;
  virtual void setAccelerometerLogDevice(const std::string& device) = 0;
  virtual void setSpotSprayLogDevice(const std::string& device) = 0;
  virtual void setBoomNetworkConfig(uint8_t boom, uint8_t network, const std::vector<uint8_t>& kinds) = 0;
  virtual void setPlatformDeviceConfig(const std::vector<uint8_t>& kinds) = 0;
  virtual void setVehicleSpeed(uint16_t speed, bool reverse) = 0;
  virtual void setBackgroundSpray(uint16_t value, bool enable) = 0;
  virtual bool getBackgroundSprayActive() = 0;
};

}  // namespace Dunmere
