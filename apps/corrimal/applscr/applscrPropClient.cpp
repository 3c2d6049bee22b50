// The proprietary nozzle client's events (connection, capabilities, boom, rates, speed, modes)
// and the configuration file's events, each mirrored into the controller, the data store and the
// screens.
#include "apps/corrimal/applscr/applscrPropClient.h"

#include <cstdio>

#include "apps/corrimal/applscr/applscrRefresh.h"
#include "apps/corrimal/applscr/applscrRunScreen.h"
#include "apps/corrimal/applscr/applscrScreenHandlers.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrSetup.h"
#include "apps/corrimal/applscr/applscrSpeedClock.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/process/corrimalAlarms.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

constexpr uint8_t kSpotSprayOption = 0x80;

unsigned u(uint32_t v) { return static_cast<unsigned>(v); }
int bit(IsoProp::PulsaraServer_VLevents& s, uint32_t mask) { return s.hasCapability(mask) ? 1 : 0; }

void dataSets(std::initializer_list<int> sets) {
  if (!applscrState().screensReady) return;
  for (int set : sets) dataupdtSingleDataSet(set);
}

void connected(uint32_t parameter) {
  TApplscrState& s = applscrState();
  s.proprietaryClientAddress = static_cast<uint16_t>(parameter & 0xFFFF);
  std::printf("EV_isobusPropPulsaraClientConnected ecuId=%u\n", u(s.proprietaryClientAddress));
  handleSpeedSrc();
  CorrimalAlarm::enable(datastoreGetBool(44) != 0 ? 32 : 31, true);
  isowsmenuSetEntryType(14, 5, 10);
  if (!s.screensReady) return;
  dataSets({2, 3, 4});
  applscrUpdateWsMenuEntry();
  if (!s.onlyUsePid && applscrCountBoomInterfaces() == 0) commandHideShowObject(3316, 0);
}

void disconnected(uint32_t parameter) {
  TApplscrState& s = applscrState();
  std::printf("EV_isobusPropPulsaraClientDisconnected ecuId=%u\n", u(parameter));
  if (parameter != s.proprietaryClientAddress) return;
  if (datastoreGetUint8(26) != 7) datastoreSetUint8(26, 7);
  handleAlarmsVsWorkMode();
  s.boomConfigRejected = false;
  dataSets({2, 3, 4});
}

void capabilities(IsoProp::PulsaraServer_VLevents& server, uint32_t parameter) {
  std::printf("EV_isobusPropPulsaraClientCapabilities ecuId=%u capPropTp=%d capSectStat=%d capBoomGeo=%d "
              "capRateInfo=%d capLocStat=%d\n",
              u(parameter), bit(server, 0x1), bit(server, 0x2), bit(server, 0x8), bit(server, 0x4),
              bit(server, 0x40000));
  datastoreSetUint16(99, server.getClientOption0() ? 1 : 0);
  handleSpeedSrc();
  if (applscrState().screensReady) {
    applscrSectionCountLimit();
    dataSets({2, 3});
  }
  applscrClientNozzleSpacing();
}

void targetFlowRate(IsoProp::PulsaraServer_VLevents& server) {
  if (server.hasCapability(0x2)) {
    dunmereClientObj().setFlowRateProfile(server.getTargetFlowRateProfile());
    return;
  }
  // Without section status the client sends only its total: spread it over the nozzles that spray.
  const uint32_t n = applscrNozzleLocationBits().count(true);
  const uint32_t flow = n == 0 ? 0 : server.getTargetFlowRate() / n;
  dunmereClientObj().setFlowRateProfile(Pulsara::TFlowRateProfile(flow, dunmereClientObj().getBoomLocationCount(0), false));
}

// The events whose values come from the client in charge.
void clientValue(IsoProp::PulsaraServer_VLevents& server, uint32_t event, uint32_t parameter) {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  TApplscrState& s = applscrState();
  switch (event) {
    case EV_isobusPropPulsaraClientActualFlowRate: d.setActualFlowRate(server.getActualFlowRate()); break;
    case EV_isobusPropPulsaraClientTargetFlowRate: targetFlowRate(server); break;
    case EV_isobusPropPulsaraClientTargetApplRate: d.setApplRateProfile(server.getTargetApplRateProfile()); break;
    case EV_isobusPropPulsaraClientBoomGeometry:
      std::printf("EV_isobusPropPulsaraClientBoomGeometry ecuId=%u maxLoc=%u spacing=%u\n", u(parameter),
                  u(server.getMaxBoomNozzles()), u(server.getBoomGeometry()));
      applscrClientNozzleSpacing();
      break;
    case EV_isobusPropPulsaraClientActualPressure:
      if (server.hasCapability(0x10)) d.setExternalPressure(server.getActualPressure());
      break;
    case EV_isobusPropPulsaraClientAngularRate:
      if (server.hasCapability(0x20)) d.setAngularRate(server.getAngularRate());
      break;
    case EV_isobusPropPulsaraClientOpMode:
      if (server.hasCapability(0x40)) {
        const uint8_t m = server.getOpMode();
        if (m == 2) d.setOperationMode(static_cast<uint8_t>(applscrAutoOperationMode()));
        else if (m != 0) d.setOperationMode(1);
      }
      break;
    case EV_isobusPropPulsaraClientTurnCompActive:
      if (server.hasCapability(0x80)) d.setTurnCompensationActive(server.isTurnCompActive());
      break;
    case EV_isobusPropPulsaraClientManualPwm:
      if (server.hasCapability(0x100)) d.setTargetDutyCycle(static_cast<uint16_t>(server.getManualPwm() / 10u));
      break;
    case EV_isobusPropPulsaraClientBoomConfigError:
      std::printf("EV_isobusPropPulsaraClientBoomConfigError ecuId=%u too many sections\n", u(parameter));
      s.boomConfigRejected = true;
      dataSets({4});
      break;
    case EV_isobusPropPulsaraClientVehicleSpeed: {
      uint16_t speed = 0;
      bool field = false;
      if (server.isVehicleSpeedValid()) {
        speed = server.getVehicleSpeed();
        field = server.getVehicleSpeedSource();
      }
      tecuSetExternalSpeed(speed, 0, field ? 0 : 1);
      break;
    }
    case EV_isobusPropPulsaraClientRateSegments:
      d.setRateSegments(server.getRateSegments());
      dataSets({4});
      break;
    case EV_isobusPropPulsaraClientBackgroundSpray:
      d.setBackgroundSpray(server.getBackgroundSprayValue(), server.isBackgroundSprayActive() ? 1 : 0);
      break;
    default: break;
  }
}

void configfileEvent(uint32_t event, uint32_t value) {
  TApplscrState& s = applscrState();
  switch (event) {
    case EV_pulsaraConfigfileAlarmDemoMode:
      std::printf("EV_pulsaraConfigfileAlarmDemoMode=%u\n", u(value));
      CorrimalAlarm::holdAll(value != 0);
      // The start completion shows the warning on a new pool; a hold that comes later shows it at
      // once, on Home, whatever screen is up; its end gives Home back.
      if (s.startDone && value != 0) {
        applscrShowDemoWarning();
        commandChangeActiveMask(1002);
      } else if (s.screensReady && value == 0) applscrEndDemoWarning();
      break;
    case EV_pulsaraConfigfileFileMerged:
      std::printf("EV_pulsaraConfigfileFileMerged\n");
      if (s.screensReady) commandControlAudioSignal(3, 440, 300, 100);
      break;
    case EV_pulsaraConfigfileSolenoidNotOpenMode:
      std::printf("EV_pulsaraConfigfileSolenoidNotOpenMode=%u\n", u(value));
      dunmereClientObj().setSolenoidNotOpenMode(value != 0);
      break;
    case EV_pulsaraConfigfileEnableSpotSpray:
      std::printf("EV_pulsaraConfigfileEnableSpotSpray=%u\n", u(value));
      datastoreSetBool(147, value != 0 ? 1 : 0);
      // The server's option setter only adds bits: switched off, the spot-spraying option is
      // taken back, or the client would still be offered it.
      if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny()) {
        if (datastoreGetBool(147) != 0) server->setCapOptions(kSpotSprayOption);
        else server->clearCapOptions(kSpotSprayOption);
      }
      break;
    case EV_pulsaraConfigfileOnlyUsePID:
      std::printf("EV_pulsaraConfigfileOnlyUsePID=%u\n", u(value));
      s.onlyUsePid = value != 0;
      if (s.screensReady) {
        commandHideShowObject(3316, 1);
        applscrUpdateWsMenuEntry();
      }
      break;
    case EV_pulsaraConfigfileEnablePellworthNozzles:
      std::printf("EV_pulsaraConfigfileEnablePellworthNozzles=%u\n", u(value));
      break;
    case EV_pulsaraConfigfileEnableDebugLog:
      std::printf("EV_pulsaraConfigfileEnableDebugLog=%u\n", u(value));
      s.debugLogPageEnabled = value != 0;
      break;
    default: break;
  }
}

}  // namespace

bool applscrIsClientInCharge(uint32_t address) {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  const uint16_t inCharge = applscrState().proprietaryClientAddress;
  return server != nullptr && address == inCharge && server->isClientConnected(inCharge);
}

void applscrExecutePropClientEvents(uint32_t event, uint32_t parameter) {
  if (event >= EV_pulsaraConfigfileAlarmDemoMode && event <= EV_pulsaraConfigfileEnableDebugLog) {
    configfileEvent(event, parameter);
    return;
  }
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  if (server == nullptr) return;
  switch (event) {
    case EV_isobusPropPulsaraClientConnected: connected(parameter); return;
    case EV_isobusPropPulsaraClientDisconnected: disconnected(parameter); return;
    case EV_isobusPropPulsaraClientCapabilities: capabilities(*server, parameter); return;
    case EV_isobusPropPulsaraClientBoomConfig:
      std::printf("EV_isobusPropPulsaraClientBoomConfig ecuId=%u maxLoc=%u\n", u(parameter),
                  u(server->getMaxBoomNozzles()));
      if (applscrState().screensReady) {
        dataSets({4});
        applscrClientBoomSections();
      }
      return;
    default: break;
  }
  if (event < EV_isobusPropPulsaraClientActualFlowRate || event > EV_isobusPropPulsaraClientBackgroundSpray) return;
  // Another control unit's messages must not steer the sprayer: only the client in charge acts.
  if (!applscrIsClientInCharge(parameter)) {
    uint32_t& reported = applscrState().ignoredClientReported;
    if (reported != parameter) {
      std::printf("Proprietary client event %u of ecuId=%u ignored: the client in charge is %u\n", u(event),
                  u(parameter), u(applscrState().proprietaryClientAddress));
      reported = parameter;
    }
    return;
  }
  clientValue(*server, event, parameter);
}
