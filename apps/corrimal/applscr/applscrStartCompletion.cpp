// The start completion: one step of screen contents per completed transmission after the upload,
// with the report flag carried on to the next accepted command and a tick that takes over when a
// report does not come.
#include "apps/corrimal/applscr/applscrStartCompletion.h"

#include <cstdio>
#include <cstring>

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrController.h"
#include "apps/corrimal/applscr/applscrDiagnosticPage.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrScreenHandlers.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/applscr/applscrVtMemory.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/file/src/vlinfo.h"

namespace {

constexpr uint16_t kFinalMode = 99;
constexpr int32_t kReportWaitMs = 1000;
constexpr uint8_t kNoSpeedSource = 9;
// The display formats of the process's table (dsvcappl) that the steps show.
constexpr uint16_t kFormatItem122 = 14;
constexpr uint16_t kFormatItem123 = 15;
constexpr uint16_t kFormatItem132 = 16;
constexpr uint16_t kFormatItem30 = 17;

using TStart = TApplscrStartState;

TStart& start() { return applscrState().start; }

// The VT commands of the steps. The one-shot report flag is taken by every command, accepted or
// not: a refused command hands it back, so that the next accepted one carries it and its report
// moves the start on.
template <typename Send>
void send(Send sendCommand) {
  const bool armed = commandGetSendFlag() != 0;
  if (!sendCommand() && armed) commandSetSendFlag();
}
void num(uint16_t id, uint32_t value) {
  send([&] { return commandChangeNumericValue(id, value); });
}
void bitField(uint16_t id, uint32_t bits) {
  const std::string text = applscrBitFieldText(static_cast<uint8_t>(bits));
  send([&] { return commandChangeStringValue(id, text.c_str()); });
}
void show(uint16_t id, bool on) {
  send([&] { return commandHideShowObject(id, on ? 1 : 0); });
}
void keys(uint16_t mask, uint16_t softKeyMask) {
  send([&] { return commandChangeSoftKeyMask(1, mask, softKeyMask); });
}

const char* text(bool b) { return b ? "true " : "false"; }
unsigned queued() { return conmanwsIsobusMux::conmanwsGetTxQueueCount(0); }
uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }
uint32_t item(uint32_t n) { return static_cast<uint32_t>(datastoreGetAsInt(n)); }

void step0() {
  DorezuDezez::TVtCapabilityRecord vt;
  std::memcpy(&vt, op_ctrlGetVtInfo(), sizeof vt);
  num(12025, vt.vtVersion);
  num(12028, vt.softKeyWidth);
  num(12029, vt.softKeyHeight);
  num(12030, vt.virtualSoftKeys);
  num(12027, vt.physicalSoftKeys);
  // The bit fields as bits: as decimals (255, 15) they told nothing.
  bitField(41338, vt.fontSizes & 0xFF);
  bitField(41339, vt.fontSizes >> 8);
  bitField(41337, vt.fontTypeAttributes);
  num(12018, vt.graphicType);
  bitField(41340, vt.hardware);
  num(12019, vt.maskWidth);
  num(12020, vt.maskHeight);
  const bool narrow = vt.maskWidth < 480;
  show(3390, narrow);
  show(3391, !narrow);
}

void step2() {
  for (uint16_t id : {3470, 3471, 3472}) show(id, true);
  for (uint16_t id : {3480, 3481, 3482}) show(id, false);
  for (uint16_t row = kBoomRowInterfaces; row <= kBoomRowEndTerminators; ++row) {
    const bool ok = applscrBoomRowOk(row);
    show(static_cast<uint16_t>(3473 + row), ok);
    show(static_cast<uint16_t>(3483 + row), !ok);
  }
}

void step5() {
  applscrEcuVersionText();
  applscrAboutTexts();
  num(21003, vlinfoGetEcuId());
  num(21006, vlinfoGetManufacturerCode());
  applscrAboutIpAddress(true);
  show(3009, true);
  applscrBoomInterfaceVersions();
  show(3401, false);
  show(3428, applscrNetworksHaveIom());
  show(3429, false);
  const uint32_t interfaces = applscrCountBoomInterfaces();
  show(3420, interfaces >= 1);
  show(3421, interfaces >= 2);
  applscrDiagnosticPage().setBimPresent(true, interfaces >= 1);
  applscrDiagnosticPage().setBimPresent(false, interfaces >= 2);
}

void step6() {
  for (uint16_t id : {3422, 3423}) show(id, false);
  for (uint16_t id : {3415, 3404, 3402, 3403}) show(id, true);
  for (uint16_t id : {3413, 3508, 3414, 3509, 3514}) show(id, false);
  show(3418, applscrNetworkHasHarness(0));
  show(3419, applscrNetworkHasHarness(1));
  for (uint16_t id : {3424, 3425, 3426, 3427, 3408, 3409, 3410}) show(id, false);
  show(3517, true);
  for (uint16_t id : {3411, 3412}) show(id, false);
  for (uint16_t id : {3518, 3519}) show(id, true);
}

void step7() {
  const Dunmere::DunmereClient& d = dunmereClientObj();
  applscrSetItemChecked(112, u32(d.getActualPWMDutyCycle()) / 10);
  applscrSetItemChecked(113, u32(d.getTargetPWMDutyCycle()) / 10);
  applscrSetItemChecked(102, u32(d.getTargetPressure()) / 100);
  UpdateOperationMode();
  datastoreSetUint16(126, datastoreGetUint16(45));
  num(21036, u32(dsvctrlGetValue(kFormatItem122)));
  num(21031, u32(dsvctrlGetValue(kFormatItem123)));
  num(21032, u32(d.getMinDutyCycle()) / 10);
  num(21033, u32(d.getControlHoldDelay()) / 100);
  num(21038, item(45));
  num(21077, u32(d.getProportionalGain()));
  num(21079, u32(d.getDerivativeGain()));
  num(21078, u32(d.getIntegralGain()));
  num(21039, item(84));
  applscrSelectEcsModel(item(84));
  num(21037, item(126));
  for (uint32_t gain = 0; gain < 3; ++gain) {
    const uint32_t presetItem = applscrGainPresetItem(item(126), gain);
    if (presetItem != 0) num(static_cast<uint16_t>(21370 + gain), item(presetItem));
  }
  applscrUpdateWsMenuEntry();
}

void step8() {
  const Dunmere::DunmereClient& d = dunmereClientObj();
  num(21050, u32(d.getPWMFrequency()) / 1000);
  num(21051, u32(d.getOnPulseDuration()));
  num(21052, u32(d.getHoldCurrentFreq()));
  num(21053, u32(d.getHoldCurrentDutyCycle()));
  num(21054, u32(d.getPhaseOffset()));
  num(21055, u32(dsvctrlToDisplay(kFormatItem132, d.getJumpPoint())));
  num(21056, u32(d.getMaxDutyCycle()) / 10);
  num(21057, u32(d.getPWMOffTime()));
  num(21058, u32(d.getLowVoltageLimit()) / 100);
  num(21059, u32(d.getHighVoltageLimit()) / 100);
  num(21060, u32(d.getLowAmpsLimit()) / 100);
  num(21061, u32(d.getHighAmpsLimit()) / 100);
  num(21062, u32(d.getSwitchPointToDouble()));
  num(21063, u32(d.getSwitchPointToSingle()));
  num(21064, u32(dsvctrlGetValue(kFormatItem30)));
  num(21065, item(31));
  num(21066, u32(d.getNozzleMode()));
  show(3080, false);
  applscrOrientationLabel(d.getOrientation());
  num(21391, item(44));
  num(21392, item(56));
  const bool spot = datastoreGetBool(147) != 0;
  for (uint16_t id : {3086, 3087, 3088, 3089, 3200, 3201}) show(id, spot);
}

void step24() {
  const bool touch = datastoreGetBool(163) != 0;
  num(27115, touch ? 5006 : 5026);
  num(27118, touch ? 5006 : 5050);
  const bool twelve = datastoreGetUint16(160) == 12;
  const struct {
    uint16_t mask;
    uint16_t twelveKeys;
    uint16_t otherwise;
  } masks[] = {{1003, 4032, 4012}, {1020, 4032, 4012}, {1009, 4026, 4006}, {1010, 4026, 4006}, {1011, 4026, 4006},
               {1012, 4026, 4006}, {1005, 4033, 4013}, {1031, 4029, 4009}, {1032, 4031, 4014}, {1033, 4031, 4014},
               {1014, 4050, 4022}, {1026, 4051, 4023}, {1027, 4051, 4023}, {1028, 4051, 4023}};
  for (const auto& m : masks) keys(m.mask, twelve ? m.twelveKeys : m.otherwise);
}

void step40() {
  const Dunmere::DunmereClient& d = dunmereClientObj();
  const uint32_t minDuty = u32(d.getMinDutyCycle()) / 10;
  applscrSetItemChecked(124, minDuty);
  num(21032, minDuty);
  num(21081, u32(d.getActualPWMDutyCycle()) / 10);
  applscrSetItemChecked(114, 0);
  applscrUpdateDutyProfileRange();
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  const bool client = server != nullptr && server->isClientConnected(applscrState().proprietaryClientAddress);
  isowsmenuSetEntryType(14, 5, client ? 10 : 16);
  isowsmenuSetEntryType(14, 6, 11);
}

void finalStep() {
  TApplscrState& s = applscrState();
  start().initDone = true;
  dunmereClientObj().setGuiReady(1);
  if (tecuGetActiveSpeedSource() == kNoSpeedSource && s.controllerTurnCompActive) {
    dunmereClientObj().setTurnCompensationActive(false);
    applscrUpdateTurnCompKey();
  }
  // With every alarm held the operator must see it: no alarm mask will come.
  if (alarmIsHeld()) applscrShowDemoWarning();
  applscrStartAlarmReset();
  comselectPrintf(0, "ApplscrInit done()\n\r");
}

// Runs the step of the current mode and moves the mode on.
void runStep() {
  TStart& st = start();
  TApplscrState& s = applscrState();
  const Dunmere::DunmereClient& d = dunmereClientObj();
  const uint16_t mode = st.mode;
  uint16_t next = kFinalMode;
  switch (mode) {
    case 0: step0(); next = 1; break;
    case 1:
      num(21020, datastoreGetBool(27) == 0 ? 1 : 0);
      num(21021, datastoreGetBool(37) != 0 ? 1 : 0);
      num(21022, s.turnCompVisualEnabled ? 1 : 0);
      show(3540, true);
      next = 2;
      break;
    case 2: step2(); next = 3; break;
    case 3:
      num(27013, 5007);
      objpoolFinalizeUpdateWsDesignator();
      applscrUnitsChanged();
      next = 4;
      break;
    case 4:
      s.startScreenDeadline = rtkTimeMs() + 5000;
      num(21030, u32(d.getBoomSectionCountOrError(0)));
      applscrSectionPagesLayout(true);
      next = 5;
      break;
    case 5: step5(); next = 6; break;
    case 6: step6(); next = 7; break;
    case 7: step7(); next = 8; break;
    case 8: step8(); next = 9; break;
    case 9:
      applscrShowBimCount();
      applscrShowStartTerminators();
      applscrShowEndTerminators();
      num(21040, d.getBoomLocationCount(0));
      num(21045, d.getBoomDriverCount(0) - applscrMissingSolenoidCount());
      next = 10;
      break;
    case 10: applscrShowDriverCounts(); next = 11; break;  // 21041, 21047 and 21045 afresh
    case 11: show(3417, false); next = 13; break;
    case 13: num(21091, 1); next = 14; break;
    case 14: num(21302, item(120)); next = 15; break;
    case 15: num(27108, 5031); next = 16; break;
    case 16:
      num(27109, 5032);
      num(27140, 5006);
      for (int set = 2; set <= 4; ++set) dataupdtSingleDataSet(set);
      next = 17;
      break;
    case 17: applscrInputLimits(); next = 18; break;
    case 18:
      applscrUpdateTurnCompKey();
      num(27163, 20067);
      applscrSectionPagesValues();
      next = 20;
      break;
    case 20:
      for (int32_t slot = 0; slot < 5; ++slot) updateFavoriteSlot(slot, false);
      if (datastoreGetBool(163) == 0) {
        for (uint16_t i = 0; i < 5; ++i) num(static_cast<uint16_t>(27181 + i), 20331u + i);
        keys(1018, 4021);
      }
      next = 24;
      break;
    case 24: step24(); next = 28; break;
    case 28:
      send([] { return commandChangeAttribute(14044, 5, static_cast<uint32_t>(25050)); });
      // The swatch now shows the first class whatever the text beside it says: the refresh sends
      // the class's colour again.
      dataupdtForgetEntry(kDataupdtDropletEntry);
      applscrClientBoomSections();
      applscrClientNozzleSpacing();
      next = 32;
      break;
    case 32: updateActiveNozzle(); next = 34; break;
    case 34: {
      const uint32_t partners[][2] = {{21393, 78}, {21394, 79}, {21395, 83}, {21396, 86}, {21397, 87}, {21398, 88}};
      for (const auto& p : partners) num(static_cast<uint16_t>(p[0]), item(p[1]));
      num(27169, 10020);
      next = 36;
      break;
    }
    case 36: {
      applscrUpdateTargetTipPressure();
      updateDropletClassBar();
      updateDropletSizeSoftKeys(s.controllerOperationMode == 1);
      applscrDropletLimits();
      const uint32_t target = item(41);
      if ((s.controllerOperationMode == 3 || s.controllerOperationMode == 10) && target != 0)
        dunmereClientObj().setTargetPressure(target);
      next = 40;
      break;
    }
    case 40: step40(); next = kFinalMode; break;
    default: finalStep(); next = kFinalMode; break;
  }
  st.mode = next;
}

}  // namespace

std::string applscrBitFieldText(uint8_t bits) {
  std::string text(8, '0');
  for (int i = 0; i < 8; ++i)
    if ((bits >> i & 1) != 0) text[static_cast<size_t>(7 - i)] = '1';
  return text;
}

uint16_t applscrStartCompletionMode() { return start().mode; }

bool finalizeInit(bool reset, bool query) {
  TStart& st = start();
  comselectPrintf(0, "finalizeIn--(%s, %s) Mode %2u, CmdBuf %3u initDone %s\r\n", text(reset), text(query),
                  static_cast<unsigned>(st.mode), queued(), text(st.initDone));
  if (reset) {
    st.mode = 0;
    st.initDone = false;
    // The steps rewrite the screens (after a return of the controller service on the pool the VT
    // still holds): the values sent only on a change go out again afterwards.
    applscrForgetVtMemories();
  }
  if (st.initDone) return true;
  if (query) return st.initDone;
  if (st.mode != kFinalMode) commandSetSendFlag();
  runStep();
  // Still armed: none of the step's commands was accepted, so no report will come for it.
  st.flagLeft = !st.initDone && commandGetSendFlag() != 0;
  st.stepRan = !st.initDone;
  st.stepTime = rtkTimeMs();
  if (!st.initDone)
    comselectPrintf(0, "finalizeInit(%s, %s) Mode %2u, CmdBuf %3u\r\n", text(reset), text(query),
                    static_cast<unsigned>(st.mode), queued());
  return st.initDone;
}

void applscrStartCompletionTick() {
  TStart& st = start();
  const TApplscrState& s = applscrState();
  if (!st.stepRan || st.initDone || !s.screensReady || s.finalizePending || s.startDone) return;
  const bool late = rtkTimeMsDiff(rtkTimeMs(), st.stepTime) >= kReportWaitMs;
  if (!late && !st.flagLeft) return;
  comselectPrintf(0, "finalizeInit: %s before mode %u, the tick runs it\r\n",
                  st.flagLeft ? "no command carried the report flag" : "no transmission report within 1 s",
                  static_cast<unsigned>(st.mode));
  // The same road as a report: the next step, and the announcement when it was the last.
  applscrPoolTxDoneHook(0, 0, 0, 0, 0, nullptr);
}

void applscrSelectEcsModel(uint32_t model) {
  // The controller reports its model; one the calculations do not know keeps the model in force.
  if (!Pulsara::setTipPressureMethod(model))
    comselectPrintf(0, "ECS model %u unknown, the pressure model stays\r\n", static_cast<unsigned>(model));
}
