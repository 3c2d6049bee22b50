// Bellhaven's event handler, alarm reporting and error information.
#include "apps/bellhaven/bellhavenHandler.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "apps/bellhaven/bellhavenActiveErrors.h"
#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenExecute.h"
#include "apps/bellhaven/bellhavenLinks.h"
#include "apps/bellhaven/bellhavenOemSession.h"
#include "apps/bellhaven/bellhavenOemState.h"
#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/settings/configFile.h"
#include "base/src/version/suiteVersion.h"
#include "base/src/version/versionNumber.h"
#include "implment/pulsara/src/import/configImport.h"

namespace Bellhaven {

libbase::TConfigFile* profilerConfig = nullptr;

namespace {

constexpr const char* kServerCategory = "cIsoFriendlyOem2Server";
constexpr uint8_t kBoom = 0;

Dunmere::DunmereClient_VLevents& dunmere() { return dunmereClientObj(); }

bool isSolenoidAlarm(uint32_t alarmId) { return alarmId == 3 || alarmId == 6 || alarmId == 7 || alarmId == 19; }

// Records are looked up by 16-bit number: an index of -1 (none) finds no record.
Dunmere::TModuleData moduleRecord(int32_t index) { return dunmere().getModuleData(kBoom, static_cast<uint16_t>(index)); }
Dunmere::TDriverData driverRecord(int32_t index) { return dunmere().getDriverData(kBoom, static_cast<uint16_t>(index)); }

void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void connectionEvent(uint32_t event) {
  CDEBUG_LOG(LEV_DEBUG, kServerCategory, eventName(event));
  line(eventName(event));
}

void interfaceVersionRequest(uint32_t event) {
  CDEBUG_LOG(LEV_DEBUG, kServerCategory, eventName(event));
  if (oem2Server == nullptr) return;  // alwaysExecuteEvents ends the program right after
  const TVersion version(suiteVersionFromFile());
  oem2Server->setInterfaceModuleVersion(version.major(), version.minor(), static_cast<uint8_t>(version.letter()));
  oem2Server->setInterfaceModuleBootVersion(0, 0, 'a');
}

void driverUploadProgress() {
  CDEBUG_LOG(LEV_DEBUG, kServerCategory, "EV_duGotDriverUploadProgress");
  if (oem2Server == nullptr) return;
  const Dunmere::TUploadProgress p = dunmere().getDriverUploadProgressTotal(kBoom);
  oem2Server->setDriverUploadProgress(p.progress, p.filesUploaded, p.filesTotal, p.failedUploads);
}

}  // namespace

void eventHandler(uint32_t event, uint32_t parameter) {
  if (event == EV_bridgeLinkLost || event == EV_bridgeLinkTick) {
    if (bridgeLinks != nullptr) bridgeLinks->handle(event, parameter);
    return;
  }
  oemStateNote(event);
  switch (event) {
    case EV_ThumbDrive_pulsaraconf_StatusChanged:
      if (parameter == 1) configfileMerge(thumbDriveConfigPath);
      break;
    case EV_ProfileConfigMergeFileUpdate:
      if (profilerConfig != nullptr) profilerConfig->importMergeFile();
      break;
    case EV_duGotDriverUploadProgress: driverUploadProgress(); break;
    // Whatever the ready state: after a loss the start-up data come before the ready report.
    case EV_duGotServerSerialNumber:
      activeErrorsStartupData();
      oemStateStartupData();
      break;
    case EV_isoFriendlyOem2ClientConnected:
      connectionEvent(event);
      oemSessionConnected();
      break;
    case EV_isoFriendlyOem2ClientDisconnected:
      connectionEvent(event);
      oemSessionDisconnected();
      break;
    case EV_oemSessionHoldCheck: oemSessionCheck(); break;
    case EV_oemSessionChanged: oemSessionChanged(); break;
    case EV_isoFriendlyOem2ClientInterfaceVersionReq: interfaceVersionRequest(event); break;
    default: break;
  }

  const int32_t ready = dunmere().getPulsaraReadyStatus();
  if (event == EV_duGotPulsaraModuleAndDriverInfo) moduleInfoPending = ready != 1;
  switch (ready) {
    case 1:
      alwaysExecuteEvents(event, parameter);
      executeEvent(event, parameter);
      if (event == EV_duGotPulsaraModuleAndDriverInfo) publishDetected(true);
      if (moduleInfoPending) {
        // The modules the controller found while it was starting: from its cache, now current.
        moduleInfoPending = false;
        executeEvent(EV_duGotPulsaraModuleAndDriverInfo, 0);
        publishDetected(true);
      }
      rateLimited(logTimes.ardmoorRunning, LEV_INFO, "Ard Moor Running");
      if (clientCapabilitiesPending) {
        sendClientCapabilities();
        clientCapabilitiesPending = false;
      }
      if (oemStateReplayPending) {
        oemStateReplayPending = false;
        oemStateReplay();
      }
      oemSessionRunning();
      break;
    case 2:
      alwaysExecuteEvents(event, parameter);
      rateLimited(logTimes.ardmoorUnable, LEV_CRITICAL, "Ard Moor unable to initialize");
      break;
    case 0:
      // While the connection is lost that was said once.
      if (bridgeLinks == nullptr || !bridgeLinks->controllerLost())
        rateLimited(logTimes.ardmoorNotInitialized, LEV_INFO, "Ard Moor not initialized yet");
      break;
    default: break;
  }
}

void alwaysExecuteEvents(uint32_t event, uint32_t parameter) {
  if (oem2Server == nullptr) {
    CDEBUG_LOG(LEV_CRITICAL, "cMain", "Protocol object does not exist");
    Cdebug::getInstance().flush();
    std::exit(1);
  }
  if (event == EV_duGotAlarmStatus) {
    handleSystemAlarms(parameter);
  } else if (event == EV_isoFriendlyOem2ClientNextErrorReq) {
    handleNextErrorRequest();
  }
}

void handleSystemAlarms(uint32_t parameter) {
  const uint32_t alarm = parameter & 0xFFFFu;
  const int32_t eId = static_cast<int32_t>(parameter >> 16);
  const Dunmere::TAlarmState state = dunmere().getAlarmStatus(alarm);
  const uint32_t aId = state.alarm;
  const int e = state.present;
  const int s = state.active;

  int32_t mId, sId, rsId;
  if (isSolenoidAlarm(aId)) {
    mId = driverRecord(eId).getModuleId();
    sId = eId;
    rsId = relativeSolenoidIndex(eId);
  } else {
    mId = eId;
    sId = 1;
    rsId = 1;
  }
  char text[200];
  std::snprintf(text, sizeof text, "handleSystemAlarms param=%u eId=%d mId=%d rsId=%d sId=%d aId=%u e=%d s=%d",
                parameter, eId, mId, rsId, sId, aId, e, s);
  line(text);

  if (s == 0) {
    // Over (or cleared by a reset): the OEM controller's count follows the terminal's.
    const DiagnosticErrorData::TErrorId over(static_cast<int32_t>(aId), mId, sId, rsId);
    if (activeErrorList.hasError(static_cast<int>(aId), mId, sId)) activeErrorList.removeError(over);
  }
  if (e != 0 && s != 0) {
    std::snprintf(text, sizeof text, "activeAlarm = %u eId = %d mId = %d rsId = %d sId = %d", aId, eId, mId, rsId, sId);
    line(text);
    if (activeErrorList.hasError(static_cast<int>(aId), mId, sId)) {
      line("Exist");
    } else {
      line("Added");
      activeErrorList.addError(DiagnosticErrorData::TErrorId(static_cast<int32_t>(aId), mId, sId, rsId));
    }
  }

  const std::string element = std::to_string(eId);
  const std::string sFlag = std::to_string(s);
  switch (aId) {
    case 1: line("activeAlarm = StartTerminatorError"); break;
    case 2: line("activeAlarm = EndTerminatorError"); break;
    case 3: line("activeAlarm = MissingSolenoidError=" + element); break;
    case 4:
      line("activeAlarm = HighVoltageLimitError s=" + sFlag + " V=" + std::to_string(moduleRecord(eId).getDiagValue()));
      break;
    case 5: line("activeAlarm = LowVoltageLimitError s=" + sFlag); break;
    case 6: line("activeAlarm = HighCurrentLimitError s=" + sFlag); break;
    case 7:
      line("activeAlarm = LowCurrentLimitError s=" + sFlag + " A=" + std::to_string(driverRecord(eId).getDiagValue()));
      break;
    case 8: line("activeAlarm = NoPressureSensorError"); break;
    case 9: line("activeAlarm = BIMCommunicationError"); break;
    case 10: line("activeAlarm = IOMCommunicationError"); break;
    case 11: line("activeAlarm = DriverCommunicationError"); break;
    case 19: line("activeAlarm = SolenoidNotOpenError=" + element); break;
    case 20: line("activeAlarm = TcpClientDisconnectedError=" + element); break;
    case 21: line("activeAlarm = DriverSoftwareError=" + element); break;
    default: break;
  }

  const uint32_t active = static_cast<uint32_t>(activeErrorList.size()) - activeErrorList.countIgnored();
  oem2Server->setActiveErrors(static_cast<uint8_t>(active));
  publishDetected(false);
}

void controllerAway() {
  if (oem2Server == nullptr) return;
  // Nothing the controller measures reaches the bridge now. The messages keep their periods; the
  // solenoid count stays, since it bounds the nozzle data that the OEM controller may still send
  // (and that a returning controller service is told). Its next reports bring the values back.
  oem2Server->setDriversDetected(0);
  oem2Server->setActualPressure(0);
  oem2Server->setActualPwm(0);
}

void publishDetected(bool afterReport) {
  if (oem2Server == nullptr) return;
  // The modules that answer (one whose communication alarm is raised does not) and their drivers,
  // as the terminal counts them: a lost boom bus takes its modules and drivers out of the count.
  // Module and driver numbers are 8 bits on the OEM controller's side.
  const uint32_t knownModules = dunmere().getBoomModuleCount(kBoom);
  const uint32_t knownDrivers = dunmere().getBoomDriverCount(kBoom);
  // Number 0 last: an unknown number gives an empty record, whose number is 0 too.
  const auto number = [](uint32_t i) { return static_cast<uint16_t>(i < 0xFF ? i + 1 : 0); };
  std::set<uint16_t> silent;
  uint32_t modules = 0;
  uint32_t seen = 0;
  for (uint32_t i = 0; i <= 0xFF && seen < knownModules; ++i) {
    const Dunmere::TModuleData m = dunmere().getModuleData(kBoom, number(i));
    if (m.getId() != number(i)) continue;
    ++seen;
    if (m.getCommunicationAlarm() != 0) {
      silent.insert(number(i));
    } else {
      ++modules;
    }
  }
  uint32_t drivers = 0;
  seen = 0;
  for (uint32_t i = 0; i <= 0xFF && seen < knownDrivers; ++i) {
    const Dunmere::TDriverData d = dunmere().getDriverData(kBoom, number(i));
    if (d.getId() != number(i)) continue;
    ++seen;
    if (silent.count(d.getModuleId()) == 0) ++drivers;
  }
  // A module report's own handling has just told the OEM controller every module and driver of
  // the report: only a difference is told again.
  if (afterReport && modules == knownModules && drivers == knownDrivers) return;
  oem2Server->setDriversDetected(static_cast<uint8_t>(modules));
  oem2Server->setSolenoidsDetected(static_cast<uint8_t>(drivers));
}

void handleNextErrorRequest() {
  const DiagnosticErrorData::TErrorId current = activeErrorList.getCurrentError(false);
  if (activeErrorList.size() == 0) {
    CDEBUG_LOG(LEV_DEBUG, kServerCategory, "EV_isoFriendlyOem2ClientNextErrorReq NO ERRORS");
    return;
  }
  CDEBUG_LOGF(LEV_DEBUG, kServerCategory, "EV_isoFriendlyOem2ClientNextErrorReq caId=%d cmIx=%d cV=%u cA=%u",
              current.alarmId, current.moduleIx, moduleRecord(current.moduleIx).getDiagValue(),
              driverRecord(current.solenoidIx).getDiagValue());
  const DiagnosticErrorData::TErrorId next = activeErrorList.getNextError(false);
  const Dunmere::TModuleData module = moduleRecord(next.moduleIx);
  const Dunmere::TDriverData driver = driverRecord(next.solenoidIx);
  CDEBUG_LOGF(LEV_DEBUG, kServerCategory, "EV_isoFriendlyOem2ClientNextErrorReq naId=%d nmIx=%d nV=%u nA=%u",
              next.alarmId, next.moduleIx, module.getDiagValue(), driver.getDiagValue());
  oem2Server->setErrorInfo(errorInformation(next, module, driver));
}

void updateOem2Capabilities() {
  if (oem2Server != nullptr) oem2Server->setCapabilities(240, 20, 0x82);
}

void sendClientCapabilities() {
  uint32_t bits = 1 | 2 | 4;  // StdTC, AdvTc, RateAdj
  if (extPressureReceived) bits |= 16;
  if (locationStatusRequested) bits |= 8;
  dunmere().setClientCapabilities(bits);
}

uint8_t alarmIdToOemError(uint32_t alarmId) {
  if (alarmId >= 1 && alarmId <= 11) return static_cast<uint8_t>(alarmId);
  switch (alarmId) {
    case 19: return 12;
    case 20: return 13;
    case 21: return 14;
    default: return 0;
  }
}

int32_t relativeSolenoidIndex(int32_t solenoid) {
  int32_t total = 0;
  for (uint32_t m = 1; m <= 0xFFFFu; ++m) {
    const Dunmere::TModuleData module = dunmere().getModuleData(kBoom, static_cast<uint16_t>(m));
    if (module.getId() != m) break;  // no record: the walk ends here
    const int32_t drivers = module.getDriverCount();
    if (total + drivers >= solenoid) break;
    total += drivers;
  }
  return solenoid - total;
}

TByteBuffer errorInformation(const DiagnosticErrorData::TErrorId& error, const Dunmere::TModuleData& module,
                             const Dunmere::TDriverData& driver) {
  const uint32_t aId = static_cast<uint32_t>(error.alarmId);
  TByteBuffer info;
  info.push_back(alarmIdToOemError(aId));
  auto bytes = [&info](std::initializer_list<uint32_t> values) {
    for (const uint32_t v : values) info.push_back(static_cast<uint8_t>(v));
  };
  const uint32_t moduleIndex = static_cast<uint32_t>(error.moduleIx);
  const uint32_t solenoid = static_cast<uint32_t>(error.solenoidIx);
  const uint32_t V = module.getDiagValue();
  const uint32_t A = driver.getDiagValue();
  switch (aId) {
    case 0: break;
    case 1:
    case 2:
    case 8:
    case 9:
    case 10:
    case 20: bytes({0, 0, 0, 0, 0, 0}); break;
    case 3:
    case 19: bytes({driver.getModuleId(), driver.getLocationInModule(), 0xFF, solenoid, 0, 0}); break;
    case 4:
    case 5: bytes({moduleIndex, 0, 0, 0, V / 25600, V / 100}); break;
    case 6:
    case 7: bytes({driver.getModuleId(), driver.getLocationInModule(), 0xFF, solenoid, A / 2560, A / 10}); break;
    case 11:
    case 21: bytes({moduleIndex, 0, 0, 0, 0, 0}); break;
    default: bytes({aId}); break;
  }
  return info;
}

}  // namespace Bellhaven
