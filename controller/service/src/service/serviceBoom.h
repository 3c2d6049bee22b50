// What the controller service needs of one spray boom: its set-up, its events and status records,
// its boom-wide views and the values it forwards to its nozzle drivers. The spray boom of the
// boom library is reached through an adapter; tests script booms of their own behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/src/values/bitArray.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "controller/hardware/src/notify/subject.h"
#include "controller/service/src/ipc/dunmereHandler.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"

namespace Ardmoor {

// Event kinds of a boom (popEvent): 1 upload progress, 2 start-up done, 3 start-up done with
// errors, 4 status record waiting, 5 pressure count, 6 boom interface information, 7 section
// states, 8 module data. Status records are error records whose code is the record kind (1 boom
// interface module missing ... 11 driver software error); the module offset of the record's
// network is in spare1, its location offset in spare2.
class ServiceBoom {
public:
  using TValueMap = Dunmere::DunmereHandler::TValueMap;
  using TModuleMap = Dunmere::DunmereHandler::TModuleMap;
  using TDriverMap = Dunmere::DunmereHandler::TDriverMap;

  virtual ~ServiceBoom() = default;

  // The pointer the boom hands to its observer's update when it notifies.
  virtual Subject* subject() = 0;
  virtual const std::string& getName() const = 0;

  // Set-up, while the service builds its machine model.
  virtual void addBoomNetwork(const std::string& interface, const std::string& gpioValueFile) = 0;
  virtual void addPulsaraDriver(const std::string& interface) = 0;
  virtual void addBoomInterfaceModule(const std::string& interface, int moduleNumber, int sectionInputs) = 0;
  virtual void addInputOutputModule(const std::string& interface, int address, int destination) = 0;
  virtual void addAngularRateSimulator(const std::string& interface, int address, int destination) = 0;
  virtual void setUploadEnabled() = 0;
  // Takes every network and its devices out, so that the boom can be set up again with the
  // operations above; meanwhile it works on as a boom with fewer networks.
  virtual void removeBoomNetworks() = 0;

  // Taken by the service's worker.
  virtual int32_t popEvent() = 0;
  virtual PulsaraError getStatus() = 0;
  virtual std::vector<Dunmere::TUploadProgress> getUploadProgress() = 0;
  virtual uint32_t getPressureCount() = 0;
  virtual std::vector<bool> getSectionStates() = 0;
  virtual bool isStarting() = 0;

  // Boom-wide views.
  virtual uint8_t getStartTerminator() = 0;
  virtual uint8_t getEndTerminator() = 0;
  virtual uint16_t getNumberOfLocations() = 0;
  virtual uint16_t getNumberOfModules() = 0;
  virtual uint16_t getNumberOfBoomInterfaceModules() = 0;
  virtual void getBoomInterfaceVersions(std::vector<std::string>& versions) = 0;
  virtual bool getAngularRate(double& rate) = 0;
  virtual void getModuleAndDriverData(TValueMap& modules, TValueMap& drivers) = 0;
  virtual bool getModuleAndDriverInfo(Dunmere::TDiagEntry& module, Dunmere::TDiagEntry& driver, uint16_t location) = 0;
  virtual void getDriverStatusList(TModuleMap& modules, TDriverMap& drivers) = 0;
  virtual void requestModuleVersion(uint16_t module) = 0;
  virtual void resetDriverBus() = 0;
  virtual void resetAlarms() = 0;
  // Hands the sections to the boom interface modules; returns the number none of them covers.
  virtual uint16_t setNumberOfSections(uint16_t count) = 0;

  // Location data for the whole boom.
  virtual void setLocationStatus(const BitArray& states) = 0;
  virtual void setSpotSprayLocationStatus(const BitArray& states) = 0;
  virtual void setLocationValues(const Pulsara::TPwmRangeProfile& profile) = 0;
  virtual void setPwmParameters(const Pulsara::TPwmRangeProfile& profile) = 0;

  // Nozzle-driver settings; the drivers limit and convert them.
  virtual void setPWMFrequency(uint32_t value, bool send) = 0;
  virtual void setOnPulseDuration(uint32_t value, bool send) = 0;
  virtual void setHoldCurrentFreq(uint32_t value, bool send) = 0;
  virtual void setHoldCurrentDutyCycle(uint32_t value, bool send) = 0;
  virtual void setPhaseOffset(uint32_t value, bool send) = 0;
  virtual void setPWMOffTime(uint32_t value, bool send) = 0;
  virtual void setMaxDutyCycle(uint32_t value) = 0;
  virtual void setLowVoltageLimit(uint32_t value) = 0;
  virtual void setHighVoltageLimit(uint32_t value) = 0;
  virtual void setLowCurrentLimit(uint32_t value) = 0;
  virtual void setHighCurrentLimit(uint32_t value) = 0;
  virtual void setSolenoidNotOpenMode(bool on) = 0;
};

// Makes the boom of that name with the observer; null when it cannot be made.
using BoomFactory = std::function<std::unique_ptr<ServiceBoom>(const std::string& name, Observer* observer)>;

// The factory of the program: the spray boom of the boom library behind its adapter.
BoomFactory sprayBoomFactory();

}  // namespace Ardmoor
