// Ardmoor's replies in the data store, on the VT and at the proprietary client.
#include "apps/corrimal/applscr/applscrController.h"

#include <cstdio>

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/events/eventNames.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

Dunmere::DunmereClient_VLevents& dunmere() { return dunmereClientObj(); }
uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }

// ---- controller settings: reply, item, divisor, VT number, display entry ----

struct TSetting {
  uint32_t event;
  int32_t (Dunmere::DunmereClient::*reply)() const;
  uint32_t item;  // 0: no item
  uint32_t divisor;
  uint16_t variable;
  uint16_t entry;  // display entry, or kNoEntry
};
constexpr uint16_t kNoEntry = 0xFFFF;
using C = Dunmere::DunmereClient;

const TSetting kSettings[] = {
    {EV_duGotNozzleSpacing, &C::getNozzleSpacing, 122, 1, 21036, 14},
    {EV_duGotPressureSensorMax, &C::getPressureSensorMax, 123, 1, 21031, 15},
    {EV_duGotMinDutyCycle, &C::getMinDutyCycle, 124, 10, 21032, kNoEntry},
    {EV_duGotControlHoldDelay, &C::getControlHoldDelay, 125, 100, 21033, kNoEntry},
    {EV_duGotProportionalGain, &C::getProportionalGain, 0, 1, 21077, kNoEntry},
    {EV_duGotIntegralGain, &C::getIntegralGain, 0, 1, 21078, kNoEntry},
    {EV_duGotDerivativeGain, &C::getDerivativeGain, 0, 1, 21079, kNoEntry},
    {EV_duGotPWMFrequency, &C::getPWMFrequency, 127, 1000, 21050, kNoEntry},
    {EV_duGotOnPulseDuration, &C::getOnPulseDuration, 128, 1, 21051, kNoEntry},
    {EV_duGotHoldCurrentFreq, &C::getHoldCurrentFreq, 129, 1, 21052, kNoEntry},
    {EV_duGotHoldCurrentDutyCycle, &C::getHoldCurrentDutyCycle, 130, 1, 21053, kNoEntry},
    {EV_duGotPhaseOffset, &C::getPhaseOffset, 131, 1, 21054, kNoEntry},
    {EV_duGotJumpPoint, &C::getJumpPoint, 132, 1, 21055, 16},
    {EV_duGotMaxDutyCycle, &C::getMaxDutyCycle, 133, 10, 21056, kNoEntry},
    {EV_duGotPWMOffTime, &C::getPWMOffTime, 134, 1, 21057, kNoEntry},
    {EV_duGotLowVoltageLimit, &C::getLowVoltageLimit, 135, 100, 21058, kNoEntry},
    {EV_duGotHighVoltageLimit, &C::getHighVoltageLimit, 136, 100, 21059, kNoEntry},
    {EV_duGotLowAmpsLimit, &C::getLowAmpsLimit, 137, 100, 21060, kNoEntry},
    {EV_duGotHighAmpsLimit, &C::getHighAmpsLimit, 138, 100, 21061, kNoEntry},
    {EV_duGotNozzleMode, &C::getNozzleMode, 0, 1, 21066, kNoEntry},
};

bool setting(uint32_t event) {
  for (const TSetting& s : kSettings) {
    if (s.event != event) continue;
    const uint32_t v = u32((dunmere().*s.reply)());
    if (event == EV_duGotMaxDutyCycle) std::printf("EV_duGotMaxDutyCycle=%u\n", v / 10);
    const uint32_t scaled = v / s.divisor;
    if (s.item != 0) applscrSetItemChecked(s.item, scaled);
    if (s.event == EV_duGotMinDutyCycle) applscrUpdateDutyProfileRange();
    if (applscrState().screensReady)
      commandChangeNumericValue(s.variable, s.entry != kNoEntry ? u32(dsvctrlGetValue(s.entry)) : scaled);
    return true;
  }
  return false;
}

// ---- readiness ----

void pulsaraReady() {
  TApplscrState& s = applscrState();
  if (datastoreGetBool(98) != 0) {
    std::printf(" applscrExecuteEvents DataStore version just changed\n");
    dunmere().setMaxDutyCycle(850);
  }
  const int32_t r = dunmere().getPulsaraReadyStatus();
  if (r == 0) {
    std::printf("applscrExecuteEvents() EV_duGotPulsaraReady reports: Pulsara not ready\n");
    return;
  }
  if (r != 1 && r != 2) return;
  applscrErrorsControllerReady();
  if (r == 2) {
    if (s.mainScreenShown) checkAlarm(26);
    std::printf("applscrExecuteEvents() EV_duGotPulsaraReady reports: Pulsara Init Error!\n");
  }
  std::printf("applscrExecuteEvents() EV_duGotPulsaraReady reports: Pulsara Init Ok!\n");
  if (applscrLocalDebugEnabled()) {
    std::printf("CORRIMAL CDEBUG IS ENABLED\n");
    s.debugActive = true;
  }
  dunmere().requestRegulationLogStatus();
  dunmere().requestNozzleVelocityCompensationLogStatus();
  dunmere().requestGyroDataLogStatus();
  dunmere().requestAccelerometerLogStatus();
  dunmere().requestSpotSprayLogStatus();
  dunmere().requestCDebugDebugStatus();
  if (s.finalizePending) {
    std::printf("applscrExecuteEvents() EV_duGotPulsaraReady reports: finalizePending\n");
    s.finalizePending = false;
    finalizeInit(true, false);
  }
}

// ---- operation mode and pressures ----

bool clientConnected() {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  return server != nullptr && server->isClientConnected(applscrState().proprietaryClientAddress);
}

void operationMode() {
  TApplscrState& s = applscrState();
  const uint32_t previous = s.controllerOperationMode;
  const uint32_t m = u32(dunmere().getOperationMode());
  s.controllerOperationMode = m;
  comselectPrintf(0, "EV_duGotOperationMode = %u\n\r", m);
  if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny()) {
    // A mode beyond the table keeps the byte the client has.
    s.clientStatusByte = applscrStatusByteOfMode(m, s.clientStatusByte);
    server->setStatusByte(s.clientStatusByte);
  }
  if (m == previous) return;
  const TApplscrModeBookkeeping b = applscrModeBookkeeping(m, previous);
  if (b.clear) datastoreSetUint16(41, 0);
  if (b.store) {
    datastoreSetUint16(34, static_cast<uint16_t>(m));
    if (clientConnected()) datastoreSetUint16(datastoreGetUint16(99) != 0 ? 82 : 81, static_cast<uint16_t>(m));
    else datastoreSetUint16(80, static_cast<uint16_t>(m));
  }
  if (s.screensReady) {
    UpdateOperationMode();
    updateDropletSizeSoftKeys(m == 1);
    applscrDropletLimits();
  }
  if ((m == 3 || m == 10) && datastoreGetUint16(41) != 0) dunmere().setTargetPressure(datastoreGetUint16(41));
}

uint16_t u16Clamped(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); }

void pressuresToServer() {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  if (server == nullptr) return;
  const bool manual = datastoreGetUint16(34) == 1;
  Dunmere::DunmereClient_VLevents& d = dunmere();
  server->setTargetPressures(u16Clamped(d.getTargetPressure()), u16Clamped(d.getActualPressure()),
                             u16Clamped(static_cast<int64_t>(datastoreGetUint16(101)) * 100),
                             u16Clamped(d.getTargetPressureRangeMin()), u16Clamped(d.getTargetPressureRangeMax()),
                             datastoreGetUint16(103), datastoreGetUint16(manual ? 110 : 108),
                             datastoreGetUint16(manual ? 111 : 109));
}

// ---- logs and the camera ----

struct TLogStatus {
  uint32_t event;
  uint8_t (Dunmere::DunmereClient::*reply)() const;
  const char* portLine;
  const char* enabledLine;
};
const TLogStatus kLogs[] = {
    {EV_duGotRegulationLogStatus, &C::getRegulationLogStatus, "EV_duGotRegulationLogStatus=%u\n\r",
     "DEBUG (Regulation log) IS ENABLED"},
    {EV_duGotNozzleVelocityCompensationLogStatus, &C::getNozzleVelocityCompensationLogStatus,
     "EV_duGotNozzleVelocityCompensationLogStatus=%u\n\r", "DEBUG (Nozzle Velocity Comp Log) IS ENABLED"},
    {EV_duGotGyroDataLogStatus, &C::getGyroDataLogStatus, "EV_duGotGyroDataLogStatus=%u\n\r",
     "DEBUG (Gyro data log) IS ENABLED"},
    {EV_duGotAccelerometerLogStatus, &C::getAccelerometerLogStatus, "EV_duGotAccelerometerLogStatus=%u\n\r",
     "DEBUG (Accelerometer log) IS ENABLED"},
    {EV_duGotSpotSprayLogStatus, &C::getSpotSprayLogStatus, "EV_duGotSpotSprayLogStatus=%u\n\r",
     "DEBUG (Spot spray log) IS ENABLED"},
};

bool logStatus(uint32_t event) {
  for (const TLogStatus& l : kLogs) {
    if (l.event != event) continue;
    const unsigned on = (dunmere().*l.reply)();
    comselectPrintf(0, l.portLine, on);
    if (on != 0) {
      std::printf("%s\n", l.enabledLine);
      applscrState().debugActive = true;
    }
    return true;
  }
  return false;
}

struct TIndicator {
  uint16_t object;
  uint32_t mask;
};
const TIndicator kTxIndicators[] = {{21802, 0x1},  {21803, 0x2},  {21804, 0x4},  {21805, 0x8},
                                    {21806, 0x10}, {21807, 0x20}, {21808, 0x30}, {21809, 0x40}};
const TIndicator kRxIndicators[] = {{21820, 0x1}, {21821, 0x2}, {21822, 0x4}, {21823, 0x8}, {21824, 0x10}, {21825, 0x20}};
const TIndicator kLockIndicators[] = {{21840, 0x1}, {21841, 0x2}, {21842, 0x4}};

template <std::size_t N>
void camera(const char* line, int32_t (Dunmere::DunmereClient::*reply)() const, uint16_t textObject,
            const TIndicator (&indicators)[N]) {
  const uint32_t value = u32((dunmere().*reply)());
  comselectPrintf(0, line, value);
  if (!applscrState().screensReady) return;
  const bool connected = dunmere().getCameraConnection() != 0;
  const uint32_t c = connected ? value : 0;
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", c);
  commandChangeStringValue(textObject, text);
  for (const TIndicator& i : indicators) commandChangeNumericValue(i.object, connected && (c & i.mask) != 0 ? 1 : 0);
}

void driverUploadProgress(uint32_t boom) {
  TApplscrState& s = applscrState();
  // A report of the controller that was lost since (queued before the loss) tells nothing of now:
  // the next controller reports its own.
  if (s.controllerAway) return;
  const uint8_t b = static_cast<uint8_t>(boom & 0xFF);
  const Dunmere::TUploadProgress p = dunmere().getDriverUploadProgressTotal(b);
  // The controller reports 0 of 0 files, not complete, at each start and bus reset until it knows
  // what to upload: only an upload of one file or more runs. Every boom is reported after each
  // change, so one boom's completion leaves another's upload standing.
  if (!p.finished && p.filesTotal > 0) s.uploadingBooms.insert(b);
  else s.uploadingBooms.erase(b);
  if (!s.screensReady || !applscrHasDriverUploadPopup()) return;
  const bool running = !s.uploadingBooms.empty();
  if (running && s.uploadingBooms.count(b) != 0)
    applscrShowDriverUploadProgress(p.filesUploaded, p.filesTotal, p.progress, false);
  else if (!running)
    applscrHideDriverUploadProgress();
  applscrMuteFlowEvent(running);
}

}  // namespace

uint8_t applscrStatusByteOfMode(uint32_t mode, uint8_t current) {
  static const uint8_t kBytes[] = {0, 1, 3, 3, 4, 5, 6, 7, 8, 3, 3, 7};
  return mode < sizeof kBytes ? kBytes[mode] : current;
}

TApplscrModeBookkeeping applscrModeBookkeeping(uint32_t m, uint32_t previous) {
  TApplscrModeBookkeeping b;
  switch (m) {
    case 0:
    case 4:
    case 5:
    case 100: b.store = false; break;
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: b.clear = true; break;
    case 3: b.clear = previous != 0 && previous != 4 && previous != 5 && previous <= 11; break;
    default: break;
  }
  return b;
}

bool applscrSetItemChecked(uint32_t item, uint32_t value) {
  if (value > 0xFFFF) {
    std::printf("item %u: reply value %u does not fit, the item keeps %u\n", static_cast<unsigned>(item),
                static_cast<unsigned>(value), static_cast<unsigned>(datastoreGetUint16(item)));
    return false;
  }
  return datastoreSetUint16(item, static_cast<uint16_t>(value)) == DS_OK;
}

uint32_t applscrAngularRateNumber(int16_t rate) {
  return static_cast<uint32_t>(static_cast<int64_t>(rate / 10) + 2147483647);
}

void applscrControllerEvents(uint32_t event, uint32_t parameter) {
  TApplscrState& s = applscrState();
  if (setting(event) || logStatus(event)) return;
  Dunmere::DunmereClient_VLevents& d = dunmere();
  switch (event) {
    case EV_duGotPulsaraReady: pulsaraReady(); break;
    case EV_duGotBoomConfiguration:
      if (!s.mainScreenShown) break;
      applscrCheckBoomSetup();
      commandChangeNumericValue(21040, d.getBoomLocationCount(0));
      applscrShowDriverCounts();
      break;
    // Home's rows follow the boom after the start too: a boom built again (from a configuration
    // stored in place of a damaged one) or numbered again reports its counts anew.
    case EV_duGotNoOfBoomInterfaceModules:
      if (!s.mainScreenShown) break;
      applscrShowBimCount();
      applscrShowBoomRow(kBoomRowInterfaces);
      break;
    case EV_duGotNoOfStartTerminators:
      if (!s.mainScreenShown) break;
      applscrShowStartTerminators();
      applscrShowBoomRow(kBoomRowStartTerminators);
      break;
    case EV_duGotNoOfEndTerminators:
      if (!s.mainScreenShown) break;
      applscrShowEndTerminators();
      applscrShowBoomRow(kBoomRowEndTerminators);
      break;
    case EV_duGotPulsaraModuleAndDriverData:
      if (!s.mainScreenShown || commandGetActiveMask() == 1005) break;
      std::printf("EV_duGotPulsaraModuleAndDriverData\n");
      applscrCheckBoomSetup();
      applscrShowDriverCounts();
      break;
    case EV_duGotPulsaraModuleAndDriverInfo:
      // The description of the modules and drivers is what gives the driver count: a set-up fault
      // may come or go with it as with the nozzle count.
      if (!s.mainScreenShown || commandGetActiveMask() == 1005) break;
      applscrCheckBoomSetup();
      applscrShowDriverCounts();
      break;
    case EV_duGotBoomInterfaceVersion:
      if (!s.screensReady) break;
      std::printf("EV_duGotBoomInterfaceVersion BIMs=%u\n", static_cast<unsigned>(d.getNoOfBoomInterfaceModules(0)));
      applscrBoomInterfaceVersions();
      break;
    case EV_duGotNumberOfSections: {
      if (!s.screensReady) break;
      const int32_t n = d.getBoomSectionCountOrError(0);
      std::printf("EV_duGotNumberOfSections=%d\n", static_cast<int>(n));
      commandChangeNumericValue(21030, u32(n));
      applscrNozzleStatusSections();
      applscrSectionPagesLayout(false);
      commandChangeNumericValue(21040, d.getBoomLocationCount(0));
      applscrShowDriverCounts();
      break;
    }
    case EV_duGotLocationsPrSection:
      if (s.screensReady) applscrSectionPagesValues();
      break;
    case EV_duGotOrientation:
      comselectPrintf(0, "EV_duGotOrientation\n\r");
      if (s.screensReady) applscrOrientationLabel(d.getOrientation());
      break;
    case EV_duGotOperationMode: operationMode(); break;
    case EV_duGotTurnCompensationActive:
      s.controllerTurnCompActive = d.getTurnCompensationActive();
      if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny())
        server->setStatusFlag0(s.controllerTurnCompActive);
      if (s.screensReady) {
        comselectPrintf(0, "EV_duGotTurnCompensationActive=%u\n\r", s.controllerTurnCompActive ? 1u : 0u);
        UpdateOperationMode();
        applscrUpdateTurnCompKey();
      }
      break;
    case EV_duGotTargetPressure:
      applscrSetItemChecked(102, u32(d.getTargetPressure()) / 100);
      if (s.screensReady) {
        pressuresToServer();
        applscrUpdateTargetTipPressure();
      }
      break;
    case EV_duGotActualPressure:
      if (!s.mainScreenShown) break;
      applscrUpdateActualPressure();
      pressuresToServer();
      for (uint8_t slot = 18; slot <= 24; ++slot) checkAlarm(slot);
      break;
    case EV_duGotTargetPWMDutyCycle: applscrSetItemChecked(113, u32(d.getTargetPWMDutyCycle()) / 10); break;
    case EV_duGotActualPWMDutyCycle: {
      const int32_t duty = d.getActualPWMDutyCycle();
      applscrSetItemChecked(112, u32(duty) / 10);
      if (s.turnCompVisualEnabled) applscrNozzleStatusValueLine(static_cast<double>(duty));
      break;
    }
    case EV_duGotActualPwmProfile: {
      const TValueProfile profile = d.getActualPwmProfile(0);
      if (s.turnCompVisualEnabled) applscrNozzleStatusProfile(profile);
      if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny()) server->prepareLocationMessages(profile);
      break;
    }
    case EV_duGotActualApplRateProfile:
      if (s.flowMuteSet) break;
      if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny())
        server->setActualApplRateProfile(d.getActualApplRateProfile(0));
      break;
    case EV_duGotActualAngularRate:
      if (!s.screensReady) break;
      for (uint32_t axis = 0; axis < 3; ++axis)
        commandChangeNumericValue(static_cast<uint16_t>(21291 + axis), applscrAngularRateNumber(d.getBoomAngularRate(0, axis)));
      break;
    case EV_duGotSectionStatus:
      if (!s.screensReady) break;
      if (datastoreGetBool(37) != 0) commandControlAudioSignal(1, 3000, 100, 100);
      applscrNozzleStatusStates();
      datastoreSetUint32(139, static_cast<uint32_t>(rtkTimeMs()));
      break;
    case EV_duGotServerFlowRate:
      if (s.flowMuteSet) break;
      if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny()) {
        server->setRateAdjust(u16Clamped(d.getServerRateAdjust()));
        const int32_t flow = d.getServerFlowRate();
        server->setServerFlowRate(flow < 0 ? 0 : static_cast<uint32_t>(flow));
      }
      break;
    case EV_duGotCDebugDebugStatus: {
      const unsigned on = d.getCDebugDebugStatus();
      comselectPrintf(0, "EV_duGotCDebugDebugStatus=%u\n\r", on);
      if (on != 0) s.debugActive = true;
      break;
    }
    case EV_duRequestVehicleSpeed:
      if (s.screensReady) applscrSendVehicleSpeed();
      break;
    case EV_duGotCameraConnection: {
      const unsigned connected = d.getCameraConnection();
      comselectPrintf(0, "EV_duGotCameraConnection=%u\n\r", connected);
      if (s.screensReady) commandChangeNumericValue(27194, connected != 0 ? 41002 : 41001);
      break;
    }
    case EV_duGotCameraTxCapabilities:
      camera("EV_duGotCameraTxCapabilities=%u\n\r", &C::getCameraTxCapabilities, 41004, kTxIndicators);
      break;
    case EV_duGotCameraRxCapabilities:
      camera("EV_duGotCameraRxCapabilities=%u\n\r", &C::getCameraRxCapabilities, 41021, kRxIndicators);
      break;
    case EV_duGotCameraValueLocks:
      camera("EV_duGotCameraValueLocks=%u\n\r", &C::getCameraValueLocks, 41041, kLockIndicators);
      break;
    case EV_duGotBackgroundSprayActive:
      s.controllerBackgroundSpray = d.getBackgroundSprayActive() != 0;
      if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny())
        server->setStatusFlag1(s.controllerBackgroundSpray);
      break;
    case EV_duGotAlarmStatus: hSysAl(parameter); break;
    case EV_duGotDriverUploadProgress: driverUploadProgress(parameter); break;
    default: break;
  }
}
