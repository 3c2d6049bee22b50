// The OEM2 server's state: construction and the orderly stop, the client record and its
// supervision threads, and the inputs through which the application feeds the reported values.
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

#include <iostream>
#include <sstream>

#include "base/src/debuglog/cdebug.h"

namespace IsoFriendly {

namespace {
const char kCategory[] = "cIsoFriendlyOem2Server";
constexpr uint32_t kQueueSize = 100000;
constexpr uint32_t kSupervisionPriority = 20;
constexpr uint32_t kPollPriority = 30;

// The messages whose registrations the client time-out cancels.
const uint8_t kRegisteredForClient[] = {Oem2::OperatingMode, Oem2::ActualPressureTx,        Oem2::SystemStatus,
                                        Oem2::ActualPWM,     Oem2::ActualApplicationRateTx, Oem2::RateAdjust,
                                        Oem2::NozzleLocationStatus, Oem2::CompressedNozzleLocationStatus};
}  // namespace

Oem2Server::Oem2Server(const std::string& name, Isobus::IsobusHost* host)
    : Common(name, host),
      m_clientTimeoutQueue(kQueueSize),
      m_timedCmdsQueue(kQueueSize),
      m_timedCmdsTimer(&m_timedCmdsQueue, TimedCmdPoll, kPollIntervalMs),
      m_pressureTimeoutQueue(kQueueSize),
      m_pressureTimeoutTimer(&m_pressureTimeoutQueue, ToutRxActualPressure, 0) {
  startThreads();
  m_timedCmdsTimer.startPeriodic();
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_rxBoomConfig.setSections(1, 1);
}

void Oem2Server::startThreads() {
  const std::string& base = name();
  m_toutThread = threadfunc::ThreadCreate(kSupervisionPriority, &Oem2Server::toutThreadEntry, this, 0, __FILE__,
                                          __LINE__, base + "_toutThread");
  m_toutMsgThread = threadfunc::ThreadCreate(kSupervisionPriority, &Oem2Server::toutMsgThreadEntry, this, 0,
                                             __FILE__, __LINE__, base + "_toutMsgThread");
  m_timedCmdsThread = threadfunc::ThreadCreate(kPollPriority, &Oem2Server::timedCmdsThreadEntry, this, 0, __FILE__,
                                               __LINE__, base + "_timedCmdsThread");
}

Oem2Server::~Oem2Server() { stopServer(); }

void Oem2Server::stopServer() {
  std::lock_guard<std::mutex> once(m_stopLock);
  if (m_stopped) return;
  m_stopped = true;
  m_stopThreads = true;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_clientConnected = false;
    m_clientTimer.reset();
  }
  if (m_toutThread != 0) {
    m_clientTimeoutQueue.push(kNoAddress);
    threadfunc::threadJoin(m_toutThread);
    m_toutThread = 0;
  }
  if (m_toutMsgThread != 0) {
    m_pressureTimeoutTimer.stop();
    m_pressureTimeoutQueue.clear();
    m_pressureTimeoutQueue.push(ToutNone);
    threadfunc::threadJoin(m_toutMsgThread);
    m_toutMsgThread = 0;
  }
  if (m_timedCmdsThread != 0) {
    m_timedCmdsTimer.stop();
    m_timedCmdsQueue.push(TimedCmdStop);
    threadfunc::threadJoin(m_timedCmdsThread);
    m_timedCmdsThread = 0;
  }
  m_timedCmdsTimer.stop();
  CDEBUG_LOG(LEV_DEBUG, kCategory, "OEM2 server object destroyed");
  // The transport's threads call into this object: they end before any of its fields goes.
  shutdown();
}

// ---------------------------------------------------------------- the client

bool Oem2Server::validateDestination(uint16_t, const TIsoName&) { return isClientConnected(); }

bool Oem2Server::validateSource(uint16_t, const TIsoName&) {
  const bool valid = isClientConnected();
  CDEBUG_LOGF(LEV_DEBUG, "cIsoFriendlyOem2ServerCore", "Valid source: %d", valid ? 1 : 0);
  return valid;
}

void Oem2Server::transmitToClient(uint8_t messageId) {
  if (m_clientConnected) transmitMsg(TTxMsg{m_clientAddress.load(), messageId});
}

void Oem2Server::setClientAddress(uint16_t address) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  if (address == m_clientAddress) return;
  m_clientAddress = address;
  if (m_clientTimer) m_clientTimer->stop();
  m_clientConnected = false;
  m_pressureTimeoutTimer.stop();
}

bool Oem2Server::isClientConnected() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_clientConnected;
}

TIsoName Oem2Server::getClientName() {
  const uint16_t client = m_clientAddress.load();
  if (host() == nullptr || client == kNoAddress) return TIsoName();
  return host()->getName(client);
}

bool Oem2Server::isClientLocked(uint16_t source) const {
  return m_clientConnected && source == m_clientAddress && source != kNoAddress;
}

bool Oem2Server::connectOrRefresh(uint16_t source, bool* justConnected) {
  if (justConnected != nullptr) *justConnected = false;
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  const uint16_t client = m_clientAddress;
  if (source != client || client == kNoAddress) return false;
  if (!m_clientConnected) {
    if (!m_clientTimer)
      m_clientTimer.reset(new threadfunc::timer_template<uint16_t>(&m_clientTimeoutQueue, client, kClientTimeoutMs));
    m_clientConnected = true;
    m_sessionTouched.clear();
    m_pressureTimeoutTimer.start(kPressureTimeoutConnectMs, ToutRxActualPressure);
    if (justConnected != nullptr) *justConnected = true;
  }
  // Armed with the address of now: a time-out must name the client it was armed for.
  m_clientTimer->start(static_cast<int32_t>(kClientTimeoutMs), client);
  return true;
}

void Oem2Server::armPressureTimeout(int32_t ms) { m_pressureTimeoutTimer.start(ms, ToutRxActualPressure); }

void* Oem2Server::toutThreadEntry(void* self) {
  static_cast<Oem2Server*>(self)->toutThread();
  return nullptr;
}

void* Oem2Server::toutMsgThreadEntry(void* self) {
  static_cast<Oem2Server*>(self)->toutMsgThread();
  return nullptr;
}

void* Oem2Server::timedCmdsThreadEntry(void* self) {
  static_cast<Oem2Server*>(self)->timedCmdsThread();
  return nullptr;
}

void Oem2Server::toutThread() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Start timeout thread");
  while (!m_stopThreads) {
    const uint16_t address = m_clientTimeoutQueue.pop();
    if (m_stopThreads) break;
    if (address == kNoAddress || address != m_clientAddress) continue;
    clientTimedOut(address);
  }
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Exit timeout thread");
}

void Oem2Server::clientTimedOut(uint16_t address) {
  // The whole disconnection under the server mutex: a keep-alive arriving meanwhile waits, then
  // connects the client anew with its status messages after the Disconnected. Between a check
  // and a cancellation done apart it would connect first and then lose them.
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  // A refresh that came after the expiry but before this thread took it keeps the client.
  if (!m_clientConnected || !m_clientTimer || m_clientTimer->isRunning()) return;
  m_clientTimer->stop();
  m_clientConnected = false;
  endClientMessages(address);
  m_periodicRequestsActive = false;
  m_rateAdjustActive = false;
  m_pressureTimeoutTimer.stop();
  notify(NotifyDisconnected, address);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Timeout ECU: %u", static_cast<unsigned>(address));
}

void Oem2Server::endClientMessages(uint16_t address) {
  for (const uint8_t id : kRegisteredForClient) requestPeriodic(address, id, 0);
  m_locationStatusRegistered = false;
  for (std::atomic<uint8_t>* type : {&m_pwmProfileRequestType, &m_angularRateRequestType,
                                     &m_angularRatePerAxisRequestType, &m_applicationRateRequestType,
                                     &m_flowRateRequestType, &m_locationStatusRequestType,
                                     &m_compressedLocationStatusRequestType})
    *type = Oem2::RequestOff;
}

void Oem2Server::toutMsgThread() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Start timeout message thread");
  while (!m_stopThreads) {
    const TToutId id = m_pressureTimeoutQueue.pop();
    if (m_stopThreads) break;
    if (id != ToutRxActualPressure) continue;
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      m_actualPressure = 0xFFFF;
    }
    std::cout << "ToutRxActualPressure\n" << std::flush;
    notify(NotifyPressure, m_clientAddress.load());
  }
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Exit timeout msg thread");
}

void Oem2Server::timedCmdsThread() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Start timeout request thread");
  while (!m_stopThreads) {
    const TTimedCmds command = m_timedCmdsQueue.pop();
    if (m_stopThreads) break;
    if (command != TimedCmdPoll) continue;
    const uint8_t rate = m_angularRateRequestType;
    if (rate == Oem2::RequestOnChange || rate == Oem2::RequestContinuous) {
      CDEBUG_LOG(LEV_DEBUG, kCategory, "NotifyClientActualAngularRateReq");
      notify(NotifyActualAngularRateReq, kNoAddress);
    }
    const uint8_t perAxis = m_angularRatePerAxisRequestType;
    if (perAxis == Oem2::RequestOnChange || perAxis == Oem2::RequestContinuous) {
      CDEBUG_LOG(LEV_DEBUG, kCategory, "NotifyClientActualAngularRatePerAxisReq");
      notify(NotifyActualAngularRatePerAxisReq, kNoAddress);
    }
  }
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Exit timeout request thread");
}

// ---------------------------------------------------------------- inputs

void Oem2Server::setInterfaceModuleVersion(uint8_t major, uint8_t minor, uint8_t letter) {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Got Interface Module Version");
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_interfaceModuleVersion[0] = major;
    m_interfaceModuleVersion[1] = minor;
    m_interfaceModuleVersion[2] = letter;
  }
  transmitToClient(Oem2::InterfaceModuleVersion);
}

void Oem2Server::setInterfaceModuleBootVersion(uint8_t major, uint8_t minor, uint8_t letter) {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Got Interface Module Boot Version");
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_interfaceModuleBootVersion[0] = major;
    m_interfaceModuleBootVersion[1] = minor;
    m_interfaceModuleBootVersion[2] = letter;
  }
  transmitToClient(Oem2::InterfaceModuleBootVersion);
}

void Oem2Server::setSix(TByteBuffer& target, const char* text, uint8_t dN, uint8_t vMa, uint8_t vMi, uint8_t vTC,
                        uint8_t hwId, uint8_t dT, uint8_t messageId) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "%s dN=%u vMa=%u vMi=%u vTC=%u hwId=%u dT=%u", text, dN, vMa, vMi, vTC, hwId, dT);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    target.clear();
    for (const uint8_t b : {dN, vMa, vMi, vTC, hwId, dT}) target.push_back(b);
  }
  transmitToClient(messageId);
}

void Oem2Server::setDriverModuleVersion(uint8_t dN, uint8_t vMa, uint8_t vMi, uint8_t vTC, uint8_t hwId,
                                        uint8_t dT) {
  setSix(m_driverModuleVersion, "Got Driver Module Version", dN, vMa, vMi, vTC, hwId, dT,
         Oem2::DriverModuleSoftwareVersion);
}

void Oem2Server::setDriverModuleBootVersion(uint8_t dN, uint8_t vMa, uint8_t vMi, uint8_t vTC, uint8_t hwId,
                                            uint8_t dT) {
  setSix(m_driverModuleBootVersion, "Got Driver Module Boot Version", dN, vMa, vMi, vTC, hwId, dT,
         Oem2::DriverModuleBootSoftwareVersion);
}

void Oem2Server::setPXSerialNumber(const std::string& serial) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got PX Serial Number dN=%s", serial.c_str());
  std::cout << "Got PX Serial Number dN=" << serial << "\n" << std::flush;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_serialNumber = TByteBuffer(serial.substr(0, kSerialNumberSize));
    m_serialNumber.resize(kSerialNumberSize, 0);
  }
  transmitToClient(Oem2::PXSerialNumberPart1);
  transmitToClient(Oem2::PXSerialNumberPart2);
}

void Oem2Server::setOperatingMode(uint8_t mode) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got operating mode=%u", static_cast<unsigned>(mode));
  if (m_operatingMode.exchange(mode) != mode) transmitToClient(Oem2::OperatingMode);
}

void Oem2Server::setActualPressure(uint32_t pressure) {
  if (m_txActualPressure.exchange(pressure) != pressure) transmitToClient(Oem2::ActualPressureTx);
}

void Oem2Server::setDriversDetected(uint8_t count) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got Drivers Detected = %u", static_cast<unsigned>(count));
  m_driversDetected = count;
  transmitToClient(Oem2::SystemStatus);
}

void Oem2Server::setSolenoidsDetected(uint8_t count) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got Solenoids Detected = %u", static_cast<unsigned>(count));
  m_solenoidsDetected = count;
  transmitToClient(Oem2::SystemStatus);
}

void Oem2Server::setActiveErrors(uint8_t count) {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Got Active Errors");
  m_activeErrors = count;
  transmitToClient(Oem2::SystemStatus);
}

void Oem2Server::setIgnoredErrors(uint8_t count) {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Got Ignored Errors");
  m_ignoredErrors = count;
  transmitToClient(Oem2::SystemStatus);
}

void Oem2Server::setErrorInfo(const TByteBuffer& info) {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Got Error Information");
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_errorInfo = info;
  }
  transmitToClient(Oem2::ErrorInformation);
}

void Oem2Server::setActualPwm(uint16_t pwm) {
  if (m_actualPwm.exchange(pwm) != pwm) transmitToClient(Oem2::ActualPWM);
}

void Oem2Server::setActualPwmProfile(const TValueProfile& profile) {
  const uint8_t type = m_pwmProfileRequestType;
  if (type != Oem2::RequestOnce && type != Oem2::RequestContinuous) return;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_actualPwmProfile = profile;
  }
  transmitToClient(Oem2::ActualPwmProfile);
  if (type == Oem2::RequestOnce) m_pwmProfileRequestType = Oem2::RequestOff;
}

void Oem2Server::setFlowRate(uint32_t flow) {
  const uint8_t type = m_flowRateRequestType;
  if (type != Oem2::RequestOnce && type != Oem2::RequestContinuous) return;
  m_txFlowRate = flow;
  transmitToClient(Oem2::FlowRate);
  if (type == Oem2::RequestOnce) m_flowRateRequestType = Oem2::RequestOff;
}

void Oem2Server::setActualApplicationRate(const Pulsara::TApplicationRateProfile& profile) {
  const uint8_t type = m_applicationRateRequestType;
  if (type != Oem2::RequestOnce && type != Oem2::RequestContinuous) return;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_actualApplicationRate = profile;
  }
  // With type 3 the periodic transmission that the request registered sends the stored profile.
  if (type == Oem2::RequestOnce) {
    transmitToClient(Oem2::ActualApplicationRateTx);
    m_applicationRateRequestType = Oem2::RequestOff;
  }
}

namespace {
// Outside the band of +-deadband around the stored value (signed, without overflow).
bool outsideBand(int16_t value, int16_t stored, int16_t deadband) {
  const int32_t v = value, s = stored, d = deadband;
  return v > s + d || v < s - d;
}
}  // namespace

void Oem2Server::setActualAngularRate(int16_t rate) {
  const uint8_t type = m_angularRateRequestType;
  if (type == Oem2::RequestOnChange) {
    if (m_angularRateSent && !outsideBand(rate, m_angularRate, m_angularRateDeadband)) return;
    m_angularRateSent = true;
  } else if (type != Oem2::RequestOnce && type != Oem2::RequestContinuous) {
    return;
  }
  m_angularRate = rate;
  transmitToClient(Oem2::ActualAngularRateTx);
  if (type == Oem2::RequestOnce) m_angularRateRequestType = Oem2::RequestOff;
}

void Oem2Server::setActualAngularRatePerAxis(int16_t x, int16_t y, int16_t z) {
  const uint8_t type = m_angularRatePerAxisRequestType;
  if (type == Oem2::RequestOnChange) {
    const int16_t band = m_angularRateDeadband;
    const bool changed = outsideBand(x, m_angularRateX, band) || outsideBand(y, m_angularRateY, band) ||
                         outsideBand(z, m_angularRateZ, band);
    if (m_angularRatePerAxisSent && !changed) return;
    m_angularRatePerAxisSent = true;
  } else if (type != Oem2::RequestOnce && type != Oem2::RequestContinuous) {
    return;
  }
  {
    // The three go out as one message: stored together.
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_angularRateX = x;
    m_angularRateY = y;
    m_angularRateZ = z;
  }
  transmitToClient(Oem2::ActualAngularRatePerAxisTx);
  if (type == Oem2::RequestOnce) m_angularRatePerAxisRequestType = Oem2::RequestOff;
}

void Oem2Server::setSolenoidVoltsAmps(uint8_t driver, uint8_t solenoid, uint16_t volts, uint16_t amps) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got Solenoid Volts and Amps dN=%u sN=%u V=%u A=%u", driver, solenoid, volts,
              amps);
  const uint16_t v = static_cast<uint16_t>((static_cast<uint32_t>(volts) + 50) / 100);
  const uint16_t a = static_cast<uint16_t>((static_cast<uint32_t>(amps) + 5) / 10);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_solenoidVoltsAmps.clear();
    m_solenoidVoltsAmps.push_back(solenoid);
    m_solenoidVoltsAmps.putU16(v);
    m_solenoidVoltsAmps.putU16(a);
    m_solenoidVoltsAmps.push_back(driver);
  }
  transmitToClient(Oem2::SolenoidVoltsAmps);
}

void Oem2Server::setSolenoidInfo(uint8_t sN, uint8_t dN, uint8_t dON, uint8_t dOC) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got Solenoid Info sN=%u dN=%u dON=%u dOC=%u", sN, dN, dON, dOC);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_solenoidInfo.clear();
    for (const uint8_t b : {sN, dN, dON, dOC}) m_solenoidInfo.push_back(b);
  }
  transmitToClient(Oem2::SolenoidInfo);
}

void Oem2Server::setDriverUploadProgress(uint16_t oP, uint8_t mU, uint8_t tM, uint8_t mF) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got Driver Upload Progress oP=%u mU=%u tM=%u mF=%u", oP, mU, tM, mF);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_driverUploadProgress.clear();
    m_driverUploadProgress.putU16(oP);
    for (const uint8_t b : {mU, tM, mF}) m_driverUploadProgress.push_back(b);
  }
  transmitToClient(Oem2::DriverUploadProgress);
}

void Oem2Server::setCapabilities(uint8_t maxSections, uint8_t maxRates, TCapabilityOptions options) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got Capabilities maxSections=%u maxRates=%u TCapabilityOptions=%u", maxSections,
              maxRates, options);
  m_maxSections = maxSections;
  m_maxRates = maxRates;
  m_capabilityOptions = options;
  transmitToClient(Oem2::Capabilities);
}

void Oem2Server::setRateAdjust(uint16_t rateAdjust) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got Rate Adjust =%u", static_cast<unsigned>(rateAdjust));
  m_rateAdjust = rateAdjust;
  if (m_clientConnected && !m_rateAdjustActive) {
    m_rateAdjustActive = true;
    requestPeriodic(m_clientAddress.load(), Oem2::RateAdjust, kRateAdjustPeriodMs);
  }
}

void Oem2Server::setLocationStatus(uint16_t count, const BitArray& status) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got Location Status=%s", status.toHexString().c_str());
  bool changed;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    changed = count != m_locationCount || status != m_locationStatus;
    m_locationCount = count;
    m_locationStatus = status;
  }
  if (!changed && (m_locationStatusRegistered || !m_clientConnected)) return;
  m_locationStatusRegistered = true;
  requestPeriodic(m_clientAddress.load(), Oem2::NozzleLocationStatus, kLocationStatusPeriodMs);
}

// ---------------------------------------------------------------- the client's session

TClientSession Oem2Server::clientSession() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_session;
}

void Oem2Server::endClientSession() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_session.clear();
  m_sessionTouched.clear();
}

std::size_t Oem2Server::replayClientSession(const TClientSession& session, bool requestsOnly) {
  const TClientSession before = clientSession();
  std::size_t given = 0;
  uint16_t client = kNoAddress;
  for (const TClientSession::TEntry& entry : session.entries()) {
    if (requestsOnly && !entry.request) continue;
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      if (!m_clientConnected || m_stopThreads) break;
      if (m_sessionTouched.count(entry.key) != 0) continue;
      client = m_clientAddress;
    }
    for (const TClientSession::TMessage& message : entry.messages) {
      handleReceived(TIsoPg(Common::kPriority, Common::kPgn, message, client, kNoAddress, 0), true);
      ++given;
    }
  }
  // Given again in its own order, a session comes out as it was: only a difference is news.
  if (given != 0 && clientSession() != before) notify(NotifySessionChanged, client);
  return given;
}

void Oem2Server::noteSession(const TIsoPg& pg, bool replayed) {
  uint16_t key = 0;
  if (!TClientSession::keyOf(pg.data, key)) return;
  bool changed;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    changed = m_session.note(pg.data);
    if (!replayed) m_sessionTouched.insert(key);
  }
  if (changed && !replayed) notify(NotifySessionChanged, pg.source);
}

// ---------------------------------------------------------------- getters of copies

BitArray Oem2Server::getExtBoomStatus() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_extBoomStatus;
}

Pulsara::TApplicationRateProfile Oem2Server::getTargetApplicationRate() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_targetApplicationRate;
}

Pulsara::TPwmRangeProfile Oem2Server::getIndividualPwm() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_individualPwm;
}

uint32_t Oem2Server::getRxMaxNumberOfLocations() {
  uint32_t count;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    count = m_rxBoomConfig.getNozzleCount();
  }
  std::cout << "getRxMaxNumberOfLocations=" << count << "\n" << std::flush;
  return count;
}

}  // namespace IsoFriendly
