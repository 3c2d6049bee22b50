// ECU control's hooks into Corrimal and the persistent nozzle strings.
#include "apps/corrimal/applscr/applscrHooks.h"

#include <cstdio>
#include <cstring>

#include "apps/corrimal/applscr/applscrAlarmOnVt.h"
#include "apps/corrimal/applscr/applscrControllerLink.h"
#include "apps/corrimal/applscr/applscrEvents.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/applscr/applscrVtMemory.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/process/corrimalAlarms.h"
#include "apps/corrimal/process/corrimalEvents.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"
#include "base/src/events/eventQueue.h"
#include "base/src/serial/comselect.h"
#include "base/src/version/productInfo.h"
#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/base/src/fileclient/swUpdateWatcher.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

namespace {

constexpr unsigned kFavoriteSlots = 5;
// The default nozzle: the extended-range flat fan 110 of size 03 (blue), a nozzle of the
// selection lists' first series.
constexpr uint32_t kDefaultNozzleSeries = 1;
constexpr const char* kDefaultNozzleSize = "03";

}  // namespace

// The VT client's mask hook hands the enter, back and leave phases to the screens. The phases
// around the Change Active Mask command reach only the masks built from widgets: they move the
// shared More key to the mask now shown, whose soft-key pages it turns.
void applscrMaskChangeHook(uint16_t maskId, TVtMaskChange& notice) {
  TApplscrResponse record = applscrResponseOfPhase(static_cast<int32_t>(notice.phase));
  record.cancel = notice.veto;
  if (notice.phase == kMaskPhaseBeforeSend || notice.phase == kMaskPhaseAfterSend)
    applscrDispatchToMaskObject(maskId, record);
  else if (notice.phase >= kMaskPhaseEnter && notice.phase <= kMaskPhaseLeave)
    applscrResponseDispatcher(maskId, record);
  notice.veto = record.cancel;
  // Every change of the data mask passes here: the alarm the table shows stays over the new one.
  if ((notice.phase == kMaskPhaseEnter && notice.veto == 0) || notice.phase == kMaskPhaseBackDone)
    applscrAlarmOnVtMaskEntered(maskId);
}

namespace {

bool initHook(bool firstRun) {
  applscrInit(firstRun ? 1 : 0);
  return true;
}

void inputHook(TIsoCommand& message) { applscrVtInputHandler(message); }

bool downloadAnswerTaken(const TApplscrResponse& record) {
  const int32_t answer = applscrSwDownloadQuestionAnswer(record);
  if (answer != 1 && answer != 2) return false;
  TApplscrState& s = applscrState();
  if (answer == 1) swUpdateWatcherObj().downloadPackage(s.pendingSwPackage);
  else swUpdateWatcherObj().discardPackage(s.pendingSwPackage);
  applscrHideSwDownloadQuestion();
  s.pendingSwPackage = -1;
  return true;
}

}  // namespace

TEcuCtrlApplication applscrApplication() {
  TEcuCtrlApplication a;
  a.applscrInit = initHook;
  a.applscrFinalizePool = applscrFinalizePool;
  a.applscrScreenInit = applscrScreenInit;
  a.applscrExecuteEvents = [](uint32_t event, uint32_t parameter) -> uint32_t {
    applscrExecuteEvents(event, parameter);
    return 0;
  };
  a.applscrVtInputHandler = inputHook;
  a.applscrPoolDeleted = applscrPoolDeleted;
  a.applscrPoolTxDoneHook = applscrPoolTxDoneHook;
  a.events = Corrimal::vtClientEvents();
  a.tractorEvents = TTecuEventNumbers{EV_ISOBUS_TECU_POWER_OFF_STATE, EV_ISOBUS_J1939_VEHICLE_SPEED_ALARM};
  a.sysDataEvents = TIsoSysDataEvents{EV_ISOBUS_SYSDAT_IMPL_OPERATIONSW_STATE, EV_ISOBUS_ALARM_ISB_ERROR};
  return a;
}

PersistentString& applscrFavoriteNozzles() {
  std::unique_ptr<PersistentString>& favorites = applscrState().favoriteNozzles;
  if (!favorites) favorites = std::make_unique<PersistentString>("Applscr_FavoriteNozzles", 100, 10000);
  return *favorites;
}

PersistentString& applscrSelectedNozzle() {
  std::unique_ptr<PersistentString>& selected = applscrState().selectedNozzle;
  if (!selected) selected = std::make_unique<PersistentString>("Applscr_SelectedNozzle", 100, 10000);
  return *selected;
}

std::string applscrDefaultNozzle() {
  const uint32_t first = Pulsara::seriesFirstIndex(kDefaultNozzleSeries);
  const uint32_t count = Pulsara::seriesCount(kDefaultNozzleSeries);
  for (uint32_t i = first; i < first + count; ++i) {
    const Pulsara::TNozzleCatalogueEntry& entry = Pulsara::nozzleCatalogueGet(static_cast<int32_t>(i));
    if (entry.sizeText.compare(0, std::strlen(kDefaultNozzleSize), kDefaultNozzleSize) == 0)
      return entry.data.getShortName();
  }
  return Pulsara::nozzleCatalogueGet(static_cast<int32_t>(first)).data.getShortName();
}

namespace {

// A stored text as it may go into a log line between double quotes: printable ASCII as it is
// (the backslash and the double quote escaped with a backslash), every other byte as \xHH, and no
// more than the first 32 bytes of a long one.
std::string printableText(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  constexpr std::size_t kShown = 32;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '"') out += {'\\', static_cast<char>(c)};
    else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
  }
  if (text.size() > kShown) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Every one of the first `lines` lines that names no nozzle the selection lists offer (what the
// screens could not draw: a name the catalogue does not hold, a file cut short, emptied or
// overwritten) becomes the default nozzle, with one log line for each of the first few of a file;
// silently only where no file was stored (a first start).
void replaceUnknownNozzles(PersistentString& strings, std::size_t lines, const std::string& nozzle) {
  constexpr unsigned kLoggedLines = 5;
  unsigned replaced = 0;
  for (unsigned i = 0; i < lines; ++i) {
    const std::string stored = strings.getString(i);
    if (!nozzleDisplayText(stored).empty()) continue;
    if ((!stored.empty() || strings.storedFileFound()) && ++replaced <= kLoggedLines)
      std::printf("%s line %u: \"%s\" is no nozzle of the catalogue: %s in its place\n", strings.filePath().c_str(),
                  i + 1, printableText(stored).c_str(), nozzle.c_str());
    strings.setString(nozzle, i);
  }
  if (replaced > kLoggedLines)
    std::printf("%s: %u further lines were no nozzle of the catalogue: %s in their place\n", strings.filePath().c_str(),
                replaced - kLoggedLines, nozzle.c_str());
  std::fflush(stdout);
}

// A file holds as many lines as the screens use (the active nozzle one, the favourites a line per
// slot). Lines beyond them are none the program wrote: the file is written again whole with the
// lines it uses, and one log line names it with the first of those it dropped. Missing lines get
// the default nozzle, named the same way when a stored file lacks them (cut short or emptied;
// silently on a first start, which has none).
void fitLines(PersistentString& strings, std::size_t used, const std::string& nozzle) {
  const std::size_t lines = strings.lineCount();
  if (lines < used) {
    if (strings.storedFileFound()) {
      std::printf("%s holds %zu lines where the screens use %zu: written again with %s in the missing lines\n",
                  strings.filePath().c_str(), lines, used, nozzle.c_str());
      std::fflush(stdout);
    }
    while (strings.lineCount() < used) strings.setString(nozzle, static_cast<unsigned>(strings.lineCount()));
    return;
  }
  if (lines == used) return;
  constexpr std::size_t kShownLines = 3;
  std::string shown;
  for (std::size_t i = used; i < lines && i < used + kShownLines; ++i)
    shown += (shown.empty() ? "\"" : ", \"") + printableText(strings.getString(static_cast<unsigned>(i))) + "\"";
  if (lines > used + kShownLines) shown += ", ...";
  std::printf("%s holds %zu lines where the screens use %zu: written again without %s\n", strings.filePath().c_str(),
              lines, used, shown.c_str());
  std::fflush(stdout);
  strings.keepFirstLines(used);
}

}  // namespace

void applscrPrepareNozzleStrings() {
  const std::string nozzle = applscrDefaultNozzle();
  PersistentString& selected = applscrSelectedNozzle();
  fitLines(selected, 1, nozzle);
  replaceUnknownNozzles(selected, 1, nozzle);
  PersistentString& favorites = applscrFavoriteNozzles();
  fitLines(favorites, kFavoriteSlots, nozzle);
  replaceUnknownNozzles(favorites, favorites.lineCount(), nozzle);
  TApplscrState& s = applscrState();
  for (unsigned i = 0; i < favorites.lineCount(); ++i) {
    if (s.selectedFavoriteIndex < 0 && favorites.getString(i) == selected.getString(0))
      s.selectedFavoriteIndex = static_cast<int32_t>(i);
  }
}

std::string applscrVersionText() { return applscrVersionTextOf(productGetVersionNumber(), productGetVersionLetter()); }

std::string applscrVersionTextOf(unsigned version, char letter) {
  char text[24];
  std::snprintf(text, sizeof text, "%2u.%02u%c", version / 100, version % 100, letter);
  return text;
}

void applscrInit(uint32_t) {
  std::printf(" applscrInit Start\n");
  ecu_ctrlRegisterHandler(IsoVtCmd::CommandForwarder::instance());
  commandSetMaskChangeHook(applscrMaskChangeHook);
  isowsmenuInit();
  applscrNozzleLists(23, false);
  objpoolFinalizeRegisterLanguageHook();
  op_ctrlSetLanguageHook(objpoolFinalizePrepareScaling);
  applscrPrepareNozzleStrings();
  // Written only once the start completes: a damaged one is not left until then.
  UtObjPool::GuiObjectIdList::instance().checkStoredFile();
  applscrState().turnCompVisualEnabled = datastoreGetBool(40) != 0;
  std::fflush(stdout);
}

void applscrScreenInit() {
  DorezuDezez::TVtCapabilityRecord vt;
  std::memcpy(&vt, op_ctrlGetVtInfo(), sizeof vt);
  comselectPrintf(0, "applscrScreenInit start. Mask size: %ux%u\n\r", static_cast<unsigned>(vt.maskWidth),
                  static_cast<unsigned>(vt.maskHeight));
  TApplscrState& s = applscrState();
  s.screensReady = true;
  commandChangeStringValue(22083, applscrVersionText().c_str());
  applscrAlarmOnVtNewPool();
  applscrForgetVtMemories();
  datastoreSetUint16(158, vt.maskWidth);
  datastoreSetUint16(159, vt.graphicType);
  datastoreSetUint16(160, vt.physicalSoftKeys);
  datastoreSetUint16(161, vt.softKeyWidth);
  datastoreSetUint16(162, vt.softKeyHeight);
  datastoreSetBool(163, (vt.hardware & 0x01) != 0);
  eventPost(Corrimal::kEventPriority, EV_GetIsobusTime, 0);
  if (dunmereClientObj().getPulsaraReadyStatus() == 0) {
    std::printf("applscrScreenInit() : Ardmoor not ready\n");
    s.finalizePending = true;
    applscrControllerScreenInit();
  } else {
    std::printf("applscrScreenInit() : Ardmoor ready\n");
    s.finalizePending = false;
    finalizeInit(true, false);
  }
  std::fflush(stdout);
}

void applscrPoolTxDoneHook(uint16_t, uint16_t, uint16_t, uint32_t, uint32_t, const uint8_t*) {
  TApplscrState& s = applscrState();
  if (!s.screensReady || s.finalizePending || s.startDone) return;
  s.startDone = finalizeInit(false, false);
  if (!s.startDone) return;
  applscrSaveGuiObjectIds();
  applscrNozzleStatusSections();
  if (s.pendingSwPackage != -1) applscrShowSwUpdateQuestion();
  eventPost(Corrimal::kEventPriority, EV_IsoVtConnectedAndReady, 0);
}

uint8_t applscrVtInputHandler(TIsoCommand& message) {
  if (message.functionCode > 8) return 0;
  TApplscrResponse record = applscrResponseFromVt(message);
  uint8_t taken = 0;
  if (message.functionCode == kApplscrSoftKey) {
    if (record.keyCode == 0) {
      if (record.activationCode == 1) applscrAcknowledgeAlarmMask(record.maskId);
    } else if (record.objectId == 5019) {
      op_ctrlSyncSoftKeyMask(0, record.maskId, record.activationCode);
    } else {
      taken = applscrResponseDispatcher(record.maskId, record) ? 1 : 0;
    }
  } else if (message.functionCode == kApplscrButton && downloadAnswerTaken(record)) {
    taken = 0;
  } else {
    if (message.functionCode == kApplscrNumericValue) changeNumericValueHandler(record);
    if (message.functionCode == kApplscrStringValue) changeStringValueHandler(record);
    taken = applscrResponseDispatcher(commandGetActiveMask(), record) ? 1 : 0;
  }
  applscrResponseReleaseText(record);
  return taken;
}

void applscrPoolDeleted() {
  TApplscrState& s = applscrState();
  s.screensReady = false;
  s.startDone = false;
  s.mainScreenShown = false;
  s.demoWarningShown = false;  // a new pool starts without it
  applscrScreenCommand(1019, 3, 0);
  dunmereClientObj().setGuiReady(0);
  if (op_ctrlGetObjectPool() == nullptr || !op_ctrlIsPoolCreated()) applscrDeletePoolObjects();
  objpoolFinalizeRegisterLanguageHook();
  isowsResetChartFrameIds();
  isowsResetFrameIds();
  applscrForgetVtMemories();
  applscrRequestOperationMode(0);
  applscrPageBim(0, 1, 1, 1);
  applscrPageStartTerminator(0, 1, 1, 1);
  applscrPageEndTerminator(0, 1, 1, 1);
  comselectPrintf(0, "ObjPool deleted - safe state!!\r\n");
}

void applscrAlarmState() {
  TApplscrState& s = applscrState();
  if (!s.startDone) return;
  dataupdtNumericValue(kDataupdtSetZero);
  const bool active = CorrimalAlarm::countActive() != 0;
  if (active && !s.alarmLogged) {
    s.alarmLogged = true;
    comselectPrintf(0, "Alarm Active %u\n\r", static_cast<unsigned>(CorrimalAlarm::shown()));
  } else if (!active && s.alarmLogged) {
    s.alarmLogged = false;
    comselectPrintf(0, "No Alarm Active\n\r");
  }
}
