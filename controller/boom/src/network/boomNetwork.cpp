// The boom network: its devices, its worker that turns their notifications into network events,
// and the forwarding of the nozzle settings and getters to the nozzle driver.
#include "controller/boom/src/network/boomNetwork.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/deviceRoot.h"

namespace Ardmoor {

BoomNetwork::BoomNetwork(Observer* observer, const std::string& interface, const std::string& gpioValueFile)
    : Subject(observer), m_interface(interface), m_gpioValueFile(gpioValueFile) {
  writeGpio("1", "entry");
  m_notifications.start(interface + "_startRoutine", threadfunc::threadPriorityMain(),
                        [this](Subject* subject) { handle(subject); });
}

BoomNetwork::~BoomNetwork() {
  m_notifications.stop();
  writeGpio("0", "exit");
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  delete m_simulator;
  m_simulator = nullptr;
  m_simulatorPresent = false;
  for (BoomInterfaceModule* module : m_boomInterfaceModules) delete module;
  m_boomInterfaceModules.clear();
  delete m_driver;
  m_driver = nullptr;
  for (InputOutputModule* module : m_inputOutputModules) delete module;
  m_inputOutputModules.clear();
}

void BoomNetwork::writeGpio(const char* value, const char* where) {
  if (m_gpioValueFile.empty()) return;
  const std::string path = filefunc::devicePath(m_gpioValueFile);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "BoomNetwork::threadRoutine() (%s) reports open error (%s): %s\n", where, path.c_str(),
                 std::strerror(errno));
    return;
  }
  if (::write(fd, value, 1) != 1) {
    std::fprintf(stderr, "BoomNetwork::threadRoutine() (%s) reports write error (%s): %s\n", where, path.c_str(),
                 std::strerror(errno));
  }
  ::close(fd);
}

void BoomNetwork::addPulsaraDriver() {
  PulsaraDriver* driver = new (std::nothrow) PulsaraDriver(this, m_interface);
  if (driver == nullptr) return;
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  delete m_driver;
  m_driver = driver;
}

void BoomNetwork::addBoomInterfaceModule(int32_t a, int32_t b) {
  BoomInterfaceModule* module = new (std::nothrow) BoomInterfaceModule(this, m_interface, a, b);
  if (module == nullptr) return;
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_boomInterfaceModules.push_back(module);
}

void BoomNetwork::addInputOutputModule(int32_t a, int32_t b) {
  InputOutputModule* module = new (std::nothrow) InputOutputModule(this, m_interface, a, b);
  if (module == nullptr) return;
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_inputOutputModules.push_back(module);
}

void BoomNetwork::addAngularRateSimulator(int32_t a, int32_t b) {
  AngularRateSimulator* simulator = new (std::nothrow) AngularRateSimulator(this, m_interface, a, b);
  if (simulator == nullptr) return;
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  delete m_simulator;
  m_simulator = simulator;
  m_simulatorPresent = true;
}

void BoomNetwork::update(Subject* subject) { m_notifications.push(subject); }

void BoomNetwork::raise(int32_t code) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_events.push_back(code);
  }
  notify();
}

void BoomNetwork::queueError(const PulsaraError& error) {
  if (error.isEmpty()) return;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_errors.push_back(error);
    m_events.push_back(EventError);
  }
  notify();
}

void BoomNetwork::handle(Subject* subject) {
  PulsaraDriver* driver = nullptr;
  std::vector<BoomInterfaceModule*> bims;
  std::vector<InputOutputModule*> ioms;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    if (subject == m_driver) driver = m_driver;
    for (BoomInterfaceModule* module : m_boomInterfaceModules) {
      if (subject == module) {
        bims = m_boomInterfaceModules;
        break;
      }
    }
    for (InputOutputModule* module : m_inputOutputModules) {
      if (subject == module) {
        ioms = m_inputOutputModules;
        break;
      }
    }
  }
  if (driver != nullptr) {
    switch (driver->popEvent()) {
      case PulsaraDriver::EventError:
        queueError(driver->popError());
        break;
      case PulsaraDriver::EventUploadStep:
        raise(EventUploadStep);
        break;
      case PulsaraDriver::EventDiscoveryTimeout:
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          m_initialisationFailed = true;
        }
        raise(EventInitialisationFailed);
        break;
      case PulsaraDriver::EventProbeDone:
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          m_initialised = true;
          // A discovery time-out while this network waited for another one's uploads is no failure
          // once the probe has found every node.
          m_initialisationFailed = false;
        }
        raise(EventInitialised);
        break;
      case PulsaraDriver::EventStatus:
        raise(EventStatusValues);
        break;
      default:
        break;
    }
  }
  if (!bims.empty()) {
    bool statusUpdate = false;
    for (BoomInterfaceModule* module : bims) {
      switch (module->popEvent()) {
        case BoomInterfaceModule::EventLost:
          queueError(module->popError());
          break;
        case BoomInterfaceModule::EventSoftwareVersion:
          raise(EventBoomInterfaceVersion);
          break;
        case BoomInterfaceModule::EventStatus:
          statusUpdate = true;
          break;
        default:
          break;
      }
    }
    if (statusUpdate) {
      std::vector<bool> states;
      for (BoomInterfaceModule* module : bims) module->getSectionStates(states);
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        m_sectionStates = states;
      }
      raise(EventSectionStatus);
    }
  }
  for (InputOutputModule* module : ioms) {
    switch (module->popEvent()) {
      case InputOutputModule::EventPressure: {
        const uint32_t count = module->getPressureCount();
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          m_pressureCount = count;
        }
        raise(EventPressure);
        break;
      }
      case InputOutputModule::EventLost:
      case InputOutputModule::EventSensorMissing:
        queueError(module->popError());
        break;
      default:
        break;
    }
  }
}

int32_t BoomNetwork::popEvent() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_events.empty()) return 0;
  const int32_t code = m_events.front();
  m_events.pop_front();
  return code;
}

void BoomNetwork::popError(PulsaraError& error) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_errors.empty()) {
    error = PulsaraError();
    return;
  }
  error = m_errors.front();
  m_errors.pop_front();
}

bool BoomNetwork::getSectionStatus(std::vector<bool>& states) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  states.insert(states.end(), m_sectionStates.begin(), m_sectionStates.end());
  return true;
}

uint32_t BoomNetwork::getPressureCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_pressureCount;
}

bool BoomNetwork::isInitialising() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_driver != nullptr && !m_initialised && !m_initialisationFailed;
}

bool BoomNetwork::hasInitialisationFailed() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_initialisationFailed;
}

bool BoomNetwork::hasInputOutputModule() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return !m_inputOutputModules.empty();
}

// The devices are set up before the service uses the network and live until its destructor, so
// the forwarders call them without the network's lock (a device takes its own).
void BoomNetwork::setLocationStatus(const BitArray& states) {
  if (m_driver == nullptr) return;
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cLocStat", LEV_DEBUG)) {
    log.log(LEV_DEBUG, "cLocStat", __LINE__, "BoomNetwork.cpp", "setLocationStatus", states.toBinaryString());
  }
  m_driver->setLocationStatus(states);
}
void BoomNetwork::setSpotSprayLocationStatus(const BitArray& states) {
  if (m_driver == nullptr) return;
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cLocStat", LEV_DEBUG)) {
    log.log(LEV_DEBUG, "cLocStat", __LINE__, "BoomNetwork.cpp", "setSpotSprayLocationStatus", states.toBinaryString());
  }
  m_driver->setSpotSprayLocationStatus(states);
}

#define NETWORK_FORWARD(call) \
  if (m_driver != nullptr) m_driver->call
void BoomNetwork::setPwmParameters(const Pulsara::TPwmRangeProfile& p) { NETWORK_FORWARD(setPwmParameters(p)); }
void BoomNetwork::setLocationValues(const Pulsara::TPwmRangeProfile& p) { NETWORK_FORWARD(setLocationValues(p)); }
void BoomNetwork::setMaxDutyCycle(unsigned v) { NETWORK_FORWARD(setMaxDutyCycle(v)); }
void BoomNetwork::setPWMFrequency(unsigned v, bool s) { NETWORK_FORWARD(setPWMFrequency(v, s)); }
void BoomNetwork::setOnPulseDuration(unsigned v, bool s) { NETWORK_FORWARD(setOnPulseDuration(v, s)); }
void BoomNetwork::setHoldCurrentFreq(unsigned v, bool s) { NETWORK_FORWARD(setHoldCurrentFreq(v, s)); }
void BoomNetwork::setHoldCurrentDutyCycle(unsigned v, bool s) { NETWORK_FORWARD(setHoldCurrentDutyCycle(v, s)); }
void BoomNetwork::setPhaseOffset(unsigned v, bool s) { NETWORK_FORWARD(setPhaseOffset(v, s)); }
void BoomNetwork::setPWMOffTime(unsigned v, bool s) { NETWORK_FORWARD(setPWMOffTime(v, s)); }
void BoomNetwork::setLowVoltageLimit(unsigned v) { NETWORK_FORWARD(setLowVoltageLimit(v)); }
void BoomNetwork::setHighVoltageLimit(unsigned v) { NETWORK_FORWARD(setHighVoltageLimit(v)); }
void BoomNetwork::setLowCurrentLimit(unsigned v) { NETWORK_FORWARD(setLowCurrentLimit(v)); }
void BoomNetwork::setHighCurrentLimit(unsigned v) { NETWORK_FORWARD(setHighCurrentLimit(v)); }
void BoomNetwork::setSolenoidNotOpenMode(uint8_t v) { NETWORK_FORWARD(setSolenoidNotOpenMode(v)); }
void BoomNetwork::getStatusValues(std::map<uint16_t, TStatusPair>& m, std::map<uint16_t, TStatusPair>& n,
                                  uint16_t mo, uint16_t no) {
  NETWORK_FORWARD(getStatusValues(m, n, mo, no));
}
void BoomNetwork::requestModuleVersion(uint16_t node) { NETWORK_FORWARD(requestModuleVersion(node)); }
void BoomNetwork::getModuleAndDriverData(std::map<uint16_t, Pulsara::TModuleInfo>& m,
                                         std::map<uint16_t, Pulsara::TDriverInfo>& d, uint8_t n, uint16_t mo,
                                         uint16_t no, uint16_t lo) {
  NETWORK_FORWARD(getModuleAndDriverData(m, d, n, mo, no, lo));
}
void BoomNetwork::setUploadHold(bool hold) { NETWORK_FORWARD(setUploadHold(hold)); }
void BoomNetwork::releaseUploadHold() { NETWORK_FORWARD(releaseUploadHold()); }
void BoomNetwork::restartModuleScan(bool resetBus) { NETWORK_FORWARD(restartModuleScan(resetBus)); }
void BoomNetwork::resetDriverBus() { NETWORK_FORWARD(resetDriverBus()); }
#undef NETWORK_FORWARD

int BoomNetwork::getNumberOfLocations() { return m_driver != nullptr ? m_driver->getNumberOfLocations() : 0; }
int BoomNetwork::getNumberOfModules() { return m_driver != nullptr ? m_driver->getNumberOfModules() : 0; }
bool BoomNetwork::getStartTerminator() { return m_driver != nullptr && m_driver->numberingSeen(); }
bool BoomNetwork::getEndTerminator() { return m_driver != nullptr && m_driver->busEndSeen(); }
uint16_t BoomNetwork::getLastModule() { return m_driver != nullptr ? m_driver->lastModule() : 0; }
uint16_t BoomNetwork::getLastNode() { return m_driver != nullptr ? m_driver->lastNode() : 0; }
uint16_t BoomNetwork::getLocationCount() { return m_driver != nullptr ? m_driver->locationCount() : 0; }
bool BoomNetwork::isUploadAllowed() { return m_driver != nullptr && m_driver->isUploadAllowed(); }
bool BoomNetwork::getUploadStatus(TUploadStatus& status) {
  return m_driver != nullptr && m_driver->getUploadStatus(status);
}
uint16_t BoomNetwork::getModuleAndDriverInfo(TStatusPair& module, TStatusPair& node, uint16_t address) {
  return m_driver != nullptr ? m_driver->getModuleAndDriverInfo(module, node, address) : 0;
}

void BoomNetwork::resetAlarms() {
  if (m_driver != nullptr) m_driver->resetAlarms();
  for (InputOutputModule* module : m_inputOutputModules) module->resetAlarms();
  for (BoomInterfaceModule* module : m_boomInterfaceModules) module->resetAlarms();
}

uint16_t BoomNetwork::setNumberOfSections(uint16_t count) {
  for (BoomInterfaceModule* module : m_boomInterfaceModules) count = module->setNumberOfSections(count);
  return count;
}

int BoomNetwork::getNumberOfBoomInterfaceModules() {
  int count = 0;
  for (BoomInterfaceModule* module : m_boomInterfaceModules) count += module->isCommunicating() ? 1 : 0;
  return count;
}

void BoomNetwork::getBoomInterfaceVersions(std::vector<std::string>& texts) {
  for (BoomInterfaceModule* module : m_boomInterfaceModules) texts.push_back(module->getSoftwareVersionText());
}

bool BoomNetwork::getAngularRate(float& rate) {
  if (m_simulator == nullptr || !m_simulator->hasAngularRate()) return false;
  rate = m_simulator->getAngularRate();
  return true;
}

}  // namespace Ardmoor
