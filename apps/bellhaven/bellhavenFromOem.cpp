// The OEM controller's settings, commands and live values, read back from the OEM2 server and
// sent to the controller service as its Dunmere requests, scaled where the two protocols differ.
#include <cstdio>
#include <string>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenExecute.h"
#include "apps/bellhaven/bellhavenHandler.h"
#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"

namespace Bellhaven {

namespace {

constexpr const char* kCategory = "cIsoFriendlyOem2Server";
constexpr uint8_t kBoom = 0;
constexpr uint16_t kNoPressure = 0xFFFF;

Dunmere::DunmereClient_VLevents& dunmere() { return dunmereClientObj(); }

void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// "<event name>=<value>" at debug level.
void logValue(uint32_t event, uint32_t value) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "%s=%u", eventName(event).c_str(), value);
}

void boomConfiguration() {
  const uint32_t locations = oem2Server->getRxMaxNumberOfLocations();
  line("EV_isoFriendlyOem2ClientBoomConfig maxLoc=" + std::to_string(locations));
  if (locations == 0) return;
  // Every nozzle a section of its own.
  dunmere().setNumberOfSections(kBoom, static_cast<uint16_t>(locations));
  dunmere().setLocationsPerSection(kBoom, 0xFFFF, 1);
}

void extBoomStatus() {
  const BitArray status = oem2Server->getExtBoomStatus();
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientExtBoomStatus=0x%s N=%u", status.toHexString().c_str(),
              static_cast<unsigned>(dunmere().getBoomLocationCount(kBoom)));
  dunmere().setSectionStates(status, kBoom);
}

// The first valid pressure switches the controller over to the OEM controller's pressure; from then
// on every pressure, also the time-out's no-pressure value, is passed on as it comes.
void pressure() {
  const uint16_t value = oem2Server->getRxActualPressure();
  if (extPressureReceived) {
    dunmere().setExternalPressure(value);
    return;
  }
  if (value == kNoPressure) {
    dunmere().setGuiReady(1);  // the controller then judges its own pressure sensor
    line("EV_isoFriendlyOem2ClientPressure tout i.e. No pressure received from client");
    return;
  }
  line("EV_isoFriendlyOem2ClientPressure - first pressure received from client");
  extPressureReceived = true;
  sendClientCapabilities();
  dunmere().setGuiReady(1);
  dunmere().setExternalPressure(value);
}

}  // namespace

bool translateOemSetting(uint32_t event) {
  IsoFriendly::Oem2Server& s = *oem2Server;
  switch (event) {
    case EV_isoFriendlyOem2ClientOperatingMode:
      logValue(event, s.getTargetOperatingMode());
      dunmere().setOperationMode(oemToControllerMode(s.getTargetOperatingMode()));
      return true;
    case EV_isoFriendlyOem2ClientTargetPressure: {
      const uint32_t target = s.getTargetPressure();
      logValue(event, target);
      dunmere().setTargetPressureRange(target, target);
      return true;
    }
    case EV_isoFriendlyOem2ClientTargetDutyCycle:
      logValue(event, s.getTargetPwm());
      dunmere().setTargetDutyCycle(s.getTargetPwm());
      return true;
    case EV_isoFriendlyOem2ClientResetDriverBus:
      CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientResetDriverBus");
      dunmere().resetDriverBus(kBoom);
      return true;
    case EV_isoFriendlyOem2ClientExtBoomStatus: extBoomStatus(); return true;
    case EV_isoFriendlyOem2ClientResetGyroscope:
      CDEBUG_LOG(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientResetGyroscope");
      dunmere().resetGyroscope();
      return true;
    case EV_isoFriendlyOem2ClientTargetApplicationRate: dunmere().setApplRateProfile(s.getTargetApplicationRate()); return true;
    case EV_isoFriendlyOem2ClientIndividualPwm: dunmere().setPwmProfile(s.getIndividualPwm()); return true;
    case EV_isoFriendlyOem2ClientPressureSensorMax:
      logValue(event, s.getMaxSensorPressure());
      dunmere().setPressureSensorMax(s.getMaxSensorPressure());
      return true;
    case EV_isoFriendlyOem2ClientPwmFrequency:
      logValue(event, s.getPwmFrequency());
      dunmere().setPWMFrequency(s.getPwmFrequency() * 1000u);
      return true;
    case EV_isoFriendlyOem2ClientFineGain:
      logValue(event, s.getFineGain());
      dunmere().setFineGain(s.getFineGain());
      return true;
    case EV_isoFriendlyOem2ClientCoarseGain:
      logValue(event, s.getCoarseGain());
      dunmere().setCoarseGain(s.getCoarseGain());
      return true;
    case EV_isoFriendlyOem2ClientControlHoldDelay:
      logValue(event, s.getControlHoldDelay());
      dunmere().setControlHoldDelay(s.getControlHoldDelay());
      return true;
    case EV_isoFriendlyOem2ClientJumpPointPressure:
      logValue(event, s.getJumpPointPressure());
      dunmere().setJumpPoint(s.getJumpPointPressure());
      return true;
    case EV_isoFriendlyOem2ClientMinDutyCyclePercent:
      logValue(event, s.getMinPwmPercent());
      dunmere().setMinDutyCycle(s.getMinPwmPercent() * 10u);  // percent to tenths of a percent
      return true;
    case EV_isoFriendlyOem2ClientVoltageLowLimit:
      logValue(event, s.getVoltageLowLimit());
      dunmere().setLowVoltageLimit(s.getVoltageLowLimit());
      return true;
    case EV_isoFriendlyOem2ClientVoltageHighLimit:
      logValue(event, s.getVoltageHighLimit());
      dunmere().setHighVoltageLimit(s.getVoltageHighLimit());
      return true;
    case EV_isoFriendlyOem2ClientAmpLowLimit:
      logValue(event, s.getAmpLowLimit());
      dunmere().setLowCurrentLimit(s.getAmpLowLimit());
      return true;
    case EV_isoFriendlyOem2ClientAmpHighLimit:
      logValue(event, s.getAmpHighLimit());
      dunmere().setHighCurrentLimit(s.getAmpHighLimit());
      return true;
    case EV_isoFriendlyOem2ClientBoomConfig: boomConfiguration(); return true;
    case EV_isoFriendlyOem2ClientNozzleSpacing:
      logValue(event, s.getNozzleSpacing());
      dunmere().setNozzleSpacing((s.getNozzleSpacing() + 5u) / 10u);  // rounded half up
      return true;
    case EV_isoFriendlyOem2ClientEcuOrientation: {
      const uint32_t orientation = s.getEcuOrientation();
      logValue(event, orientation);
      dunmere().setOrientation(orientation <= 6 ? orientation : 0);
      return true;
    }
    case EV_isoFriendlyOem2ClientNozzleVelocityMode:
      logValue(event, s.getNozzleCompensationMode());
      dunmere().setTurnCompensationActive(s.getNozzleCompensationMode() != 0);
      return true;
    case EV_isoFriendlyOem2ClientBackgroundSpray:
      logValue(event, s.getBackgroundSprayMode());
      dunmere().setBackgroundSpray(s.getBackgroundSprayFactor(), s.getBackgroundSprayMode());
      return true;
    case EV_isoFriendlyOem2ClientAbsoluteMaxRate: logValue(event, s.getAbsoluteMaxRate()); return true;
    case EV_isoFriendlyOem2ClientRefPressureAndFlow:
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "EV_isoFriendlyOem2ClientRefPressureAndFlow press=%u flow=%u",
                  static_cast<unsigned>(s.getRefPressure()), s.getRefFlow());
      dunmere().setNozzleData(s.getRefFlow(), s.getRefPressure() * 10u);
      return true;
    case EV_isoFriendlyOem2ClientVehicleSpeed:
      // The controller's flag is set for direction 0.
      dunmere().setVehicleSpeed(s.getVehicleSpeed(), s.getVehicleDirection() == 0);
      return true;
    case EV_isoFriendlyOem2ClientFlowRate: dunmere().setActualFlowRate(s.getRxFlowRate()); return true;
    case EV_isoFriendlyOem2ClientPressure: pressure(); return true;
    default: return false;
  }
}

}  // namespace Bellhaven
