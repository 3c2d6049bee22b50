// The nozzle driver: construction and destruction, settings with their clamps, getters, and the
// receive and communication time-out threads that feed the module chain.
#include "controller/boom/src/driver/pulsaraDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/src/debuglog/cdebug.h"
#include "controller/base/src/clamp.h"
#include "controller/hardware/src/notify/workerStack.h"
#include "platform/linux/base/src/files/storageDirs.h"

namespace Ardmoor {

using namespace NozzleProtocol;

void TUploadStatus::clear() {
  progress = 0;
  modulesStarted = modulesToUpload = modulesFailed = 0;
  bytesUploaded = bytesTotal = 0;
  finished = 0;
}

PulsaraDriver::PulsaraDriver(Observer* observer, const std::string& interface)
    : Subject(observer),
      m_interface(interface),
      m_chain(interface, clHexfileDir()),
      m_commTimers(kMaxModules),
      m_flasher(new CANFlasher::CANFlasherClient(getCanFlasherPort(interface), "127.0.0.1")) {
  openSocket();
  // The transmit thread resolves firmware paths and talks to the flasher client, the receive
  // thread writes the debug log: the runtime's 16 KiB minimum is too small for either.
  m_rxTimeoutThread = threadfunc::ThreadCreate(kThreadPriority, &PulsaraDriver::startRxTout, this, kWorkerStackSize, __FILE__,
                                               __LINE__, interface + "_startRxTout");
  m_rxThread = threadfunc::ThreadCreate(kThreadPriority, &PulsaraDriver::startRoutineRx, this, kWorkerStackSize, __FILE__, __LINE__,
                                        interface + "_startRoutineRx");
  m_txThread = threadfunc::ThreadCreate(kThreadPriority, &PulsaraDriver::startRoutineTx, this, kWorkerStackSize, __FILE__, __LINE__,
                                        interface + "_startRoutineTx");
  m_txTasks.push(TaskStartupReset);
}

PulsaraDriver::~PulsaraDriver() {
  m_running.store(false);
  m_commTimeouts.push(-1);
  // Never waits: a full queue wakes the transmit thread by itself.
  m_txTasks.tryPush(TaskWake);
  if (m_rxTimeoutThread != 0) threadfunc::threadJoin(m_rxTimeoutThread);
  if (m_rxThread != 0) threadfunc::threadJoin(m_rxThread);
  if (m_txThread != 0) threadfunc::threadJoin(m_txThread);
  m_discoveryTimer.stop();
  m_uploadTimer.stop();
  m_locationTimer.stop();
  m_oneShotTimer.stop();
  m_spotSprayTimer.stop();
  m_commTimers.clear();
  // A server started for an upload that was cut short is not left behind.
  if (m_flasher->isServerRunning()) m_flasher->stopServer();
  m_flasher.reset();
  m_socket.reset();
}

void PulsaraDriver::openSocket() {
  std::string error;
  m_socket = libbase::TCanSocket::open(m_interface, &error);
  if (!m_socket) {
    std::fprintf(stderr, "PulsaraDriver: socket: %s\n", error.c_str());
    return;
  }
  if (!m_socket->setReceiveTimeout(1000)) std::perror("setsockopt");
  if (!m_socket->setFilters(receiveFilters()) || !m_socket->setErrorMask(kErrorMask)) {
    std::perror("PulsaraDriver: setsockopt");
  }
}

void* PulsaraDriver::startRxTout(void* self) {
  static_cast<PulsaraDriver*>(self)->timeoutRoutine();
  return nullptr;
}
void* PulsaraDriver::startRoutineRx(void* self) {
  static_cast<PulsaraDriver*>(self)->rxRoutine();
  return nullptr;
}
void* PulsaraDriver::startRoutineTx(void* self) {
  static_cast<PulsaraDriver*>(self)->txRoutine();
  return nullptr;
}

// ---- settings -------------------------------------------------------------------------------

namespace {
int clampArg(unsigned value, int low, int high) {
  return libbase::clamp<int>(value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(value), low, high);
}
}  // namespace

void PulsaraDriver::setMaxDutyCycle(unsigned value) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_maxDutyCycle = clampArg(value, 30, 1000);
  }
  queueTxTask(TaskPwmSegments);
}

#define PULSARA_PWM_SETTER(name, field, expr, low, high)          \
  void PulsaraDriver::name(unsigned value, bool send) {           \
    {                                                             \
      std::lock_guard<threadfunc::mutex> lock(m_mutex);           \
      m_pwm.field = clampArg(expr, low, high);                    \
    }                                                             \
    if (send) queueTxTask(TaskPwmSettings);                       \
  }
PULSARA_PWM_SETTER(setPWMFrequency, frequency, value / 1000u, 5, 25)
PULSARA_PWM_SETTER(setOnPulseDuration, onPulseDuration, value, 0, 128)
PULSARA_PWM_SETTER(setHoldCurrentFreq, holdCurrentFreq, value, 5, 20)
PULSARA_PWM_SETTER(setHoldCurrentDutyCycle, holdCurrentDutyCycle, value, 0, 20)
PULSARA_PWM_SETTER(setPhaseOffset, phaseOffset, value, 0, 255)
PULSARA_PWM_SETTER(setPWMOffTime, pwmOffTime, value, 0, 100)
#undef PULSARA_PWM_SETTER

void PulsaraDriver::setLowVoltageLimit(unsigned hundredths) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_lowVoltageLimit = static_cast<uint8_t>(clampArg(hundredths / 100u, 0, 255));
  }
  queueTxTask(TaskLimits);
}
void PulsaraDriver::setHighVoltageLimit(unsigned hundredths) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_highVoltageLimit = static_cast<uint8_t>(clampArg(hundredths / 100u, 0, 255));
  }
  queueTxTask(TaskLimits);
}
void PulsaraDriver::setLowCurrentLimit(unsigned tenths) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_lowCurrentLimit = static_cast<uint16_t>(clampArg(tenths / 10u, 0, 65535));
  }
  queueTxTask(TaskLimits);
}
void PulsaraDriver::setHighCurrentLimit(unsigned tenths) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_highCurrentLimit = static_cast<uint16_t>(clampArg(tenths / 10u, 0, 65535));
  }
  queueTxTask(TaskLimits);
}
void PulsaraDriver::setSolenoidNotOpenMode(uint8_t value) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_solenoidNotOpenMode = static_cast<uint8_t>(clampArg(value, 0, 1));
  }
  queueTxTask(TaskSolenoidNotOpen);
}
void PulsaraDriver::setPwmParameters(const Pulsara::TPwmRangeProfile& profile) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_pwmParameters = profile;
  }
  queueTxTask(TaskPwmSegments);
}
void PulsaraDriver::setLocationValues(const Pulsara::TPwmRangeProfile& profile) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_locationValues = profile;
  }
  queueTxTask(TaskLocationValues);
}

void PulsaraDriver::logLocationStates(const BitArray& states, const char* function) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cLocStat", LEV_DEBUG)) {
    log.log(LEV_DEBUG, "cLocStat", __LINE__, "PulsaraDriver.cpp", function, states.toBinaryString());
  }
}

void PulsaraDriver::setLocationStatus(const BitArray& states) {
  if (!listComplete()) return;
  logLocationStates(states, "setLocationStatus");
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_chain.setLocationStates(states, false);
  }
  queueTxTask(TaskLocations);
}

void PulsaraDriver::setSpotSprayLocationStatus(const BitArray& states) {
  if (!listComplete()) return;
  logLocationStates(states, "setSpotSprayLocationStatus");
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_chain.setLocationStates(states, true);
  }
  queueTxTask(TaskSpotSpray);
}

void PulsaraDriver::resetDriverBus() { m_txTasks.push(TaskBusReset); }

void PulsaraDriver::resetAlarms() {
  bool restart = false;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_chain.modules.clearErrors();
    restart = m_chain.listComplete;
  }
  if (restart) {
    TChainActions actions;
    actions.restartAllTimers = true;
    perform(actions);
  }
  m_txTasks.push(TaskResetAlarms);
}

void PulsaraDriver::requestModuleVersion(uint16_t node) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    // One request per node waits at most: asking again before the answer adds nothing.
    const uint8_t address = static_cast<uint8_t>(node & 0xFF);
    if (std::find(m_versionRequests.begin(), m_versionRequests.end(), address) == m_versionRequests.end())
      m_versionRequests.push_back(address);
  }
  queueTxTask(TaskVersionNode);
}

void PulsaraDriver::restartModuleScan(bool resetBus) {
  if (resetBus) {
    m_oneShotTimer.start(1000, TaskStartupReset);
  } else {
    m_txTasks.push(TaskProbeStart);
  }
}

void PulsaraDriver::queueTask(TxTask task) { queueTxTask(task); }

bool PulsaraDriver::isStateTask(TxTask task) {
  switch (task) {
    case TaskStatusAll:
    case TaskVersionNode:
    case TaskLocations:
    case TaskNodeCount:
    case TaskPwmSettings:
    case TaskPwmSegments:
    case TaskLimits:
    case TaskSolenoidNotOpen:
    case TaskSpotSpray:
    case TaskLocationValues:
      return true;
    default:
      return false;
  }
}

void PulsaraDriver::queueTxTask(TxTask task) {
  if (!isStateTask(task)) {
    m_txTasks.push(task);
    return;
  }
  const uint32_t bit = 1u << task;
  if ((m_pendingState.fetch_or(bit) & bit) != 0) return;  // already waiting: it sends the newest value
  if (!m_txTasks.tryPush(task)) m_pendingState.fetch_and(~bit);
}

void PulsaraDriver::takeStateTask(TxTask task) {
  if (isStateTask(task)) m_pendingState.fetch_and(~(1u << task));
}

// ---- getters --------------------------------------------------------------------------------

int PulsaraDriver::popEvent() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.popEvent();
}
PulsaraError PulsaraDriver::popError() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.modules.popError();
}
int PulsaraDriver::getNumberOfModules() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<int>(m_chain.modules.modules.size());
}
int PulsaraDriver::getNumberOfLocations() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.modules.nodeCount();
}
void PulsaraDriver::getModuleAndDriverData(std::map<uint16_t, Pulsara::TModuleInfo>& moduleInfos,
                                           std::map<uint16_t, Pulsara::TDriverInfo>& driverInfos,
                                           uint8_t networkNumber, uint16_t moduleOffset, uint16_t nodeOffset,
                                           uint16_t locationOffset) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_chain.modules.getModuleAndDriverData(moduleInfos, driverInfos, networkNumber, moduleOffset, nodeOffset,
                                         locationOffset);
}
void PulsaraDriver::getStatusValues(std::map<uint16_t, TStatusPair>& moduleValues,
                                    std::map<uint16_t, TStatusPair>& nodeValues, uint16_t moduleOffset,
                                    uint16_t nodeOffset) {
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_chain.modules.getStatusValues(moduleValues, nodeValues, moduleOffset, nodeOffset);
  }
  queueTxTask(TaskStatusAll);
}
uint16_t PulsaraDriver::getModuleAndDriverInfo(TStatusPair& module, TStatusPair& node, uint16_t address) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.getModuleAndDriverInfo(module, node, address) ? address : 0;
}
uint16_t PulsaraDriver::lastModule() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.lastModule;
}
uint16_t PulsaraDriver::lastNode() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.lastNode;
}
uint16_t PulsaraDriver::locationCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.locationCount;
}
bool PulsaraDriver::busEndSeen() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.busEndSeen;
}
bool PulsaraDriver::numberingSeen() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.numberingSeen;
}
bool PulsaraDriver::listComplete() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.listComplete;
}
int PulsaraDriver::countedRequests() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_chain.countedRequests;
}

// ---- reception ------------------------------------------------------------------------------

void PulsaraDriver::restartCommTimer(int module) {
  if (module < 0 || module >= kMaxModules) return;
  auto& timer = m_commTimers[static_cast<size_t>(module)];
  if (!timer) timer.reset(new threadfunc::timer_template<int>(&m_commTimeouts, module, kCommTimeoutMs));
  timer->startOneShot();
}

void PulsaraDriver::perform(TChainActions& actions) {
  if (actions.discovery == TChainActions::Discovery::Restart) m_discoveryTimer.startOneShot();
  if (actions.discovery == TChainActions::Discovery::Stop) m_discoveryTimer.stop();
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    for (int module : actions.newTimers) {
      if (module >= 0 && module < kMaxModules && !m_commTimers[static_cast<size_t>(module)]) {
        m_commTimers[static_cast<size_t>(module)].reset(
            new threadfunc::timer_template<int>(&m_commTimeouts, module, kCommTimeoutMs));
      }
    }
    for (int module : actions.restartTimers) restartCommTimer(module);
    if (actions.restartAllTimers) {
      for (const auto& entry : m_chain.modules.modules) restartCommTimer(entry.first);
    }
  }
  for (const std::string& line : actions.out) std::printf("%s\n", line.c_str());
  if (!actions.out.empty()) std::fflush(stdout);
  for (const std::string& line : actions.warnings) {
    Cdebug& log = Cdebug::getInstance();
    if (log.isEnabled("cDriverSwCheck", LEV_WARNING)) {
      log.log(LEV_WARNING, "cDriverSwCheck", __LINE__, __FILE__, "checkSoftwareVersion", line);
    }
  }
  for (int task : actions.tasks) queueTxTask(task);
  for (int i = 0; i < actions.notifications; ++i) notify();
}

void PulsaraDriver::rxRoutine() {
  while (m_running.load()) {
    if (!m_socket) {
      threadfunc::sleep(100);
      continue;
    }
    can_frame frame{};
    const libbase::TCanResult result = m_socket->read(frame);
    if (result == libbase::TCanResult::Timeout) continue;
    if (result == libbase::TCanResult::Short) {
      std::fprintf(stderr, "PulsaraDriver: read: unexpected number of bytes read\n");
      continue;
    }
    if (result != libbase::TCanResult::Ok) {
      if (m_socket->lastError() != EINTR) {
        std::fprintf(stderr, "PulsaraDriver: read: %s\n", std::strerror(m_socket->lastError()));
        // A bus that went away would otherwise be read in a tight loop.
        threadfunc::sleep(100);
      }
      continue;
    }
    TReply reply;
    const TFrameKind kind = classify(frame, reply);
    if (kind == TFrameKind::ErrorFrame) {
      std::fprintf(stderr, "PulsaraDriver: error frame: id=0x%X dlc=%X", frame.can_id, frame.can_dlc);
      for (int i = 0; i < 8; ++i) std::fprintf(stderr, " d%d=%X", i, frame.data[i]);
      std::fprintf(stderr, "\n");
      continue;
    }
    if (kind != TFrameKind::Reply) continue;
    TChainActions actions;
    {
      std::lock_guard<threadfunc::mutex> lock(m_mutex);
      m_chain.handleReply(reply, actions);
      if (actions.firmwareCheck) m_chain.firmwareCheck(actions, m_givenUp);
    }
    perform(actions);
  }
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_chain.modules.clearModules();
}

void PulsaraDriver::checkSoftwareVersion() {
  TChainActions actions;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_chain.firmwareCheck(actions, m_givenUp);
  }
  perform(actions);
}

void PulsaraDriver::timeoutRoutine() {
  while (m_running.load()) {
    const int module = m_commTimeouts.pop();
    if (!m_running.load() || module < 0) break;
    TChainActions actions;
    {
      std::lock_guard<threadfunc::mutex> lock(m_mutex);
      m_chain.communicationLost(module, actions);
    }
    perform(actions);
  }
}

}  // namespace Ardmoor
