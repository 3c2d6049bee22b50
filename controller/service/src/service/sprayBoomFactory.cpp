// The program's boom factory. Until the spray boom of the boom library is linked in, a boom is
// made that keeps its name and configuration but drives no network: the service runs, reports
// a boom without locations and says once that its networks are not driven.
#include <iostream>

#include "controller/service/src/service/serviceBoom.h"

namespace Ardmoor {

namespace {

class UnwiredBoom : public ServiceBoom, public Subject {
public:
  UnwiredBoom(const std::string& name, Observer* observer) : Subject(observer), m_name(name) {}

  Subject* subject() override { return this; }
  const std::string& getName() const override { return m_name; }

  void addBoomNetwork(const std::string& interface, const std::string&) override {
    std::cerr << "Ardmoor: boom network " << interface << " of '" << m_name
              << "' is not driven: this build has no boom network driver" << std::endl;
  }
  void addPulsaraDriver(const std::string&) override {}
  void addBoomInterfaceModule(const std::string&, int, int) override {}
  void addInputOutputModule(const std::string&, int, int) override {}
  void addAngularRateSimulator(const std::string&, int, int) override {}
  void setUploadEnabled() override {}

  int32_t popEvent() override { return 0; }
  PulsaraError getStatus() override { return PulsaraError(); }
  std::vector<Dunmere::TUploadProgress> getUploadProgress() override { return {}; }
  uint32_t getPressureCount() override { return 0; }
  std::vector<bool> getSectionStates() override { return {}; }
  bool isStarting() override { return false; }

  uint8_t getStartTerminator() override { return 0; }
  uint8_t getEndTerminator() override { return 0; }
  uint16_t getNumberOfLocations() override { return 0; }
  uint16_t getNumberOfModules() override { return 0; }
  uint16_t getNumberOfBoomInterfaceModules() override { return 0; }
  void getBoomInterfaceVersions(std::vector<std::string>&) override {}
  bool getAngularRate(double&) override { return false; }
  void getModuleAndDriverData(TValueMap&, TValueMap&) override {}
  bool getModuleAndDriverInfo(Dunmere::TDiagEntry&, Dunmere::TDiagEntry&, uint16_t) override { return false; }
  void getDriverStatusList(TModuleMap&, TDriverMap&) override {}
  void requestModuleVersion(uint16_t) override {}
  void resetDriverBus() override {}
  void resetAlarms() override {}
  uint16_t setNumberOfSections(uint16_t count) override { return count; }

  void setLocationStatus(const BitArray&) override {}
  void setSpotSprayLocationStatus(const BitArray&) override {}
  void setLocationValues(const Pulsara::TPwmRangeProfile&) override {}
  void setPwmParameters(const Pulsara::TPwmRangeProfile&) override {}

  void setPWMFrequency(uint32_t, bool) override {}
  void setOnPulseDuration(uint32_t, bool) override {}
  void setHoldCurrentFreq(uint32_t, bool) override {}
  void setHoldCurrentDutyCycle(uint32_t, bool) override {}
  void setPhaseOffset(uint32_t, bool) override {}
  void setPWMOffTime(uint32_t, bool) override {}
  void setMaxDutyCycle(uint32_t) override {}
  void setLowVoltageLimit(uint32_t) override {}
  void setHighVoltageLimit(uint32_t) override {}
  void setLowCurrentLimit(uint32_t) override {}
  void setHighCurrentLimit(uint32_t) override {}
  void setSolenoidNotOpenMode(bool) override {}

private:
  std::string m_name;
};

}  // namespace

BoomFactory sprayBoomFactory() {
  return [](const std::string& name, Observer* observer) -> std::unique_ptr<ServiceBoom> {
    return std::unique_ptr<ServiceBoom>(new UnwiredBoom(name, observer));
  };
}

}  // namespace Ardmoor
