// The service object's construction from a test case or the stored configuration, the boom built
// again when that configuration changes, its teardown and the observer entries through which its
// subjects notify it.
#include "controller/service/src/service/ardmoor.h"

#include <iostream>
#include <new>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "controller/base/src/datalog/dataLogging.h"
#include "controller/base/src/logging/debugLog.h"
#include "controller/service/src/ipc/debugLogLink.h"

namespace Ardmoor {

namespace {

// A boom-network or platform kind list.
using Kinds = std::vector<unsigned short>;

Kinds storedKinds(PersistentArray<unsigned short>& array) {
  Kinds kinds;
  for (unsigned i = 0; i < array.size(); ++i) kinds.push_back(array.at(i));
  return kinds;
}

// "{1, 4}" for a kind list, "{}" for none.
std::string kindsText(const Kinds& kinds) {
  std::ostringstream text;
  text << '{';
  for (size_t i = 0; i < kinds.size(); ++i) text << (i == 0 ? "" : ", ") << kinds[i];
  text << '}';
  return text.str();
}

constexpr const char* kBoomOne = "Spray Boom One";
constexpr const char* kLeftGpio = "/sys/class/gpio/gpio64/value";
constexpr const char* kRightGpio = "/sys/class/gpio/gpio63/value";
constexpr const char* kNoHarnessText =
    "Ardmoor: no nozzle-driver harness configured: the nozzle network is ready without drivers";

void logDefault(int32_t level, const char* function, const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cDefault", level)) log.log(level, "cDefault", __LINE__, "Ardmoor", function, text);
}

}  // namespace

Ardmoor::Ardmoor(int32_t testCase, int realtimeSignal, int port, int maxClients, const std::string& platformName,
                 int32_t platformRevision, const std::array<std::string, 2>& interfaces, uint32_t modifiers)
    : Ardmoor(testCase, realtimeSignal, port, maxClients, platformName, platformRevision, interfaces, modifiers,
              Environment()) {}

Ardmoor::Ardmoor(int32_t testCase, int /*realtimeSignal*/, int port, int maxClients, const std::string& platformName,
                 int32_t platformRevision, const std::array<std::string, 2>& interfaces, uint32_t modifiers,
                 Environment environment)
    : DunmereServer(port, maxClients, *this),
      m_hookLocationStatus([this] { onTcpLocationStatus(); }),
      m_hookNozzleSpacing([this] { onTcpNozzleSpacing(); }),
      m_hookPwmValues([this] { onTcpPwmValues(); }),
      m_hookClientConnected([this] { onTcpClientConnected(); }),
      m_hookClientDisconnected([this] { onTcpClientDisconnected(); }),
      m_hookClientCapabilities([this] { onTcpClientCapabilities(); }),
      m_boomFactory(environment.boomFactory ? environment.boomFactory : sprayBoomFactory()),
      m_platformName(platformName),
      m_platformRevision(platformRevision),
      m_tcpServer(new PulsaraTcpSocket::PulsaraServer(environment.cameraPort)),
      m_regulation(new PulsaraRegulation(this)) {
  m_cmdThread.reset(new TaskThread<ArdmoorTask>(
      "Ardmoor-cmdThread", [this](ArdmoorTask task) { return taskAliveWatchdog(task); }, 20, 0));
  for (int i = 0; i < 5; ++i)
    m_timers[i].reset(new threadfunc::timer_template<ArdmoorTask>(&m_cmdThread->queue(),
                                                                   static_cast<ArdmoorTask>(i + 1), 0));
  m_gyroResetInterval = 10000;

  {
    std::ostringstream text;
    text << "Ardmoor running on " << m_platformName << " rev " << m_platformRevision;
    logDefault(LEV_DEBUG, "Ardmoor", "Ardmoor constructor");
    logDefault(LEV_DEBUG, "Ardmoor", text.str());
  }
  ardmoor::DebugLog::instance().setSpotSprayServer(m_tcpServer.get());
  DataLogging::instance().setSpotSprayServer(m_tcpServer.get());
  if ((modifiers & 1u) != 0) m_tcpServer->setTrace(0x20, std::cout);

  std::cout << "left  can: " << interfaces[0] << std::endl;
  std::cout << "right can: " << interfaces[1] << std::endl;
  m_interfaces = interfaces;

  Kinds left, right, platform;
  auto announce = [testCase] {
    std::ostringstream text;
    text << "Ardmoor::Ardmoor() using test case " << testCase << " for boom and platform setup";
    logDefault(LEV_INFO, "Ardmoor", text.str());
  };
  switch (testCase) {
    case 9:
      m_tcpServer->setTrace(0x40, std::cout);
      [[fallthrough]];  // otherwise as test case 0
    case 0:
      {
        Guard lock(m_mutex);
        m_capLocStat = true;
        m_measuredPressure = 4321;
      }
      checkTerminators(true, false);
      break;
    case 1: announce(); left = {1, 2}; right = {4}; break;
    case 2: announce(); left = {1}; right = {2, 4}; break;
    case 3:
      announce();
      left = {2};
      createSprayBoom("Spray Boom Two");
      addBoomNetwork("Spray Boom Two", interfaces[1], "/sys/class/gpio/gpio63/value");
      addBoomInterfaceModule("Spray Boom Two", interfaces[1], 2, 15);
      break;
    case 4: announce(); left = {1}; break;
    case 5: announce(); right = {1, 2, 4}; break;
    case 6: announce(); left = {1, 2, 3}; right = {4}; break;
    case 7: announce(); left = {1, 2}; platform = {1}; break;
    default:
      logDefault(LEV_INFO, "Ardmoor", "Ardmoor::Ardmoor() using config file for boom and platform setup");
      left = storedKinds(m_settings.boomNetConfig1);
      right = storedKinds(m_settings.boomNetConfig2);
      platform = storedKinds(m_settings.platformDevConfig);
      m_boomFromStore = true;
      m_repairDue = {m_settings.boomNetConfig1.foundDamaged(), m_settings.boomNetConfig2.foundDamaged()};
      break;
  }
  platform.push_back(2);
  platform.push_back(3);

  createSprayBoom(kBoomOne);
  configBoom(kBoomOne, interfaces[0], kLeftGpio, left);
  configBoom(kBoomOne, interfaces[1], kRightGpio, right);
  m_builtKinds = {left, right};
  configHardwarePlatform(platform);

  updateLocationCount(0);
  for (auto& boom : m_booms) boom->setUploadEnabled();
  // Only a nozzle driver reports that the nozzle network has started: without one (a stored
  // configuration that names no harness, or one refused as damaged) the start is over as it is, as
  // with no boom at all, so that the clients go on and tell what the boom lacks instead of waiting
  // for a report that never comes.
  if (testCase != 0 && testCase != 9 && m_nozzleDriverCount == 0) {
    std::cout << kNoHarnessText << std::endl;
    checkTerminators(true, false);
  }

  createThread();
  m_cmdThread->start();

  if (m_platform) {
    const double f = m_platform->getGyroHistoryTime();
    m_gyroResetInterval = static_cast<int32_t>((f + f) * 1000.0);
    restartTimer(TaskGyroReset, m_gyroResetInterval, false);
  }

  Dunmere::linkDebugLog(*this, ardmoor::DebugLog::instance());
}

Ardmoor::~Ardmoor() {
  // Nobody outside may reach into this object while it goes: the logs forget the camera server,
  // the IPC server closes its connections (their receive threads run the handlers), the worker
  // ends, then the camera server with its connections and hook thread; every thread that calls
  // back is joined before the members it uses are destroyed.
  ardmoor::DebugLog::instance().setSpotSprayServer(nullptr);
  DataLogging::instance().setSpotSprayServer(nullptr);
  stopServer();
  terminateThread();
  m_tcpServer->stopServer();
  // Deleted in place: a hook still finishing on the server's hook thread reaches it through the
  // pointer until its destructor has joined that thread.
  delete m_tcpServer.get();
  m_tcpServer.release();
  {
    Guard lock(m_mutex);
    while (!m_booms.empty()) m_booms.pop_back();
  }
  stopTimer(TaskGyroReset);
  for (int i = 5; i >= 1; --i) stopTimer(static_cast<ArdmoorTask>(i));
  m_cmdThread->postCmd(TaskStop);
  m_cmdThread->join();
  m_regulation.reset();
  m_platform.reset();
  for (int i = 4; i >= 0; --i) m_timers[i].reset();
  m_cmdThread.reset();
}

// ---- Construction ----

void Ardmoor::createSprayBoom(const std::string& name) {
  try {
    std::unique_ptr<ServiceBoom> boom = m_boomFactory(name, this);
    if (boom) m_booms.push_back(std::move(boom));
  } catch (const std::bad_alloc&) {
    // The boom is left out; the operations that name it do nothing.
  }
}

void Ardmoor::createHardwarePlatform() {
  if (m_platform) return;
  try {
    m_platform.reset(new HardwarePlatform(m_platformName, m_platformRevision, this));
  } catch (const std::bad_alloc&) {
  }
}

void Ardmoor::addBoomNetwork(const std::string& boom, const std::string& interface, const std::string& gpio) {
  for (auto& b : m_booms)
    if (b->getName() == boom) b->addBoomNetwork(interface, gpio);
}

void Ardmoor::addPulsaraDriver(const std::string& boom, const std::string& interface) {
  for (auto& b : m_booms)
    if (b->getName() == boom) b->addPulsaraDriver(interface);
}

void Ardmoor::addBoomInterfaceModule(const std::string& boom, const std::string& interface, int module, int inputs) {
  for (auto& b : m_booms)
    if (b->getName() == boom) b->addBoomInterfaceModule(interface, module, inputs);
}

void Ardmoor::addInputOutputModule(const std::string& boom, const std::string& interface, int address,
                                   int destination) {
  for (auto& b : m_booms)
    if (b->getName() == boom) b->addInputOutputModule(interface, address, destination);
}

void Ardmoor::addAngularRateSimulator(const std::string& boom, const std::string& interface, int address,
                                      int destination) {
  for (auto& b : m_booms)
    if (b->getName() == boom) b->addAngularRateSimulator(interface, address, destination);
}

void Ardmoor::addEmbeddedADC() {
  if (m_platform) m_platform->addEmbeddedADC();
}

void Ardmoor::addEmbeddedGyroscope() {
  if (m_platform) m_platform->addEmbeddedGyroscope();
}

void Ardmoor::addEmbeddedAccelerometer() {
  if (m_platform) m_platform->addEmbeddedAccelerometer();
}

void Ardmoor::configBoom(const std::string& boom, const std::string& interface, const std::string& gpio,
                         const std::vector<unsigned short>& kinds) {
  if (kinds.empty()) return;
  std::cout << "Config boom: '" << boom << ", interface: " << interface << ", size: " << kinds.size() << std::endl;
  addBoomNetwork(boom, interface, gpio);
  for (unsigned short kind : kinds) {
    switch (kind) {
      case 0:
        std::cout << "  NULL device" << std::endl;
        break;
      case 1:
        std::cout << "  Pulsara harness" << std::endl;
        {
          Guard lock(m_mutex);
          ++m_nozzleDriverCount;
        }
        addPulsaraDriver(boom, interface);
        break;
      case 2:
      case 3:
        std::cout << (kind == 2 ? "  BIM 1" : "  BIM 2") << std::endl;
        addBoomInterfaceModule(boom, interface, kind, 3);
        {
          Guard lock(m_mutex);
          m_boomInterfaceModulePresent = true;
        }
        break;
      case 4:
        std::cout << "  IOM" << std::endl;
        addInputOutputModule(boom, interface, 0xA2, 0xC0);
        {
          // The board's converter and a client's external pressure, once in force, stay the
          // source when the boom is built again.
          Guard lock(m_mutex);
          if (m_pressureSource == 0) m_pressureSource = 1;
        }
        break;
      case 5:
        std::cout << "  ARS" << std::endl;
        addAngularRateSimulator(boom, interface, 0xD2, 0xC0);
        break;
      default:
        break;
    }
  }
}

void Ardmoor::followBoomNetworkConfig(uint8_t network) {
  if (!m_boomFromStore) return;
  std::lock_guard<std::mutex> rebuild(m_rebuildMutex);
  bool& due = m_repairDue.at(network == 1 ? 0 : 1);
  if (!due) return;
  due = false;
  std::array<Kinds, 2> stored;
  {
    Guard lock(m_mutex);
    stored = {storedKinds(m_settings.boomNetConfig1), storedKinds(m_settings.boomNetConfig2)};
  }
  if (stored == m_builtKinds) return;
  size_t index = 0;
  while (index < m_booms.size() && m_booms[index]->getName() != kBoomOne) ++index;
  if (index == m_booms.size()) return;
  ServiceBoom& boom = *m_booms[index];
  std::cout << "Ardmoor: the boom-network configuration found damaged at the start is stored again: left "
            << kindsText(stored[0]) << ", right " << kindsText(stored[1]) << "; " << kBoomOne
            << " was built with left " << kindsText(m_builtKinds[0]) << ", right " << kindsText(m_builtKinds[1])
            << ": building it again" << std::endl;
  boom.removeBoomNetworks();
  {
    Guard lock(m_mutex);
    m_nozzleDriverCount = 0;
    m_boomInterfaceModulePresent = false;
    if (m_pressureSource == 1) m_pressureSource = 0;
  }
  // The modules went with their networks; what still stands on the new ones is raised again as
  // they start.
  forgetAlarms({3, 4, 5, 6, 7, 9, 10, 11, 19, 21});
  configBoom(kBoomOne, m_interfaces[0], kLeftGpio, stored[0]);
  configBoom(kBoomOne, m_interfaces[1], kRightGpio, stored[1]);
  m_builtKinds = stored;
  boom.setUploadEnabled();
  uint16_t sections;
  uint32_t harnesses;
  {
    Guard lock(m_mutex);
    sections = m_settings.sectionCount.at(static_cast<unsigned>(index));
    harnesses = m_nozzleDriverCount;
  }
  boom.setNumberOfSections(sections);
  // A boom with drivers reports its start when they have numbered their chains; one without
  // them is ready as it is, as at the service's start.
  if (harnesses == 0) {
    std::cout << kNoHarnessText << std::endl;
    checkTerminators(true, false);
  }
}

void Ardmoor::configHardwarePlatform(const std::vector<unsigned short>& kinds) {
  if (kinds.empty()) return;
  std::cout << "Config hardware platform: '" << m_platformName << ", size: " << kinds.size() << std::endl;
  createHardwarePlatform();
  for (unsigned short kind : kinds) {
    switch (kind) {
      case 0:
        std::cout << "  NULL device" << std::endl;
        break;
      case 1:
        std::cout << "  Embedded ADC" << std::endl;
        addEmbeddedADC();
        if (m_platform) m_pressureSource = 2;
        break;
      case 2:
        std::cout << "  Embedded Gryoscope" << std::endl;
        addEmbeddedGyroscope();
        break;
      case 3:
        std::cout << "  Embedded Accelerometer" << std::endl;
        addEmbeddedAccelerometer();
        break;
      default:
        break;
    }
  }
}

// ---- Observer and IPC entries ----

void Ardmoor::update(Subject* subject) {
  if (subject != nullptr) m_notifications.push(subject);
}

void Ardmoor::clientConnected(int index) {
  DunmereServer::clientConnected(index);
  ardmoor::DebugLog::instance().publishState();
}

uint32_t Ardmoor::pressureSource() {
  Guard lock(m_mutex);
  return m_pressureSource;
}

uint32_t Ardmoor::measuredPressure() {
  Guard lock(m_mutex);
  return m_measuredPressure;
}

uint32_t Ardmoor::watchdogFactor() { return m_watchdogFactor.load(); }

void Ardmoor::restartTimer(ArdmoorTask task, int32_t ms, bool periodic) {
  auto& timer = m_timers[task - 1];
  if (!timer) return;
  if (periodic)
    timer->startPeriodic(ms, task);
  else
    timer->start(ms, task);
}

void Ardmoor::stopTimer(ArdmoorTask task) {
  auto& timer = m_timers[task - 1];
  if (timer) timer->stop();
}

}  // namespace Ardmoor
