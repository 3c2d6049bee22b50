// The finalisation hook of each pool made for the VT: the old application objects go, the pool is
// fitted to the VT, and the style guide, the debug-log page, the three pop-ups and the run
// screen's nozzle-status display are added while the pool is still being built.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/corrimal/applscr/applscrFinalizePool.h"

#include "apps/corrimal/applscr/applscrDiagnosticPage.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrScreenHandlers.h"
#include "apps/corrimal/applscr/applscrSharedSoftkeys.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "base/src/profiler/profiler.h"
#include "base/src/serial/comselect.h"
#include "base/src/sigslot/libbaseSignalContext.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskDebugLog.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactoryDesign2020.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/src/nozzle/UtWidgetNozzleStatus.h"
#include "protocol/ISO11783/UtWidget/src/popup/UtWidgetPopup.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/pool/sharedIsoObjects.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

using namespace UtObjPool;

// The icons of the 2020 design for every widget that asks for one while a pool is being built:
// the factory registers itself at start-up.
UtObjPool::UtIconFactoryDesign2020 iconFactory;

constexpr uint16_t kNewObjectRoom = 3500;
constexpr uint16_t kRunScreen = 1015;
constexpr uint16_t kSplashScreen = 1001;
constexpr uint16_t kHomeScreen = 1002;
constexpr unsigned kProfileSegments = 15;
constexpr unsigned kNozzlePositions = 254;
const char* const kMask = "ApplScr";

}  // namespace

// The application's objects of the current pool, and which pool they were made for: the VT
// client replaces its pool on a new VT, and objects of a pool that is gone are never touched.
struct TApplscrPoolObjects {
  // Deleted with every data mask (DataMaskBase::deleteAll), never through this pointer.
  DataMaskDebugLog* debugLog = nullptr;
  std::unique_ptr<UtWidgetPopupProgress> driverUpdate;
  std::unique_ptr<UtWidgetPopupProgress> swDownload;
  std::unique_ptr<UtWidgetPopupOkCancel> acceptSwDownload;
  std::unique_ptr<UtWidgetNozzleStatusValueProfile> nozzleStatus;
  std::unique_ptr<UtWidgetBackgroundLowered> pwmBackground;
  std::unique_ptr<UtWidgetCustomContainer> container;
  std::unique_ptr<UtWidgetMutualExclusive> selector;
  const ObjectPool* pool = nullptr;
  uint8_t creation = 0;
};

void TApplscrPoolObjectsDeleter::operator()(TApplscrPoolObjects* objects) const { delete objects; }

namespace {

using TPoolObjects = TApplscrPoolObjects;

TPoolObjects& objects() {
  TApplscrPoolObjectsHolder& held = applscrState().poolObjects;
  if (!held) held.reset(new TPoolObjects);
  return *held;
}

// The objects while the pool they were made for is the VT client's pool; else none.
TPoolObjects* live() {
  TPoolObjects& o = objects();
  const bool same = o.pool != nullptr && o.pool == op_ctrlGetObjectPool() && o.creation == op_ctrlGetCreationCount();
  return same ? &o : nullptr;
}

// Every data mask goes, the debug-log page with them.
void deleteMasks() {
  DataMaskBase::deleteAll();
  objects().debugLog = nullptr;
}

void deleteWidgets() {
  TPoolObjects& o = objects();
  o.driverUpdate.reset();
  o.swDownload.reset();
  o.acceptSwDownload.reset();
  o.nozzleStatus.reset();
  o.pwmBackground.reset();
  o.container.reset();
  o.selector.reset();
  o.pool = nullptr;
}

int16_t part(uint16_t size, double share) { return static_cast<int16_t>(size * share); }

void buildNozzleStatus(ObjectPool& pool) {
  TPoolObjects& o = objects();
  const uint16_t W = pool.getVtInfo().dataMaskWidth;
  const uint16_t H = pool.getVtInfo().dataMaskHeight;
  o.pwmBackground = std::make_unique<UtWidgetBackgroundLowered>(
      pool, kMask, "NozzleStatusPwmBackground", static_cast<uint16_t>(W * 0.96), static_cast<uint16_t>(H * 0.32));
  const uint16_t innerW = o.pwmBackground->getInnerWidth();
  const uint16_t innerH = o.pwmBackground->getInnerHeight();
  const uint16_t margin = innerW / 100;
  o.nozzleStatus = std::make_unique<UtWidgetNozzleStatusValueProfile>(
      pool, kMask, "NozzleStatus", static_cast<uint16_t>(innerW - 2 * margin), static_cast<uint16_t>(innerH + 2),
      kProfileSegments, kNozzlePositions, UtWidgetNozzleStatus::kLayerEnable);
  o.container = std::make_unique<UtWidgetCustomContainer>(pool, kMask, "NozzleStatusContainer",
                                                          o.nozzleStatus->getWidth(), static_cast<uint16_t>(H * 0.03), 0);
  o.selector = std::make_unique<UtWidgetMutualExclusive>(pool, kMask, "NozzleStatusSelector", 0, 0);
  o.pwmBackground->addInnerChildWidget(*o.nozzleStatus, static_cast<int16_t>(margin),
                                       static_cast<int16_t>(innerH / 2 - o.nozzleStatus->getHeight() / 2));
  o.container->addChild(o.nozzleStatus->getObjectId(), 0, -2, kIsoNoObject);
  o.pwmBackground->addToParentById(kRunScreen, part(W, 0.02), part(H, 0.2), kIsoNoObject);
  o.container->addToParentById(kRunScreen, static_cast<int16_t>((W - o.container->getWidth()) / 2), part(H, 0.47),
                               kIsoNoObject);
  o.selector->addClient(o.pwmBackground.get());
  o.selector->addClient(o.container.get());
}

// A language text, or the built-in one while no language file gives it.
std::string text(uint32_t slot, const char* builtIn) {
  const uint8_t* t = xlateGetText(slot);
  return t != nullptr && t[0] != 0 ? std::string(reinterpret_cast<const char*>(t)) : std::string(builtIn);
}

// The debug-log page and the controller's client: the operator's switches become requests at
// once; the client's notifications come from its reader thread and are queued for the main
// thread, which alone may change pool objects and send VT commands (applscrRefreshPoolObjects
// runs them). Then the page is primed from the client's cached state.
}  // namespace

void applscrReleasePoolObjects() {
  deleteMasks();
  deleteWidgets();
  applscrReleaseSharedSoftkeys();
}

DataMaskDebugLog* applscrBuildDebugLog(ObjectPool& pool) {
  TPoolObjects& o = objects();
  Dunmere::DunmereClient& client = dunmereClientObj();
  const stdlibHelpers::TStringList types = client.getDebugLogRecordTypes();
  o.debugLog = new DataMaskDebugLog(pool, types);  // registered with the masks, deleted with them
  DataMaskDebugLog& page = *o.debugLog;
  libbase::SigSlotThreadContext& main = libbase::SigSlotThreadContext::mainContext();
  page.m_sigLogActive.connect(&client.setDebugLogActiveSlot);
  page.m_sigExport.connect(&client.moveDebugLogFilesSlot);
  page.m_sigLogType.connect(&client.setDebugLogRecordTypeSlot);
  client.debugLogActiveSignal.connect(&page.m_slotLogActive, libbase::SigSlotConnectDefault, &main);
  client.debugLogFilesMovedSignal.connect(&page.m_slotExportResult, libbase::SigSlotConnectDefault, &main);
  client.debugLogRecordTypeStateSignal.connect(&page.m_slotLogTypeEnabled, libbase::SigSlotConnectDefault, &main);
  client.debugLogCountersSignal.connect(&page.m_slotExportProgress, libbase::SigSlotConnectDefault, &main);

  const bool active = client.getDebugLogActive();
  page.onLogActive(active);
  if (active) applscrState().debugActive = true;
  const auto states = client.getDebugLogRecordTypeStates();
  for (const std::string& name : types) {
    const auto at = states.find(name);
    if (at != states.end()) page.onLogTypeEnabled(name, at->second);
  }
  page.onExportProgress(client.getDebugLogCounter(0), client.getDebugLogCounter(1), client.getDebugLogCounter(2),
                        client.getDebugLogCountersFlag());
  return o.debugLog;
}

namespace {

void buildPopups(ObjectPool& pool) {
  TPoolObjects& o = objects();
  o.driverUpdate = std::make_unique<UtWidgetPopupProgress>(pool, kMask, "popupProgressDriverUpdate", true);
  o.swDownload = std::make_unique<UtWidgetPopupProgress>(pool, kMask, "popupProgressSwDownload", false);
  o.acceptSwDownload =
      std::make_unique<UtWidgetPopupOkCancel>(pool, kMask, "popupAcceptSwDownload", TIsoSize(0xFFFF, 0xFFFF), true);
}

void placePopups(ObjectPool& pool) {
  TPoolObjects& o = objects();
  const uint16_t H = pool.getVtInfo().dataMaskHeight;
  // Slots 77 and 78 have no built-in text; the pool's String Variables carry these.
  o.driverUpdate->setHeader(text(77, "Updating Driver Modules"));
  o.driverUpdate->setExplanation(text(78, "Uploading new software to the drivers.\r\nPlease wait."));
  o.driverUpdate->showIn(kSplashScreen, -1, part(H, 0.39));
  o.swDownload->setHeader(text(283, "Downloading Update"));
  o.swDownload->setExplanation(
      text(284, "Retrieving upload package from the File Server.\r\nPlease do not restart the system."));
  o.swDownload->showIn(kHomeScreen, -1, -1);
  // Room for the texts that the question and the download's result put in later.
  o.acceptSwDownload->setHeader(std::string(20, ' '));
  o.acceptSwDownload->setExplanation(std::string(135, ' '));
  o.acceptSwDownload->showIn(kHomeScreen, -1, -1);
}

void refreshPopups(TPoolObjects& o, bool send) {
  if (o.driverUpdate) o.driverUpdate->refresh(send);
  if (o.swDownload) o.swDownload->refresh(send);
  if (o.acceptSwDownload) o.acceptSwDownload->refresh(send);
}

void refreshWidgets(TPoolObjects& o) {
  if (o.nozzleStatus) o.nozzleStatus->refresh(true);
  if (o.pwmBackground) o.pwmBackground->refresh(true);
  if (o.container) o.container->refresh(true);
  if (o.selector) o.selector->refresh(true);
}

}  // namespace

bool applscrFinalizePool() {
  comselectPrintf(0, "%lu Begin  applscrFinalizePool()\r\n", static_cast<unsigned long>(rtkTimeMs()));
  deleteMasks();
  deleteWidgets();
  // The id list describes the screens of one pool: this pool's elements register afresh.
  UtObjPool::GuiObjectIdList::instance().clear();
  objpoolFinalizeAdjustPool();
  if (ObjectPool* pool = op_ctrlGetObjectPool()) {
    // What is built from here on is sized from the VT's mask already: neither the pool nor the
    // commands aimed at these objects may scale it a second time.
    pool->setDefaultScaling(false);
    pool->CreateNewObjectList(kNewObjectRoom);
    new SharedIsoObjects(pool);  // registers with the pool, which owns it
    auto* style = new UtObjStyleGuidePulsara(*pool);  // likewise
    style->setup();
    applscrRegisterSharedSoftkeys(*pool);
    applscrBuildDebugLog(*pool);
    buildPopups(*pool);
    buildNozzleStatus(*pool);
    pool->MergeNewObjects();
    placePopups(*pool);
    TPoolObjects& o = objects();
    o.pool = pool;
    o.creation = op_ctrlGetCreationCount();
    // While the pool is built a refresh only settles the records; the packed pool carries them.
    if (o.debugLog != nullptr) o.debugLog->refresh();
    refreshPopups(o, false);
    if (o.nozzleStatus) o.nozzleStatus->refresh(false);
    if (o.pwmBackground) o.pwmBackground->refresh(false);
    if (o.container) o.container->refresh(false);
    if (o.selector) o.selector->refresh(false);
  }
  // The diagnostic page stays quiet until the start completion shows it on the uploaded pool.
  DiagnosticPageUpdate& page = applscrDiagnosticPage();
  page.setUpdatesEnabled(false);
  if (const ObjectPool* pool = op_ctrlGetObjectPool()) page.setVtGraphicType(pool->getVtInfo().graphicType);
  libbase::TProfiler::getGlobalProfiler().dump();
  comselectPrintf(0, "%lu End of applscrFinalizePool()\r\n", static_cast<unsigned long>(rtkTimeMs()));
  return true;
}

void applscrDeletePoolObjects() {
  deleteMasks();
  deleteWidgets();
  // The page's objects went with the pool: nothing may be sent to them until a new pool shows it.
  applscrHideDiagnosticPage();
}

void applscrNozzleStatusValueLine(double value) {
  if (TPoolObjects* o = live())
    if (o->nozzleStatus) o->nozzleStatus->setValueLine(value);
}

void applscrNozzleStatusProfile(const TValueProfile& profile) {
  if (TPoolObjects* o = live())
    if (o->nozzleStatus) o->nozzleStatus->setProfile(profile);
}

void applscrRefreshPoolObjects(bool nozzleWidgetsMuted) {
  // The controller client's notifications for the debug-log page, on this (the main) thread.
  libbase::SigSlotThreadContext::mainContext().process();
  TPoolObjects* o = live();
  if (o == nullptr || !applscrState().screensReady) return;
  if (o->debugLog != nullptr) o->debugLog->refresh();
  refreshPopups(*o, true);
  if (!nozzleWidgetsMuted) refreshWidgets(*o);
}

// ---- the pop-ups (each call does nothing while its pop-up does not exist) ----

int32_t applscrSwDownloadQuestionAnswer(const TApplscrResponse& record) {
  TPoolObjects* o = live();
  if (o == nullptr || !o->acceptSwDownload || !o->acceptSwDownload->isVisible()) return -1;
  return o->acceptSwDownload->handleButtonActivation(record.objectId, record.activationCode);
}

void applscrHideSwDownloadQuestion() {
  if (TPoolObjects* o = live())
    if (o->acceptSwDownload) o->acceptSwDownload->hide();
}

void applscrShowSwDownloadProgress(uint32_t currentKb, uint32_t totalKb, uint32_t permille) {
  TPoolObjects* o = live();
  if (o == nullptr || !o->swDownload) return;
  o->swDownload->show();
  o->swDownload->setCurrent(static_cast<int>(currentKb));
  o->swDownload->setTotal(static_cast<int>(totalKb));
  o->swDownload->setProgress(static_cast<int>(permille));
}

void applscrHideSwDownloadProgress() {
  if (TPoolObjects* o = live())
    if (o->swDownload) o->swDownload->hide();
}

void applscrShowSwDownloadResult(const char* title, const char* text) {
  TPoolObjects* o = live();
  if (o == nullptr || !o->acceptSwDownload) return;
  o->acceptSwDownload->setHeader(title != nullptr ? title : "");
  o->acceptSwDownload->setExplanation(text != nullptr ? text : "");
  o->acceptSwDownload->hideCancel();
  o->acceptSwDownload->show();
}

bool applscrHasDriverUploadPopup() {
  TPoolObjects* o = live();
  return o != nullptr && o->driverUpdate != nullptr;
}

void applscrShowDriverUploadProgress(uint32_t current, uint32_t total, uint32_t permille, bool complete) {
  TPoolObjects* o = live();
  if (o == nullptr || !o->driverUpdate) return;
  o->driverUpdate->setCurrent(static_cast<int>(current));
  o->driverUpdate->setTotal(static_cast<int>(total));
  o->driverUpdate->setProgress(static_cast<int>(permille));
  if (complete) o->driverUpdate->hide();
  else o->driverUpdate->show();
}

void applscrHideDriverUploadProgress() {
  TPoolObjects* o = live();
  if (o == nullptr || !o->driverUpdate) return;
  o->driverUpdate->hide();
  // At once where the VT takes it, before a screen change that would show it; else the next tick.
  if (applscrState().screensReady) o->driverUpdate->refresh(true);
}

// The pop-ups, while their pool is the VT client's (tests).
UtObjPool::UtWidgetPopupProgress* applscrDriverUpdatePopup() {
  TPoolObjects* o = live();
  return o != nullptr ? o->driverUpdate.get() : nullptr;
}
UtObjPool::UtWidgetPopupProgress* applscrSwDownloadPopup() {
  TPoolObjects* o = live();
  return o != nullptr ? o->swDownload.get() : nullptr;
}
UtObjPool::UtWidgetPopupOkCancel* applscrAcceptSwDownloadPopup() {
  TPoolObjects* o = live();
  return o != nullptr ? o->acceptSwDownload.get() : nullptr;
}

// The nozzle-status widget of the run screen, while its pool is the VT client's (tests).
UtObjPool::UtWidgetNozzleStatusValueProfile* applscrNozzleStatusWidget() {
  TPoolObjects* o = live();
  return o != nullptr ? o->nozzleStatus.get() : nullptr;
}

void applscrActivateDebugLogMask() {
  TPoolObjects* o = live();
  if (o != nullptr && o->debugLog != nullptr) o->debugLog->activate();
}

// The debug-log page, while its pool is the VT client's (tests).
UtObjPool::DataMaskDebugLog* applscrDebugLogMask() {
  TPoolObjects* o = live();
  return o != nullptr ? o->debugLog : nullptr;
}

// Masks that the screen table does not name are the widget-built ones: the mask object
// registered under the id takes the record.
bool applscrDispatchToMaskObject(uint16_t maskId, TApplscrResponse& record) {
  if (record.kind == kApplscrMaskHook) {
    TVtMaskChange notice;
    notice.phase = static_cast<uint32_t>(record.phase);
    const bool taken = DataMaskBase::dispatchResponse(maskId, notice);
    if (notice.veto != 0) record.cancel = 1;
    return taken;
  }
  return DataMaskBase::dispatchResponse(maskId, applscrVtRecordOf(record));
}

// ---- the nozzle-status widgets and the download question (each does nothing while its object
// does not exist) ----

void applscrNozzleStatusValueRange(double minimum, double maximum) {
  if (TPoolObjects* o = live())
    if (o->nozzleStatus) o->nozzleStatus->setValueRange(minimum, maximum);
}

void applscrNozzleStatusTurnCompView(bool turnCompView) { applscrNozzleStatusBoomView(turnCompView, !turnCompView); }

void applscrNozzleStatusBoomView(bool turnCompView, bool boomPicture) {
  TPoolObjects* o = live();
  if (o == nullptr || !o->nozzleStatus || !o->selector) return;
  // Turn compensation draws its own per-nozzle picture: the duty profile over it would mislead.
  o->nozzleStatus->setHidden(turnCompView);
  o->selector->select(boomPicture ? 1 : 0);
  o->nozzleStatus->refresh(true);
  o->selector->refresh(true);
}

bool applscrNozzleStatusSectionSizes(const std::vector<uint16_t>& sizes) {
  TPoolObjects* o = live();
  if (o == nullptr || !o->nozzleStatus) return false;
  o->nozzleStatus->setSectionSizes(std::vector<unsigned short>(sizes.begin(), sizes.end()));
  // On a monochrome VT a nozzle that does not spray is a white cell: it keeps its black outline
  // also where the cells touch (the row would merge them into one white bar, which is not seen).
  UtObjPool::UtWidgetCustomBitmapSwap* enabled = o->nozzleStatus->getEnableLayer();
  if (enabled != nullptr && o->pool != nullptr && o->pool->getVtInfo().graphicType == 0)
    for (const UtObjPool::UtWidgetCustomBitmap* row : {&enabled->getCurrentBitmap(), &enabled->getOtherBitmap()})
      if (auto* line = o->pool->getObject<isoobjLineAttrib>(row->getLineAttributesId())) {
        line->setLineColour(0);
        line->setLineWidth(1);
      }
  return true;
}

bool applscrNozzleStatusSectionBits(const BitArray& on) {
  TPoolObjects* o = live();
  if (o == nullptr || !o->nozzleStatus) return false;
  o->nozzleStatus->showSectionBits(libbase::TParam<BitArray>(on), libbase::TParam<BitArray>(BitArray(true)));
  // A nozzle whose driver stopped answering (or lost its solenoid) is not drawn as spraying.
  o->nozzleStatus->setNozzleBits(libbase::TParam<BitArray>(), libbase::TParam<BitArray>(applscrWorkingLocations()));
  return true;
}

bool applscrShowSwDownloadQuestion(const char* title, const char* text) {
  TPoolObjects* o = live();
  if (o == nullptr || !o->acceptSwDownload) return false;
  o->acceptSwDownload->setHeader(title != nullptr ? title : "");
  o->acceptSwDownload->setExplanation(text != nullptr ? text : "");
  o->acceptSwDownload->showCancel();
  o->acceptSwDownload->show();
  return true;
}
