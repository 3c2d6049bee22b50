// Request handlers for the boom and module queries, the readiness flags, location and section
// states, background spray and vehicle speed, motion sensors, alarms, client capabilities, the
// camera's state, the stored device configuration and the logs.
#include <iostream>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "controller/base/src/datalog/dataLogging.h"
#include "controller/service/src/service/ardmoor.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

namespace Ardmoor {

namespace Msg = Dunmere::Msg;

namespace {

// Set by the first debug-status request that finds a category with debug on; never cleared.
std::atomic<bool> gDebugEnabled{false};

void warnDefault(const char* function, const char* text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cDefault", LEV_WARNING)) log.log(LEV_WARNING, "cDefault", __LINE__, "Ardmoor", function, text);
}

}  // namespace

// ---- Readiness, identity and boom queries ----

bool Ardmoor::isNetworkReady() {
  Guard lock(m_mutex);
  return m_ready;
}

bool Ardmoor::isNetworkReadyWithErrors() {
  Guard lock(m_mutex);
  return m_readyWithErrors;
}

uint16_t Ardmoor::getBoomLocationCount(uint8_t boom) {
  Guard lock(m_mutex);
  return locationCountLocked(boom);
}

uint16_t Ardmoor::getSectionCount(uint8_t boom) {
  Guard lock(m_mutex);
  return boom < m_settings.sectionCount.size() ? m_settings.sectionCount.at(boom) : 0;
}

uint16_t Ardmoor::getNumberOfLocations(uint8_t boom) {
  return boom < m_booms.size() ? m_booms[boom]->getNumberOfLocations() : 0;
}

uint16_t Ardmoor::getNumberOfModules(uint8_t boom) {
  return boom < m_booms.size() ? m_booms[boom]->getNumberOfModules() : 0;
}

uint16_t Ardmoor::getNumberOfBoomInterfaceModules(uint8_t boom) {
  return boom < m_booms.size() ? m_booms[boom]->getNumberOfBoomInterfaceModules() : 0;
}

uint8_t Ardmoor::getStartTerminator(uint8_t boom) {
  return boom < m_booms.size() ? m_booms[boom]->getStartTerminator() : 0;
}

uint8_t Ardmoor::getEndTerminator(uint8_t boom) {
  return boom < m_booms.size() ? m_booms[boom]->getEndTerminator() : 0;
}

uint8_t Ardmoor::getNumberOfBooms() { return static_cast<uint8_t>(m_booms.size()); }

void Ardmoor::getBoomInterfaceVersions(uint8_t boom, std::vector<std::string>& versions) {
  versions.clear();
  if (boom < m_booms.size()) m_booms[boom]->getBoomInterfaceVersions(versions);
}

void Ardmoor::getModuleAndDriverData(uint8_t boom, TValueMap& modules, TValueMap& drivers) {
  modules.clear();
  drivers.clear();
  if (boom < m_booms.size()) m_booms[boom]->getModuleAndDriverData(modules, drivers);
}

void Ardmoor::requestModuleVersion(uint8_t boom, uint16_t module) {
  if (boom < m_booms.size()) m_booms[boom]->requestModuleVersion(module);
}

bool Ardmoor::getModuleAndDriverInfo(uint8_t boom, Dunmere::TDiagEntry& module, Dunmere::TDiagEntry& driver,
                                     uint16_t location) {
  return boom < m_booms.size() && m_booms[boom]->getModuleAndDriverInfo(module, driver, location);
}

void Ardmoor::getDriverStatusList(uint8_t boom, TModuleMap& modules, TDriverMap& drivers) {
  modules.clear();
  drivers.clear();
  if (boom < m_booms.size()) m_booms[boom]->getDriverStatusList(modules, drivers);
}

void Ardmoor::getLocationStatus(uint8_t boom, std::vector<uint32_t>& words) {
  words.clear();
  if (boom >= m_booms.size()) return;
  std::vector<bool> flags;
  {
    Guard lock(m_mutex);
    flags.reserve(m_locationStates.size());
    for (uint32_t i = 0; i < m_locationStates.size(); ++i) flags.push_back(m_locationStates.get(i));
  }
  const uint32_t sections = getSectionCount(boom);
  const uint32_t count = (sections + 15) / 16;
  for (uint32_t w = 0; w < count; ++w) {
    uint32_t word = 0;
    for (uint32_t j = 0; j < 16; ++j) {
      const uint32_t i = 16 * w + j;
      uint32_t code;
      // Entry N (N the section count) still takes a location code, not the padding 3 that a
      // reader of the report's layout alone would expect there: the controller's users read the
      // entries so, and a boom's N + 1 codes stay as the words have always carried them.
      if (i > sections)
        code = 3;
      else if (i >= flags.size())
        code = 2;
      else
        code = flags[i] ? 1 : 0;
      word |= code << (2 * j);
    }
    words.push_back(word);
  }
}

// ---- Location states, background spray and vehicle speed ----

void Ardmoor::setSectionStates(uint8_t, const BitArray& states) {
  {
    Guard lock(m_mutex);
    if (m_boomInterfaceModulePresent) return;
    m_sectionStates = states;
  }
  handleSectionStateChange();
}

void Ardmoor::setBackgroundSpray(uint16_t value, bool enable) {
  const bool sender = m_tcpServer->hasTxCapability1();
  const bool controlling = m_tcpServer->hasControllingClient();
  {
    Guard lock(m_mutex);
    m_backgroundSprayEnabled = enable && sender && !controlling;
    m_backgroundSprayValue = value / 1000.0;
  }
  broadcastMessage(Msg::BackgroundSprayActive);
  handleSectionStateChange();
}

bool Ardmoor::getBackgroundSprayActive() {
  Guard lock(m_mutex);
  return m_backgroundSprayEnabled;
}

uint16_t Ardmoor::getBackgroundSprayValue() {
  Guard lock(m_mutex);
  const double value = m_backgroundSprayValue * 1000.0;
  return value > 0.0 ? (value >= 65535.0 ? 65535 : static_cast<uint16_t>(value)) : 0;
}

void Ardmoor::setVehicleSpeed(uint16_t speed, bool reverse) {
  m_turnCompensation.setVehicleSpeed(speed, reverse);
  m_regulation->setVehicleSpeed(speed, reverse);
  if (m_platform) m_platform->setVehicleSpeed(reverse ? speed * -0.001 : speed * 0.001);
  if (speed != 0) restartTimer(TaskGyroReset, m_gyroResetInterval, false);
}

// ---- Motion sensors and orientation ----

void Ardmoor::setTurnCompensationActive(bool on) {
  std::cout << "Ardmoor::setTurnCompensationActive() " << (on ? 1 : 0) << std::endl;
  {
    Guard lock(m_mutex);
    m_settings.turnCompensationActive.set(on);
  }
  m_turnCompensation.setActive(on);
  broadcastMessage(Msg::TurnCompensationActive);
}

bool Ardmoor::getTurnCompensationActive() {
  Guard lock(m_mutex);
  return m_settings.turnCompensationActive.get();
}

void Ardmoor::setOrientation(Pulsara::Orientation orientation) {
  std::cout << "Ardmoor::setOrientation() " << static_cast<unsigned>(orientation) << std::endl;
  {
    Guard lock(m_mutex);
    m_settings.orientation.set(orientation);
  }
  if (m_platform) m_platform->setOrientation(orientation);
  broadcastMessage(Msg::Orientation);
}

uint32_t Ardmoor::getOrientation() {
  Guard lock(m_mutex);
  return static_cast<uint32_t>(m_settings.orientation.get());
}

void Ardmoor::calculateOrientation() {
  std::cout << "calculateOrientation" << std::endl;
  if (!m_platform) {
    warnDefault("calculateOrientation", "Hardware Platform not valid.  Orientation not calculated !");
    return;
  }
  m_platform->calculateOrientation();
  if (getOrientation() == 7) setOrientation(static_cast<Pulsara::Orientation>(7));
}

void Ardmoor::resetGyroscope() {
  if (m_platform)
    m_platform->resetGyroscope();
  else
    warnDefault("resetGyroscope", "Hardware Platform not valid.  Gyroscope not reset!");
}

bool Ardmoor::hasAccelerometer() { return m_platform && m_platform->hasAccelerometer(); }

void Ardmoor::setAngularRate(int32_t rate) {
  Guard lock(m_mutex);
  m_externalAngularRate.set(static_cast<float>(static_cast<double>(static_cast<float>(rate)) / 1000.0));
}

int16_t Ardmoor::getAngularRateAxis(int axis) {
  float rate;
  if (axis == 1 || axis == 2)
    rate = angularRateAxis(static_cast<uint32_t>(axis));
  else if (axis == 3)
    rate = getAngularRate();
  else
    rate = angularRateAxis(0);
  const float scaled = rate * 100.0f;
  const int32_t value = scaled >= 2147483647.0f || scaled <= -2147483648.0f || scaled != scaled
                            ? 0
                            : static_cast<int32_t>(scaled);
  return static_cast<int16_t>(value);
}

int16_t Ardmoor::getAccelerationAxis(int axis) {
  const float value = accelerationAxis(axis >= 0 && axis <= 2 ? static_cast<uint32_t>(axis) : 3);
  const int32_t whole = value >= 2147483647.0f || value <= -2147483648.0f || value != value
                            ? 0
                            : static_cast<int32_t>(value);
  return static_cast<int16_t>(whole);
}

// ---- Device configuration and driver bus ----

void Ardmoor::setSolenoidNotOpenMode(bool on) {
  std::cout << "Ardmoor::setSolenoidNotOpenMode() " << (on ? 1 : 0) << std::endl;
  {
    Guard lock(m_mutex);
    m_solenoidNotOpenMode = on;
  }
  for (auto& boom : m_booms) boom->setSolenoidNotOpenMode(on);
}

bool Ardmoor::getSolenoidNotOpenMode() {
  Guard lock(m_mutex);
  return m_solenoidNotOpenMode;
}

void Ardmoor::setBoomNetworkConfig(uint8_t boom, uint8_t network, const std::vector<uint8_t>& kinds) {
  if (boom != 0) {
    std::cerr << "Ardmoor::setBoomNetworkConfig() reports: We only support boom 0." << std::flush;
    return;
  }
  if (network != 1 && network != 2) {
    std::cerr << "Ardmoor::setBoomNetworkConfig() reports: We only support boom network 1 and 2." << std::flush;
    return;
  }
  PersistentArray<unsigned short>& config = network == 1 ? m_settings.boomNetConfig1 : m_settings.boomNetConfig2;
  const char* prefix = network == 1 ? "Ardmoor::setBoomNetworkConfig() left  " : "Ardmoor::setBoomNetworkConfig() right ";
  {
    Guard lock(m_mutex);
    config.clear();
    for (size_t i = 0; i < kinds.size(); ++i) config.setAt(kinds[i], i, true);
  }
  for (size_t i = 0; i < kinds.size(); ++i)
    std::cout << prefix << i << ": " << static_cast<unsigned>(kinds[i]) << std::endl;
  followBoomNetworkConfig(network);
}

void Ardmoor::setPlatformDeviceConfig(const std::vector<uint8_t>& kinds) {
  Guard lock(m_mutex);
  m_settings.platformDevConfig.clear();
  for (size_t i = 0; i < kinds.size(); ++i) m_settings.platformDevConfig.setAt(kinds[i], i, true);
}

void Ardmoor::resetDriverBus(uint8_t boom) {
  std::cout << "AM::resetDriverBus" << std::endl;
  if (boom >= m_booms.size()) return;
  // The nozzle drivers forget their modules and with them every alarm of a module or solenoid;
  // the new numbering raises again what still stands.
  forgetAlarms({3, 4, 5, 6, 7, 11, 19, 21});
  m_booms[boom]->resetDriverBus();
}

// ---- Alarms and the user interface ----

void Ardmoor::ignoreAlarm(uint16_t alarm, uint8_t flag, uint16_t id) {
  std::cout << "ignoreAlarm " << alarm << "  " << static_cast<unsigned>(flag) << "  " << id << std::endl;
}

void Ardmoor::resetAlarms(uint8_t boom) {
  std::cout << "resetAlarms " << static_cast<unsigned>(boom) << std::endl;
  // Every alarm state goes, the boom's with the boom; what still stands is raised again, at once
  // or when its module is found faulty or silent again.
  if (boom < m_booms.size())
    forgetAllAlarms();
  else
    forgetAlarms({8, 20});
  if (boom < m_booms.size()) m_booms[boom]->resetAlarms();
  if (m_platform) m_platform->resetAlarms();
  uint32_t source;
  {
    Guard lock(m_mutex);
    m_noPressureSensorAlarm = false;
    const uint16_t n = locationCountLocked(0);
    if (n > 0) m_currentMask.setRange(0, n, true);
    m_usableMask = m_solenoidMask & m_currentMask;
    source = m_pressureSource;
  }
  if (source == 0) sendAlarm(8);
  if (m_spotSprayChanged && m_tcpServer->getClientCount() <= 0) sendAlarm(20);
}

void Ardmoor::setGuiReady(bool ready) {
  uint32_t source;
  {
    Guard lock(m_mutex);
    m_guiReady = ready;
    source = m_pressureSource;
  }
  std::cout << "Ardmoor::setGuiReady=" << (ready ? 1 : 0) << " pressureSensorType=" << source << std::endl;
  if (ready && source == 0) {
    std::cout << "SendAlarm for No Pressure Sensor" << std::endl;
    sendAlarm(8);
  }
}

void Ardmoor::resetFactorySettings() { std::cout << "resetFactorySettings" << std::endl; }

// ---- Client capabilities and the camera ----

void Ardmoor::setClientCapabilities(uint32_t bits) {
  bool std_, adv, rate, loc, ext;
  {
    Guard lock(m_mutex);
    m_capStdTC = std_ = (bits & 3) != 0;
    m_capAdvTc = adv = (bits & 2) != 0;
    m_capRateAdj = rate = (bits & 4) != 0;
    m_capLocStat = loc = (bits & 8) != 0;
    m_capExtPress = ext = (bits & 16) != 0;
    if (ext) {
      m_pressureSource = 3;
      m_externalPressure.set(0);
    } else {
      m_externalPressure.reset();
    }
  }
  startTcpServer();
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cCapability", LEV_DEBUG)) {
    std::ostringstream text;
    text << "Client capabilities: StdTC " << std_ << ", AdvTc " << adv << ", RateAdj " << rate << ", LocStat " << loc
         << ", extPress " << ext;
    log.log(LEV_DEBUG, "cCapability", __LINE__, "Ardmoor", "setClientCapabilities", text.str());
  }
}

uint8_t Ardmoor::getCameraConnection() { return static_cast<uint8_t>(m_tcpServer->getClientCount()); }
uint32_t Ardmoor::getCameraTxCapabilities() { return m_tcpServer->getTxCapabilities(); }
uint32_t Ardmoor::getCameraRxCapabilities() { return m_tcpServer->getRxCapabilities(); }
uint32_t Ardmoor::getCameraValueLocks() { return m_tcpServer->getValueLocks(); }

// ---- Data logging and debug log ----

void Ardmoor::setRegulationLog(bool on, const std::string& device) {
  std::cout << "Deprecated method!!! Ardmoor::setRegulationLog() " << (on ? "Enable " : "Disable ") << device
            << std::endl;
}

void Ardmoor::setRegulationLogDevice(const std::string& device) {
  std::cout << "Ardmoor::setRegulationLogDevice() " << device << std::endl;
  DataLogging::instance().setRegulationLogDevice(device);
}

void Ardmoor::setNozzleVelocityCompensationLogDevice(const std::string& device) {
  std::cout << "Ardmoor::setNozzleVelocityCompensationLogDevice() " << device << std::endl;
  DataLogging::instance().setNozzleVelocityCompensationLogDevice(device);
}

void Ardmoor::setGyroDataLogDevice(const std::string& device) {
  std::cout << "Ardmoor::setGyroDataLogDevice() " << device << std::endl;
  DataLogging::instance().setGyroDataLogDevice(device);
}

void Ardmoor::setAccelerometerLogDevice(const std::string& device) {
  std::cout << "Ardmoor::setAccelerometerLogDevice() " << device << std::endl;
  DataLogging::instance().setAccelerometerLogDevice(device);
}

void Ardmoor::setSpotSprayLogDevice(const std::string& device) {
  std::cout << "Ardmoor::setSpotSprayLogDevice() " << device << std::endl;
  DataLogging::instance().setSpotSprayLogDevice(device);
}

bool Ardmoor::getRegulationLogStatus() { return DataLogging::instance().isRegulationLogEnabled(); }
bool Ardmoor::getNozzleVelocityCompensationLogStatus() {
  return DataLogging::instance().isNozzleVelocityCompensationLogEnabled();
}
bool Ardmoor::getGyroDataLogStatus() { return DataLogging::instance().isGyroDataLogEnabled(); }
bool Ardmoor::getAccelerometerLogStatus() { return DataLogging::instance().isAccelerometerLogEnabled(); }
bool Ardmoor::getSpotSprayLogStatus() { return DataLogging::instance().isSpotSprayLogEnabled(); }

bool Ardmoor::getCDebugDebugStatus() {
  const std::string rules = Cdebug::getInstance().rulesToString();
  const std::string key = ".debug=";
  for (size_t at = rules.find(key); at != std::string::npos; at = rules.find(key, at + key.size())) {
    if (rules.compare(at + key.size(), 4, "true") == 0) gDebugEnabled = true;
    if (gDebugEnabled) std::cout << "ARDMOOR CDEBUG IS ENABLED" << std::endl;
  }
  return gDebugEnabled;
}

void Ardmoor::resetCDebugToDefault() {
  const bool enabled = gDebugEnabled;
  std::cout << "resetCDebugToDefault enabled=" << (enabled ? 1 : 0) << std::endl;
  if (enabled) {
    Cdebug::getInstance().resetToDefault();
    Cdebug::getInstance().writeRules();
  }
}

void Ardmoor::setNozzleType(uint32_t value) { std::cout << "setNozzleType=" << value << std::endl; }

}  // namespace Ardmoor
