// The spray boom: its networks joined into one numbering, location data and profiles cut into each
// network's share, the worker that turns network events into boom events, and the upload order.
#include "controller/boom/src/boom/sprayBoom.h"

#include <cstdio>
#include <iostream>
#include <new>
#include <sstream>

#include "base/src/debuglog/cdebug.h"

namespace Ardmoor {

const char* applicationName() { return "ardmoor"; }

SprayBoom::SprayBoom(Observer* observer, const std::string& name) : Subject(observer), m_name(name) {
  m_notifications.start(name + "_startRoutine", threadfunc::threadPriorityMain(),
                        [this](Subject* subject) { handle(subject); });
}

SprayBoom::~SprayBoom() {
  m_notifications.stop();
  const UniqueLock networks(m_networksLock);
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  for (auto it = m_networks.rbegin(); it != m_networks.rend(); ++it) delete *it;
  m_networks.clear();
}

void SprayBoom::addBoomNetwork(const std::string& interface, const std::string& gpioValueFile) {
  BoomNetwork* network = new (std::nothrow) BoomNetwork(this, interface, gpioValueFile);
  if (network == nullptr) return;
  const UniqueLock networks(m_networksLock);
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_networks.push_back(network);
  m_uploadStatusList.resize(m_networks.size());
}

void SprayBoom::removeBoomNetworks() {
  std::vector<BoomNetwork*> removed;
  {
    const UniqueLock networks(m_networksLock);
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    removed.swap(m_networks);
    m_uploadStatusList.clear();
    m_uploadStatusByNetwork.clear();
    m_sectionStates.clear();
  }
  // Nobody reaches them any more: every walk of the networks holds the lock, and notifications of
  // theirs still queued match no network and are dropped. They go outside the lock, since their
  // devices' threads take up to a receive time-out to end, last first as at the boom's end, and
  // before the caller builds new ones: a network's GPIO line is let go before the next takes it.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) delete *it;
}

#define BOOM_EACH(network) for (BoomNetwork* network : m_networks)

// A device changes what its network holds, which the walks use without the network's lock.
void SprayBoom::addPulsaraDriver(const std::string& interface) {
  const UniqueLock networks(m_networksLock);
  BOOM_EACH(n) if (n->getInterfaceName() == interface) n->addPulsaraDriver();
}
void SprayBoom::addBoomInterfaceModule(const std::string& interface, int32_t a, int32_t b) {
  const UniqueLock networks(m_networksLock);
  BOOM_EACH(n) if (n->getInterfaceName() == interface) n->addBoomInterfaceModule(a, b);
}
void SprayBoom::addInputOutputModule(const std::string& interface, int32_t a, int32_t b) {
  const UniqueLock networks(m_networksLock);
  BOOM_EACH(n) if (n->getInterfaceName() == interface) n->addInputOutputModule(a, b);
}
void SprayBoom::addAngularRateSimulator(const std::string& interface, int32_t a, int32_t b) {
  const UniqueLock networks(m_networksLock);
  BOOM_EACH(n) if (n->getInterfaceName() == interface) n->addAngularRateSimulator(a, b);
}

void SprayBoom::resetUploadOrder() {
  const SharedLock networks(m_networksLock);
  holdAllButFirst();
}

void SprayBoom::holdAllButFirst() {
  for (size_t i = 0; i < m_networks.size(); ++i) m_networks[i]->setUploadHold(i != 0);
}

int32_t SprayBoom::popEvent() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_events.empty()) return 0;
  const int32_t code = m_events.front();
  m_events.pop_front();
  return code;
}

void SprayBoom::popError(PulsaraError& error) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_errors.empty()) {
    error = PulsaraError();
    return;
  }
  error = m_errors.front();
  m_errors.pop_front();
}

void SprayBoom::getUploadStatusList(std::vector<TUploadStatus>& list) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  list = m_uploadStatusList;
}

bool SprayBoom::getSectionStatus(std::vector<bool>& states) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  states = m_sectionStates;
  return true;
}

uint32_t SprayBoom::getPressureCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_pressureCount;
}

bool SprayBoom::isInitialising() {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) if (n->isInitialising()) return true;
  return false;
}

void SprayBoom::resetDriverBus() {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->resetDriverBus();
}
void SprayBoom::resetAlarms() {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->resetAlarms();
}
void SprayBoom::setMaxDutyCycle(unsigned v) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setMaxDutyCycle(v);
}
void SprayBoom::setPWMFrequency(unsigned v, bool s) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setPWMFrequency(v, s);
}
void SprayBoom::setOnPulseDuration(unsigned v, bool s) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setOnPulseDuration(v, s);
}
void SprayBoom::setHoldCurrentFreq(unsigned v, bool s) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setHoldCurrentFreq(v, s);
}
void SprayBoom::setHoldCurrentDutyCycle(unsigned v, bool s) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setHoldCurrentDutyCycle(v, s);
}
void SprayBoom::setPhaseOffset(unsigned v, bool s) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setPhaseOffset(v, s);
}
void SprayBoom::setPWMOffTime(unsigned v, bool s) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setPWMOffTime(v, s);
}
void SprayBoom::setLowVoltageLimit(unsigned v) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setLowVoltageLimit(v);
}
void SprayBoom::setHighVoltageLimit(unsigned v) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setHighVoltageLimit(v);
}
void SprayBoom::setLowCurrentLimit(unsigned v) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setLowCurrentLimit(v);
}
void SprayBoom::setHighCurrentLimit(unsigned v) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setHighCurrentLimit(v);
}
void SprayBoom::setSolenoidNotOpenMode(uint8_t v) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->setSolenoidNotOpenMode(v);
}

uint16_t SprayBoom::setNumberOfSections(uint16_t count) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) count = n->setNumberOfSections(count);
  return count;
}

int SprayBoom::getNumberOfLocations() {
  const SharedLock networks(m_networksLock);
  int sum = 0;
  BOOM_EACH(n) sum += n->getNumberOfLocations();
  return sum;
}
int SprayBoom::getNumberOfModules() {
  const SharedLock networks(m_networksLock);
  int sum = 0;
  BOOM_EACH(n) sum += n->getNumberOfModules();
  return sum;
}
int SprayBoom::getNumberOfBoomInterfaceModules() {
  const SharedLock networks(m_networksLock);
  int sum = 0;
  BOOM_EACH(n) sum += n->getNumberOfBoomInterfaceModules();
  return sum;
}
int SprayBoom::getStartTerminator() {
  const SharedLock networks(m_networksLock);
  int count = 0;
  BOOM_EACH(n) count += n->getStartTerminator() ? 1 : 0;
  return count;
}
int SprayBoom::getEndTerminator() {
  const SharedLock networks(m_networksLock);
  int count = 0;
  BOOM_EACH(n) count += n->getEndTerminator() ? 1 : 0;
  return count;
}
bool SprayBoom::getAngularRate(float& rate) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) if (n->getAngularRate(rate)) return true;
  return false;
}
void SprayBoom::getBoomInterfaceVersions(std::vector<std::string>& texts) {
  const SharedLock networks(m_networksLock);
  BOOM_EACH(n) n->getBoomInterfaceVersions(texts);
}

void SprayBoom::getStatusValues(std::map<uint16_t, TStatusPair>& moduleValues,
                                std::map<uint16_t, TStatusPair>& nodeValues) {
  const SharedLock networks(m_networksLock);
  uint16_t moduleOffset = 0;
  uint16_t nodeOffset = 0;
  BOOM_EACH(n) {
    n->getStatusValues(moduleValues, nodeValues, moduleOffset, nodeOffset);
    moduleOffset = static_cast<uint16_t>(moduleOffset + n->getLastModule());
    nodeOffset = static_cast<uint16_t>(nodeOffset + n->getLastNode());
  }
}

void SprayBoom::getModuleAndDriverData(std::map<uint16_t, Pulsara::TModuleInfo>& moduleInfos,
                                       std::map<uint16_t, Pulsara::TDriverInfo>& driverInfos) {
  const SharedLock networks(m_networksLock);
  uint16_t moduleOffset = 0;
  uint16_t nodeOffset = 0;
  uint16_t locationOffset = 0;
  uint8_t number = 1;
  BOOM_EACH(n) {
    n->getModuleAndDriverData(moduleInfos, driverInfos, number++, moduleOffset, nodeOffset, locationOffset);
    moduleOffset = static_cast<uint16_t>(moduleOffset + n->getLastModule());
    nodeOffset = static_cast<uint16_t>(nodeOffset + n->getLastNode());
    locationOffset = static_cast<uint16_t>(locationOffset + n->getLocationCount());
  }
}

// With the network lock held.
BoomNetwork* SprayBoom::networkOfNode(uint16_t node, uint16_t& local, uint16_t& offset) {
  local = node;
  offset = 0;
  BOOM_EACH(n) {
    const uint16_t last = n->getLastNode();
    if (local <= last) return n;
    local = static_cast<uint16_t>(local - last);
    offset = static_cast<uint16_t>(offset + last);
  }
  return nullptr;
}

void SprayBoom::requestModuleVersion(uint16_t node) {
  const SharedLock networks(m_networksLock);
  uint16_t local = 0;
  uint16_t offset = 0;
  if (BoomNetwork* n = networkOfNode(node, local, offset)) n->requestModuleVersion(local);
}

uint16_t SprayBoom::getModuleAndDriverInfo(TStatusPair& module, TStatusPair& node, uint16_t address) {
  const SharedLock networks(m_networksLock);
  if (address == 0) {
    uint16_t offset = 0;
    BOOM_EACH(n) {
      const uint16_t result = n->getModuleAndDriverInfo(module, node, 0);
      if (result != 0) return static_cast<uint16_t>(result + offset);
      offset = static_cast<uint16_t>(offset + n->getLastNode());
    }
    return 0;
  }
  uint16_t local = 0;
  uint16_t offset = 0;
  BoomNetwork* n = networkOfNode(address, local, offset);
  if (n == nullptr) return 0;
  const uint16_t result = n->getModuleAndDriverInfo(module, node, local);
  return result == 0 ? 0 : static_cast<uint16_t>(result + offset);
}

void SprayBoom::cutLocations(const BitArray& states, bool spotSpray, const char* function) {
  const SharedLock networks(m_networksLock);
  uint32_t offset = 0;
  BOOM_EACH(n) {
    const uint32_t count = n->getLocationCount();
    Cdebug& log = Cdebug::getInstance();
    if (log.isEnabled("cLocStat", LEV_DEBUG)) {
      std::ostringstream text;
      text << "Offset " << offset << "count " << count << " => " << states.toBinaryString();
      log.log(LEV_DEBUG, "cLocStat", __LINE__, "SprayBoom.cpp", function, text.str());
    }
    const BitArray share = states.mid(offset, count);
    if (spotSpray) n->setSpotSprayLocationStatus(share);
    else n->setLocationStatus(share);
    offset += count;
  }
}

void SprayBoom::setLocationStatus(const BitArray& states) { cutLocations(states, false, "setLocationStatus"); }
void SprayBoom::setSpotSprayLocationStatus(const BitArray& states) {
  cutLocations(states, true, "setSpotSprayLocationStatus");
}

void SprayBoom::cutProfile(const Pulsara::TPwmRangeProfile& whole, bool values) {
  const SharedLock networks(m_networksLock);
  Pulsara::TPwmRangeProfile profile = whole;
  BOOM_EACH(n) {
    Pulsara::TPwmRangeProfile tail =
        Pulsara::TPwmRangeProfile::tailFrom(profile, static_cast<uint16_t>(n->getLocationCount() + 1));
    tail.setFullOn(whole.getFullOn());
    if (values) n->setLocationValues(profile);
    else n->setPwmParameters(profile);
    profile = tail;
  }
}

void SprayBoom::setPwmParameters(const Pulsara::TPwmRangeProfile& profile) { cutProfile(profile, false); }
void SprayBoom::setLocationValues(const Pulsara::TPwmRangeProfile& profile) { cutProfile(profile, true); }

size_t SprayBoom::networkCount() {
  const SharedLock networks(m_networksLock);
  return m_networks.size();
}

BoomNetwork* SprayBoom::network(size_t index) {
  const SharedLock networks(m_networksLock);
  return index < m_networks.size() ? m_networks[index] : nullptr;
}

// ---- worker ---------------------------------------------------------------------------------

void SprayBoom::update(Subject* subject) { m_notifications.push(subject); }

void SprayBoom::raise(int32_t code) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_events.push_back(code);
  }
  notify();
}

void SprayBoom::handle(Subject* subject) {
  // Held for the whole handling: the networks asked below are the ones the event came from.
  const SharedLock networks(m_networksLock);
  int32_t event = 0;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    for (BoomNetwork* network : m_networks) {
      if (network == subject) {
        event = network->popEvent();
        break;
      }
    }
  }
  switch (event) {
    case BoomNetwork::EventUploadStep:
      handleUploadProgress();
      raise(EventUploadProgress);
      break;
    case BoomNetwork::EventInitialised:
    case BoomNetwork::EventInitialisationFailed: {
      bool initialising = false;
      bool failed = false;
      BOOM_EACH(n) {
        initialising = initialising || n->isInitialising();
        failed = failed || n->hasInitialisationFailed();
      }
      if (initialising) break;
      raise(failed ? EventInitDoneWithErrors : EventInitDone);
      std::printf("SprayBoom: Pulsara init done%s\n", failed ? " with errors!" : "");
      std::fflush(stdout);
      break;
    }
    case BoomNetwork::EventError: {
      uint32_t moduleOffset = 0;
      uint32_t locationOffset = 0;
      BOOM_EACH(n) {
        PulsaraError error;
        n->popError(error);
        if (error.isEmpty()) {
          moduleOffset += static_cast<uint32_t>(n->getNumberOfModules());
          locationOffset += static_cast<uint32_t>(n->getNumberOfLocations());
          continue;
        }
        error.spare1 = moduleOffset;
        error.spare2 = locationOffset;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          m_errors.push_back(error);
        }
        raise(EventError);
        std::printf("SBE ifn=%s\n", n->getInterfaceName().c_str());
        std::fflush(stdout);
        break;
      }
      break;
    }
    case BoomNetwork::EventPressure:
      BOOM_EACH(n) {
        if (!n->hasInputOutputModule()) continue;
        const uint32_t count = n->getPressureCount();
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          m_pressureCount = count;
        }
        raise(EventPressure);
      }
      break;
    case BoomNetwork::EventBoomInterfaceVersion:
      raise(EventBoomInterfaces);
      break;
    case BoomNetwork::EventSectionStatus: {
      std::vector<bool> states;
      BOOM_EACH(n) n->getSectionStatus(states);
      {
        std::lock_guard<threadfunc::mutex> lock(m_mutex);
        m_sectionStates = states;
      }
      raise(EventSectionStatus);
      break;
    }
    case BoomNetwork::EventStatusValues:
      raise(EventStatusValues);
      break;
    default:
      break;
  }
}

namespace {

bool differs(const TUploadStatus& a, const TUploadStatus& b) {
  if (a.modulesStarted != b.modulesStarted || a.modulesToUpload != b.modulesToUpload || a.finished != b.finished) {
    return true;
  }
  return a.bytesUploaded != b.bytesUploaded && (a.bytesUploaded == a.bytesTotal || b.bytesUploaded == b.bytesTotal);
}

}  // namespace

void SprayBoom::handleUploadProgress() {
  bool allBeforeFinished = true;
  bool anyActive = false;
  bool changed = false;
  bool allFinished = true;
  for (size_t index = 0; index < m_networks.size(); ++index) {
    BoomNetwork* network = m_networks[index];
    if (allBeforeFinished && !network->isUploadAllowed() && network->pulsaraDriver() != nullptr) {
      std::printf("SprayBoom::handleUploadProgress() enable upload to %s\n", network->getInterfaceName().c_str());
      network->releaseUploadHold();
    }
    TUploadStatus record;
    anyActive = network->getUploadStatus(record) || anyActive;
    // A network without nozzle driver has nothing to upload and never holds the others up.
    if (network->pulsaraDriver() == nullptr) record.finished = 1;
    {
      std::lock_guard<threadfunc::mutex> lock(m_mutex);
      TUploadStatus& stored = m_uploadStatusByNetwork[network->getInterfaceName()];
      if (differs(record, stored)) {
        stored = record;
        changed = true;
      }
      m_uploadStatusList[index] = record;
    }
    if (record.finished == 0) {
      allBeforeFinished = false;
      allFinished = false;
    }
  }
  if (changed) {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    for (const auto& entry : m_uploadStatusByNetwork) {
      const TUploadStatus& r = entry.second;
      std::printf("SprayBoom::handleUploadProgress() %s: files: %u/%u bytes: %u/%u errors %u complete %s\n",
                  entry.first.c_str(), unsigned(r.modulesStarted), unsigned(r.modulesToUpload), r.bytesUploaded,
                  r.bytesTotal, unsigned(r.modulesFailed), r.finished ? "yes" : "no");
    }
  }
  if (allFinished) {
    std::printf("SprayBoom::handleUploadProgress() upload complete\n");
    holdAllButFirst();
    BOOM_EACH(n) n->restartModuleScan(anyActive);
  }
  std::fflush(stdout);
}

#undef BOOM_EACH

}  // namespace Ardmoor
