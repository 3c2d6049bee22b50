// The OEM2 server's receive dispatcher and the handlers of the connection request and of the
// diagnostic and value requests 0x00 to 0x0E. Every handler logs the message before any test,
// accepts it only from the connected client, writes under the server mutex and notifies after
// releasing it.
#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

namespace IsoFriendly {

namespace {
const char kCategory[] = "cIsoFriendlyOem2Server";

// Byte n of a message; 0 beyond its end (there is no length test: a short message reads as 0).
uint8_t byteAt(const TIsoPg& pg, std::size_t n) { return n < pg.data.size() ? pg.data[n] : 0; }

void logLine(const char* name, const char* suffix) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got %s%s", name, suffix);
}

void logLine(const char* name, const char* suffix, unsigned value) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got %s%s%u", name, suffix, value);
}
}  // namespace

Oem2Server::THandler Oem2Server::handlerOf(uint8_t id) {
  switch (id) {
    case Oem2::RequestVersionInfo: return &Oem2Server::onRequestVersionInfo;
    case Oem2::RequestDriverVersionInfo:
    case Oem2::RequestSolenoidVoltsAmps:
    case Oem2::RequestSolenoidInfo: return &Oem2Server::onRequestByteToField;
    case Oem2::RequestNextError:
    case Oem2::RequestCapabilities: return &Oem2Server::onRequestNoData;
    case Oem2::RequestIgnorError: return &Oem2Server::onRequestIgnorError;
    case Oem2::RequestResetErrors: return &Oem2Server::onRequestResetErrors;
    case Oem2::RequestActualPwmDutyCycleProfile:
    case Oem2::RequestActualAngularRate:
    case Oem2::RequestActualAngularRatePerAxis:
    case Oem2::RequestActualApplicationRate: return &Oem2Server::onRequestType;
    default: return nullptr;  // the other ids have no handler yet: the transport logs them
  }
}

void Oem2Server::receiveMsg(const TIsoPg& pg) {
  if (m_stopThreads) return;
  const uint8_t id = byteAt(pg, 0);  // a message without data bytes reads as 0x00
  const THandler handler = handlerOf(id);
  if (handler == nullptr) {
    Common::receiveMsg(pg);
    return;
  }
  const char* name = Oem2::rxMessageName(id);
  logLine(name, "");
  (this->*handler)(pg, name);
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
