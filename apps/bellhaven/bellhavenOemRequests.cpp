// The OEM controller's information requests, answered from the Dunmere client's cache or after
// fresh data from the controller service, and its two error commands on the active-error list:
// reset all errors, and ignore one.
#include <cstdio>
#include <string>

#include "apps/bellhaven/bellhavenActiveErrors.h"
#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenExecute.h"
#include "apps/bellhaven/bellhavenHandler.h"
#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/version/versionNumber.h"

namespace Bellhaven {

namespace {

constexpr const char* kCategory = "cIsoFriendlyOem2Server";
constexpr const char* kNlsCategory = "cIsoFriendlyOem2ServerNLS";
constexpr uint8_t kBoom = 0;
// Solenoid numbers are 8 bits; 255 asks for every solenoid.
constexpr uint8_t kEverySolenoid = 255;

Dunmere::DunmereClient_VLevents& dunmere() { return dunmereClientObj(); }

void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The solenoid asked for, or every solenoid of the boom up to 254.
uint32_t lastSolenoid(uint8_t asked) {
  if (asked != kEverySolenoid) return asked;
  const uint32_t drivers = dunmere().getBoomDriverCount(kBoom);
  return drivers < 254 ? drivers : 254;
}
uint32_t firstSolenoid(uint8_t asked) { return asked != kEverySolenoid ? asked : 1; }

void driverVersion() {
  const uint8_t d = oem2Server->getRequestedDriver();
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientDriverVersionReq driver=%u", static_cast<unsigned>(d));
  const Dunmere::TModuleData m = dunmere().getModuleData(kBoom, d);
  const uint8_t hardware = static_cast<uint8_t>(m.getVersionExtra());
  const uint8_t type = static_cast<uint8_t>(m.getStatus());
  const TVersion software(m.getApplVersion());
  oem2Server->setDriverModuleVersion(d, software.major(), software.minor(), static_cast<uint8_t>(software.letter()),
                                     hardware, type);
  const TVersion boot(m.getBootVersion());
  oem2Server->setDriverModuleBootVersion(d, boot.major(), boot.minor(), static_cast<uint8_t>(boot.letter()), hardware,
                                         type);
}

// Asks the controller service for every module's and driver's fresh values (request 1009); its
// answer carries the volts and amps of the solenoids asked for to the OEM controller, one
// message each.
void solenoidVoltsAmps() {
  const uint8_t s = oem2Server->getRequestedVoltsAmpsSolenoid();
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientSolenoidVoltAmpReq solenoid=%u", static_cast<unsigned>(s));
  const uint32_t last = lastSolenoid(s);
  for (uint32_t i = firstSolenoid(s); i <= last; ++i) voltsAmpsRequested.insert(static_cast<uint16_t>(i));
  if (!voltsAmpsRequested.empty()) dunmere().requestModuleAndDriverData(kBoom);
}

void solenoidInfo() {
  const uint8_t s = oem2Server->getRequestedInfoSolenoid();
  const uint32_t last = lastSolenoid(s);
  for (uint32_t i = firstSolenoid(s); i <= last; ++i) {
    const Dunmere::TDriverData driver = dunmere().getDriverData(kBoom, static_cast<uint16_t>(i));
    const Dunmere::TModuleData module = dunmere().getModuleData(kBoom, driver.getModuleId());
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientSolenoidInfoReq solenoid=%u", i);
    // The output within its module: the difference of the two signed 8-bit positions.
    const int offset = static_cast<int8_t>(driver.getSourceAddress()) - static_cast<int8_t>(module.getSourceAddress());
    oem2Server->setSolenoidInfo(static_cast<uint8_t>(i), static_cast<uint8_t>(driver.getModuleId()),
                                static_cast<uint8_t>(offset), static_cast<uint8_t>(driver.getLetterChar()));
  }
}

void locationStatus() {
  if (!locationStatusRequested) {
    locationStatusRequested = true;
    sendClientCapabilities();  // now with the location-status bit
  }
  BitArray bits;
  buildLocationStatus(bits);
  oem2Server->setLocationStatus(dunmere().getBoomLocationCount(kBoom), bits);
}

void resetErrors() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientResetErrorsReq");
  line("setResetAlarms");
  dunmere().resetAlarms(kBoom);
  missingSolenoidIgnored = false;
  // Each record once, from the current one on: missing solenoids stay (no longer ignored), the
  // rest goes; a terminator or driver communication error also resets the driver bus.
  bool resetBus = false;
  uint32_t kept = 0;
  const int records = activeErrorList.size();
  for (int visited = 0; visited < records; ++visited) {
    const DiagnosticErrorData::TErrorId error = activeErrorList.getCurrentError(false);
    line("reset AlarmId=" + std::to_string(error.alarmId) + " mIx=" + std::to_string(error.moduleIx) +
         " sIx=" + std::to_string(error.solenoidIx) + " nE=" + std::to_string(activeErrorList.size()) +
         " nIE=" + std::to_string(activeErrorList.countIgnored()) + " eTCBC=" + std::to_string(kept));
    if (error.alarmId == 3) {
      activeErrorList.unignoreError(error);
      activeErrorList.getNextError(false);
      ++kept;
      continue;
    }
    if (error.alarmId == 1 || error.alarmId == 2 || error.alarmId == 11) resetBus = true;
    activeErrorList.removeError(error);  // the position moves on to the next record
  }
  if (resetBus) dunmere().resetDriverBus(kBoom);
  publishErrorCounts();
}

// The solenoid alarms match on the driver's module and position and on the solenoid number.
bool solenoidMatches(const DiagnosticErrorData::TErrorId& error, const TByteBuffer& data) {
  const Dunmere::TDriverData driver = dunmere().getDriverData(kBoom, static_cast<uint16_t>(error.solenoidIx));
  return driver.getModuleId() == data.getU8LE(1) && driver.getLocationInModule() == data.getU8LE(2) &&
         error.solenoidIx == data.getU8LE(4);
}

void ignoreError() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientIgnoreErrorReq");
  const TByteBuffer data = oem2Server->getIgnoreErrorData();
  const uint32_t wanted = oemErrorToAlarmId(data.getU8LE(0));
  DiagnosticErrorData::TErrorId error = activeErrorList.getCurrentError(false);
  bool matched = false;
  // From the current record on, no more than the active count plus one records.
  const int active = activeErrorList.size() - static_cast<int>(activeErrorList.countIgnored());
  for (int n = 0; n <= active && !matched; ++n) {
    if (static_cast<uint32_t>(error.alarmId) == wanted) {
      CDEBUG_LOG(LEV_DEBUG, kCategory, "Matching errorId");
      switch (error.alarmId) {
        case 3:  // one missing solenoid may be ignored until the next reset
          if (!missingSolenoidIgnored && solenoidMatches(error, data)) {
            matched = true;
            missingSolenoidIgnored = true;
          }
          break;
        case 4:
        case 5: matched = error.moduleIx == data.getU8LE(1); break;
        case 6:
        case 7:
        case 19: matched = solenoidMatches(error, data); break;
        default: break;
      }
    }
    if (!matched) error = activeErrorList.getNextError(false);
  }
  if (!matched) return;
  activeErrorList.ignoreCurrent();
  const Dunmere::TDriverData driver = dunmere().getDriverData(kBoom, static_cast<uint16_t>(error.solenoidIx));
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Ignored Error=%u moduleIx=%d driverNumber=%u relLoc=%u",
              static_cast<unsigned>(data.getU8LE(0)), error.moduleIx, static_cast<unsigned>(driver.getModuleId()),
              static_cast<unsigned>(driver.getLocationInModule()));
  publishErrorCounts();
}

}  // namespace

bool translateOemRequest(uint32_t event) {
  switch (event) {
    case EV_isoFriendlyOem2ClientActualPwmDutyCycleProfileReq:
      // The profile goes out when the controller next reports it.
      CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientActualPwmDutyCycleProfileReq");
      return true;
    case EV_isoFriendlyOem2ClientActualAngularRateReq:
    case EV_isoFriendlyOem2ClientActualAngularRatePerAxisReq:
      CDEBUG_LOG(LEV_DEBUG, kCategory, eventName(event));
      dunmere().requestActualAngularRate(kBoom);
      return true;
    case EV_isoFriendlyOem2ClientActualApplicationRateReq:
      CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientActualApplicationRateReq");
      oem2Server->setActualApplicationRate(dunmere().getActualApplRateProfile(kBoom));
      return true;
    case EV_isoFriendlyOem2ClientCapabilitiesReq:
      CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientCapabilitiesReq");
      updateOem2Capabilities();
      return true;
    case EV_isoFriendlyOem2ClientFlowRateReq:
      CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientFlowRateReq");
      oem2Server->setFlowRate(static_cast<uint32_t>(dunmere().getServerFlowRate()));
      return true;
    case EV_isoFriendlyOem2ClientNozzleLocationStateReq:
    case EV_isoFriendlyOem2ClientCompressedNozzleLocationStateReq:
      CDEBUG_LOG(LEV_DEBUG, kNlsCategory, eventName(event));
      locationStatus();
      return true;
    case EV_isoFriendlyOem2ClientDriverVersionReq: driverVersion(); return true;
    case EV_isoFriendlyOem2ClientSolenoidVoltAmpReq: solenoidVoltsAmps(); return true;
    case EV_isoFriendlyOem2ClientSolenoidInfoReq: solenoidInfo(); return true;
    case EV_isoFriendlyOem2ClientResetErrorsReq: resetErrors(); return true;
    case EV_isoFriendlyOem2ClientIgnoreErrorReq: ignoreError(); return true;
    default: return false;
  }
}

}  // namespace Bellhaven
