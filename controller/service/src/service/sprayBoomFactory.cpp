// The program's boom factory: the spray boom of the boom library behind the service's boom seam,
// with the names and record forms the service's side uses.
#include <memory>

#include "controller/boom/src/boom/sprayBoom.h"
#include "controller/service/src/service/serviceBoom.h"

namespace Ardmoor {

namespace {

class SprayBoomAdapter : public ServiceBoom {
public:
  SprayBoomAdapter(const std::string& name, Observer* observer) : m_boom(observer, name) {}

  Subject* subject() override { return &m_boom; }
  const std::string& getName() const override { return m_boom.getName(); }

  void addBoomNetwork(const std::string& interface, const std::string& gpio) override {
    m_boom.addBoomNetwork(interface, gpio);
  }
  void addPulsaraDriver(const std::string& interface) override { m_boom.addPulsaraDriver(interface); }
  void addBoomInterfaceModule(const std::string& interface, int module, int inputs) override {
    m_boom.addBoomInterfaceModule(interface, module, inputs);
  }
  void addInputOutputModule(const std::string& interface, int address, int destination) override {
    m_boom.addInputOutputModule(interface, address, destination);
  }
  void addAngularRateSimulator(const std::string& interface, int address, int destination) override {
    m_boom.addAngularRateSimulator(interface, address, destination);
  }
  void setUploadEnabled() override { m_boom.resetUploadOrder(); }
  void removeBoomNetworks() override { m_boom.removeBoomNetworks(); }

  int32_t popEvent() override { return m_boom.popEvent(); }
  PulsaraError getStatus() override {
    PulsaraError record;
    m_boom.popError(record);
    return record;
  }
  std::vector<Dunmere::TUploadProgress> getUploadProgress() override {
    std::vector<TUploadStatus> list;
    m_boom.getUploadStatusList(list);
    std::vector<Dunmere::TUploadProgress> progress;
    for (const TUploadStatus& s : list) {
      Dunmere::TUploadProgress p;
      p.progress = s.progress;
      p.filesUploaded = s.modulesStarted;
      p.filesTotal = s.modulesToUpload;
      p.failedUploads = s.modulesFailed;
      p.bytesSent = s.bytesUploaded;
      p.bytesTotal = s.bytesTotal;
      p.finished = s.finished != 0;
      progress.push_back(p);
    }
    return progress;
  }
  uint32_t getPressureCount() override { return m_boom.getPressureCount(); }
  std::vector<bool> getSectionStates() override {
    std::vector<bool> states;
    m_boom.getSectionStatus(states);
    return states;
  }
  bool isStarting() override { return m_boom.isInitialising(); }

  uint8_t getStartTerminator() override { return static_cast<uint8_t>(m_boom.getStartTerminator()); }
  uint8_t getEndTerminator() override { return static_cast<uint8_t>(m_boom.getEndTerminator()); }
  uint16_t getNumberOfLocations() override { return static_cast<uint16_t>(m_boom.getNumberOfLocations()); }
  uint16_t getNumberOfModules() override { return static_cast<uint16_t>(m_boom.getNumberOfModules()); }
  uint16_t getNumberOfBoomInterfaceModules() override {
    return static_cast<uint16_t>(m_boom.getNumberOfBoomInterfaceModules());
  }
  void getBoomInterfaceVersions(std::vector<std::string>& versions) override { m_boom.getBoomInterfaceVersions(versions); }
  bool getAngularRate(double& rate) override {
    float value = 0.0f;
    if (!m_boom.getAngularRate(value)) return false;
    rate = value;
    return true;
  }
  void getModuleAndDriverData(TValueMap& modules, TValueMap& drivers) override {
    std::map<uint16_t, TStatusPair> moduleValues, nodeValues;
    m_boom.getStatusValues(moduleValues, nodeValues);
    for (const auto& entry : moduleValues) modules[static_cast<uint16_t>(entry.second.number)] = entry.second.value;
    for (const auto& entry : nodeValues) drivers[static_cast<uint16_t>(entry.second.number)] = entry.second.value;
  }
  bool getModuleAndDriverInfo(Dunmere::TDiagEntry& module, Dunmere::TDiagEntry& driver, uint16_t location) override {
    TStatusPair m, d;
    if (m_boom.getModuleAndDriverInfo(m, d, location) == 0) return false;
    module.id = static_cast<uint16_t>(m.number);
    module.value = m.value;
    driver.id = static_cast<uint16_t>(d.number);
    driver.value = d.value;
    return true;
  }
  void getDriverStatusList(TModuleMap& modules, TDriverMap& drivers) override {
    m_boom.getModuleAndDriverData(modules, drivers);
  }
  void requestModuleVersion(uint16_t module) override { m_boom.requestModuleVersion(module); }
  void resetDriverBus() override { m_boom.resetDriverBus(); }
  void resetAlarms() override { m_boom.resetAlarms(); }
  uint16_t setNumberOfSections(uint16_t count) override { return m_boom.setNumberOfSections(count); }

  void setLocationStatus(const BitArray& states) override { m_boom.setLocationStatus(states); }
  void setSpotSprayLocationStatus(const BitArray& states) override { m_boom.setSpotSprayLocationStatus(states); }
  void setLocationValues(const Pulsara::TPwmRangeProfile& profile) override { m_boom.setLocationValues(profile); }
  void setPwmParameters(const Pulsara::TPwmRangeProfile& profile) override { m_boom.setPwmParameters(profile); }

  void setPWMFrequency(uint32_t value, bool send) override { m_boom.setPWMFrequency(value, send); }
  void setOnPulseDuration(uint32_t value, bool send) override { m_boom.setOnPulseDuration(value, send); }
  void setHoldCurrentFreq(uint32_t value, bool send) override { m_boom.setHoldCurrentFreq(value, send); }
  void setHoldCurrentDutyCycle(uint32_t value, bool send) override { m_boom.setHoldCurrentDutyCycle(value, send); }
  void setPhaseOffset(uint32_t value, bool send) override { m_boom.setPhaseOffset(value, send); }
  void setPWMOffTime(uint32_t value, bool send) override { m_boom.setPWMOffTime(value, send); }
  void setMaxDutyCycle(uint32_t value) override { m_boom.setMaxDutyCycle(value); }
  void setLowVoltageLimit(uint32_t value) override { m_boom.setLowVoltageLimit(value); }
  void setHighVoltageLimit(uint32_t value) override { m_boom.setHighVoltageLimit(value); }
  void setLowCurrentLimit(uint32_t value) override { m_boom.setLowCurrentLimit(value); }
  void setHighCurrentLimit(uint32_t value) override { m_boom.setHighCurrentLimit(value); }
  void setSolenoidNotOpenMode(bool on) override { m_boom.setSolenoidNotOpenMode(on ? 1 : 0); }

private:
  SprayBoom m_boom;
};

}  // namespace

BoomFactory sprayBoomFactory() {
  return [](const std::string& name, Observer* observer) -> std::unique_ptr<ServiceBoom> {
    return std::unique_ptr<ServiceBoom>(new SprayBoomAdapter(name, observer));
  };
}

}  // namespace Ardmoor
