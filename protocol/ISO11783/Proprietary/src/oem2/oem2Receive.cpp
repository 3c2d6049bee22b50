// The OEM2 server's receive dispatcher and the handlers of the connection request and of the
// diagnostic and value requests 0x00 to 0x0E. Every handler logs the message before any test,
// accepts it only from the connected client, writes under the server mutex and notifies after
// releasing it.
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ReceiveSupport.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

namespace IsoFriendly {

using Oem2::byteAt;

namespace {
void logLine(const char* name, const char* suffix) { OEM2_RX_LOG(Oem2::kServerCategory, "Got %s%s", name, suffix); }

void logLine(const char* name, const char* suffix, unsigned value) {
  OEM2_RX_LOG(Oem2::kServerCategory, "Got %s%s%u", name, suffix, value);
}
}  // namespace

Oem2Server::THandlerEntry Oem2Server::handlerOf(uint8_t id) {
  using S = Oem2Server;
  switch (id) {
    case Oem2::RequestVersionInfo: return {&S::onRequestVersionInfo};
    case Oem2::RequestDriverVersionInfo:
    case Oem2::RequestSolenoidVoltsAmps:
    case Oem2::RequestSolenoidInfo: return {&S::onRequestByteToField};
    case Oem2::RequestNextError:
    case Oem2::RequestCapabilities: return {&S::onRequestNoData};
    case Oem2::RequestIgnorError: return {&S::onRequestIgnorError};
    case Oem2::RequestResetErrors: return {&S::onRequestResetErrors};
    case Oem2::RequestActualPwmDutyCycleProfile:
    case Oem2::RequestActualAngularRate:
    case Oem2::RequestActualAngularRatePerAxis:
    case Oem2::RequestActualApplicationRate: return {&S::onRequestType};
    case Oem2::SetOperatingMode: return {&S::onSetOperatingMode};
    case Oem2::SetTargetPressure: return {&S::onSetTargetPressure};
    case Oem2::SetTargetPWM_HiRes: return {&S::onSetTargetPwm};
    case Oem2::ResetDriverBus: return {&S::onResetDriverBus};
    case Oem2::ResetGyroscope: return {&S::onResetGyroscope};
    // These log their own first line, or none.
    case Oem2::SetExtendedBoomStatus: return {&S::onSetExtendedBoomStatus, false};
    case Oem2::SetTargetApplicationRate: return {&S::onSetTargetApplicationRate, false};
    case Oem2::SetTargetApplicationRate2: return {&S::onSetTargetApplicationRate2, false};
    case Oem2::SetIndividualPWM: return {&S::onSetIndividualPwm, false};
    case Oem2::SetIndividualRate: return {&S::onSetIndividualRate, false};
    case Oem2::SetMaxSensorPressure:
    case Oem2::SetPWMFrequency:
    case Oem2::SetPressureModeFineGain:
    case Oem2::SetPressureModeCoarseGain:
    case Oem2::SetControlHoldDelay:
    case Oem2::SetJumpPointPressure:
    case Oem2::SetMinimumPWMpercent: return {&S::onRegulationSetting};
    case Oem2::SetVoltsAmpsLimits: return {&S::onSetVoltsAmpsLimits};
    case Oem2::SetBoomConfiguration: return {&S::onSetBoomConfiguration};
    case Oem2::SetBoomConfiguration2: return {&S::onSetBoomConfiguration2};
    case Oem2::SetNozzleSpacing:
    case Oem2::SetEcuOrientation:
    case Oem2::SetNozzleCompensationMode:
    case Oem2::SetBackgroundSpray:
    case Oem2::SetAbsoluteMaxRate:
    case Oem2::SetRefPressureAndFlow: return {&S::onNozzleSetup};
    case Oem2::ActualVehicleSpeed:
    case Oem2::ActualFlowRate:
    case Oem2::ActualPressure: return {&S::onLiveData, false};
    case Oem2::RequestFlowRate:
    case Oem2::RequestNozzleLocationStatus:
    case Oem2::RequestCompressedNozzleLocationStatus: return {&S::onInformationRequest};
    case Oem2::RequestPXSerialNumber: return {&S::onRequestPXSerialNumber};
    case Oem2::KeepAlive: return {&S::onKeepAlive, false};
    default: return {};  // the transport logs the ids without a handler
  }
}

void Oem2Server::receiveMsg(const TIsoPg& pg) { handleReceived(pg, false); }

void Oem2Server::handleReceived(const TIsoPg& pg, bool replayed) {
  if (m_stopThreads) return;
  std::lock_guard<std::mutex> serial(m_receiveLock);
  const uint8_t id = byteAt(pg, 0);  // a message without data bytes reads as 0x00
  const THandlerEntry entry = handlerOf(id);
  if (entry.handler == nullptr) {
    Common::receiveMsg(pg);
    return;
  }
  const char* name = Oem2::rxMessageName(id);
  if (entry.logsGot) logLine(name, "");
  m_handlingReplay = replayed;
  (this->*entry.handler)(pg, name);
  m_handlingReplay = false;
  // What the handler took from the client goes into its session.
  noteSession(pg, replayed);
}

void Oem2Server::onRequestVersionInfo(const TIsoPg& pg, const char* name) {
  if (!connectOrRefresh(pg.source, nullptr)) return;
  logLine(name, " - ok");
  notify(NotifyConnected, pg.source);
  notify(NotifyInterfaceVersionReq, pg.source);
}

void Oem2Server::onRequestByteToField(const TIsoPg& pg, const char* name) {
  const uint8_t id = byteAt(pg, 0);
  const uint8_t value = byteAt(pg, 1);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    if (id == Oem2::RequestDriverVersionInfo) m_requestedDriver = value;
    if (id == Oem2::RequestSolenoidVoltsAmps) m_requestedVoltsAmpsSolenoid = value;
    if (id == Oem2::RequestSolenoidInfo) m_requestedInfoSolenoid = value;
  }
  if (id == Oem2::RequestDriverVersionInfo) {
    logLine(name, " - ok");
    notify(NotifyDriverVersionReq, pg.source);
  } else if (id == Oem2::RequestSolenoidVoltsAmps) {
    logLine(name, " - ok Id=", value);
    notify(NotifySolenoidVoltAmpReq, pg.source);
  } else {
    logLine(name, " - ok Id=", value);
    notify(NotifySolenoidInfoReq, pg.source);
  }
}

void Oem2Server::onRequestNoData(const TIsoPg& pg, const char* name) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
  }
  logLine(name, " - ok");
  notify(byteAt(pg, 0) == Oem2::RequestNextError ? NotifyNextErrorReq : NotifyCapabilitiesReq, pg.source);
}

void Oem2Server::onRequestIgnorError(const TIsoPg& pg, const char* name) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    m_ignoreErrorData.clear();
    if (pg.data.size() > 1) m_ignoreErrorData.append(pg.data.data() + 1, pg.data.size() - 1);
  }
  logLine(name, " - ok");
  notify(NotifyIgnoreErrorReq, pg.source);
}

void Oem2Server::onRequestResetErrors(const TIsoPg& pg, const char* name) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
  }
  logLine(name, " - ok");
  armPressureTimeout(kPressureTimeoutResetMs);
  notify(NotifyResetErrorsReq, pg.source);
}

void Oem2Server::onRequestType(const TIsoPg& pg, const char* name) {
  const uint8_t id = byteAt(pg, 0);
  const uint8_t type = byteAt(pg, 1);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    if (id == Oem2::RequestActualPwmDutyCycleProfile) m_pwmProfileRequestType = type;
    if (id == Oem2::RequestActualAngularRate) m_angularRateRequestType = type;
    if (id == Oem2::RequestActualAngularRatePerAxis) m_angularRatePerAxisRequestType = type;
    if (id == Oem2::RequestActualApplicationRate) m_applicationRateRequestType = type;
  }
  switch (id) {
    case Oem2::RequestActualPwmDutyCycleProfile:
      logLine(name, " - ok");
      if (type == Oem2::RequestOnce) notify(NotifyActualPwmDutyCycleProfileReq, pg.source);
      break;
    case Oem2::RequestActualAngularRate:
      logLine(name, " - ok, req type=", type);
      notify(NotifyActualAngularRateReq, pg.source);
      if (type == Oem2::RequestOnChange) m_angularRateSent = false;
      break;
    case Oem2::RequestActualAngularRatePerAxis:
      logLine(name, " - ok, req type=", type);
      notify(NotifyActualAngularRatePerAxisReq, pg.source);
      if (type == Oem2::RequestOnChange) m_angularRatePerAxisSent = false;
      break;
    default:
      logLine(name, " - ok, req type=", type);
      notify(NotifyActualApplicationRateReq, pg.source);
      requestPeriodic(getClientAddress(), Oem2::ActualApplicationRateTx,
                      type == Oem2::RequestContinuous ? kApplicationRatePeriodMs : 0);
      break;
  }
}

}  // namespace IsoFriendly
