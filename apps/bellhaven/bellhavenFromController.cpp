// The controller service's reports (the Dunmere client's events) and the configuration file's
// events, carried to the OEM2 server's inputs, which send them to the OEM controller when it asks
// or when they change. The repeating reports go at their pace (TReportPace): a backlog of them
// reaches the OEM controller as the latest value, once per period.
#include <cstdio>
#include <string>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenExecute.h"
#include "apps/bellhaven/bellhavenReportPace.h"
#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace Bellhaven {

namespace {

constexpr const char* kCategory = "cIsoFriendlyOem2Server";
constexpr uint8_t kBoom = 0;

Dunmere::DunmereClient_VLevents& dunmere() { return dunmereClientObj(); }

void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The volts and amps of one solenoid (a driver id) from the cache: the module's supply voltage and
// the driver's current.
void answerSolenoidVoltsAmps(uint16_t driverId) {
  const Dunmere::TDriverData driver = dunmere().getDriverData(kBoom, driverId);
  const Dunmere::TModuleData module = dunmere().getModuleData(kBoom, driver.getModuleId());
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_duGotSinglePulsaraModuleAndDriverData driverId=%u modId=%u V=%u A=%u",
              static_cast<unsigned>(driverId), static_cast<unsigned>(driver.getModuleId()), module.getDiagValue(),
              driver.getDiagValue());
  oem2Server->setSolenoidVoltsAmps(static_cast<uint8_t>(driver.getModuleId()), static_cast<uint8_t>(driverId),
                                   static_cast<uint16_t>(module.getDiagValue()),
                                   static_cast<uint16_t>(driver.getDiagValue()));
}

void moduleAndDriverData(uint32_t boom) {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_duGotPulsaraModuleAndDriverData");
  // The fresh values of every module and driver answer the solenoids asked for since the request.
  if (boom != kBoom || voltsAmpsRequested.empty()) return;
  const std::set<uint16_t> asked = voltsAmpsRequested;
  voltsAmpsRequested.clear();
  for (const uint16_t driverId : asked) answerSolenoidVoltsAmps(driverId);
}

void moduleAndDriverInfo() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_duGotPulsaraModuleAndDriverInfo");
  const uint16_t drivers = static_cast<uint16_t>(dunmere().getBoomDriverCount(kBoom));
  oem2Server->setDriversDetected(static_cast<uint8_t>(dunmere().getBoomModuleCount(kBoom)));
  oem2Server->setSolenoidsDetected(static_cast<uint8_t>(drivers));
  if (drivers == 0) return;
  // Every nozzle a section of its own.
  dunmere().setNumberOfSections(kBoom, drivers);
  dunmere().setLocationsPerSection(kBoom, 0xFFFF, 1);
}

void operationMode() {
  const int32_t mode = dunmere().getOperationMode();
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_duGotOperationMode = %d", mode);
  oem2Server->setOperatingMode(controllerToOemMode(mode));
}

void actualAngularRate() {
  const int16_t inUse = dunmere().getBoomAngularRateInUse(kBoom);
  const int16_t x = dunmere().getBoomAngularRate(kBoom, 0);
  const int16_t y = dunmere().getBoomAngularRate(kBoom, 1);
  const int16_t z = dunmere().getBoomAngularRate(kBoom, 2);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_duGotActualAngularRate = %d x=%d y=%d z=%d", inUse, x, y, z);
  oem2Server->setActualAngularRate(inUse);
  oem2Server->setActualAngularRatePerAxis(x, y, z);
}

void serverFlowRate() {
  oem2Server->setFlowRate(static_cast<uint32_t>(dunmere().getServerFlowRate()));
  oem2Server->setRateAdjust(static_cast<uint16_t>(dunmere().getServerRateAdjust()));
}

void sectionStatus() {
  BitArray bits;
  buildLocationStatus(bits);
  CDEBUG_LOGF(LEV_DEBUG, "cIsoFriendlyOem2ServerNLS", "Got Section Status=%s", bits.toHexString().c_str());
  if (locationStatusRequested) oem2Server->setLocationStatus(dunmere().getBoomLocationCount(kBoom), bits);
}

// The latest value of the kind, from the Dunmere client's cache.
void forward(TReportPace::TKind kind) {
  switch (kind) {
    case TReportPace::FlowRate: serverFlowRate(); break;
    case TReportPace::PwmProfile: oem2Server->setActualPwmProfile(dunmere().getActualPwmProfile(kBoom)); break;
    case TReportPace::ApplicationRate:
      oem2Server->setActualApplicationRate(dunmere().getActualApplRateProfile(kBoom));
      break;
    case TReportPace::AngularRate: actualAngularRate(); break;
    case TReportPace::ActualPressure:
      oem2Server->setActualPressure(static_cast<uint32_t>(dunmere().getActualPressure()));
      break;
    case TReportPace::ActualPwm:
      oem2Server->setActualPwm(static_cast<uint16_t>(dunmere().getActualPWMDutyCycle()));
      break;
    case TReportPace::SectionStatus: sectionStatus(); break;
    case TReportPace::Kinds: break;
  }
}

void paced(TReportPace::TKind kind) {
  TReportPace& pace = controllerReportPace();
  const int32_t now = rtkTimeMs();
  if (pace.arrived(kind, now)) {
    forward(kind);
    return;
  }
  // The bridge's own events come before the controller's reports still queued behind this one:
  // the latest value goes at the end of the period however long the queue is.
  eventTimerStart(kEventPriority, EV_controllerReportsDue, static_cast<uint32_t>(pace.nextDueMs(now)) + 1);
}

void reportsDue() {
  TReportPace& pace = controllerReportPace();
  const int32_t now = rtkTimeMs();
  for (const TReportPace::TKind kind : pace.due(now)) forward(kind);
  const int32_t next = pace.nextDueMs(now);
  if (next >= 0) eventTimerStart(kEventPriority, EV_controllerReportsDue, static_cast<uint32_t>(next) + 1);
}

}  // namespace

bool translateControllerEvent(uint32_t event, uint32_t parameter) {
  switch (event) {
    case EV_pulsaraConfigfileSolenoidNotOpenMode:
      line("EV_pulsaraConfigfileSolenoidNotOpenMode=" + std::to_string(parameter));
      dunmere().setSolenoidNotOpenMode(parameter != 0);
      return true;
    case EV_pulsaraConfigfileOnlyUsePID:
      line("EV_pulsaraConfigfileOnlyUsePID=" + std::to_string(parameter));
      line("  OnlyUsePID is currently not supported on Bellhaven");
      return true;
    case EV_duGotPulsaraModuleAndDriverData: moduleAndDriverData(parameter); return true;
    case EV_duGotSinglePulsaraModuleAndDriverData:
      // The controller's report of one module's new values, for the driver in the upper 16 bits.
      answerSolenoidVoltsAmps(static_cast<uint16_t>(parameter >> 16));
      return true;
    case EV_duGotPulsaraModuleAndDriverInfo: moduleAndDriverInfo(); return true;
    case EV_duGotCoarseGain:
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_duGotCoarseGain=%u", static_cast<uint32_t>(dunmere().getCoarseGain()));
      return true;
    case EV_duGotFineGain:
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_duGotFineGain=%u", static_cast<uint32_t>(dunmere().getFineGain()));
      return true;
    case EV_duGotOperationMode: operationMode(); return true;
    case EV_duGotTargetPressure:
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_duGotTargetPressure = %u",
                  static_cast<uint32_t>(dunmere().getTargetPressure()));
      return true;
    case EV_duGotActualPressure: paced(TReportPace::ActualPressure); return true;
    case EV_duGotTargetPWMDutyCycle:
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_duGotTargetPWMDutyCycle = %u",
                  static_cast<uint32_t>(dunmere().getTargetPWMDutyCycle()));
      return true;
    case EV_duGotActualPWMDutyCycle: paced(TReportPace::ActualPwm); return true;
    case EV_duGotActualPwmProfile: paced(TReportPace::PwmProfile); return true;
    case EV_duGotActualApplRateProfile: paced(TReportPace::ApplicationRate); return true;
    case EV_duGotActualAngularRate: paced(TReportPace::AngularRate); return true;
    case EV_duGotSectionStatus: paced(TReportPace::SectionStatus); return true;
    case EV_duGotServerFlowRate: paced(TReportPace::FlowRate); return true;
    case EV_controllerReportsDue: reportsDue(); return true;
    case EV_isoFriendlyOem2ClientDisconnected:
      // Questions of a client that went are not answered to the next one.
      voltsAmpsRequested.clear();
      return true;
    default: return false;
  }
}

}  // namespace Bellhaven
