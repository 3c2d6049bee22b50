// The probe's application: printed hooks and events, the more key and the sub-pool step, and the line commands.
#include "sim/vtclient/probeApp.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "sim/vtclient/probeMenu.h"
#include "sim/vtclient/probePool.h"

namespace probe {

namespace {

TProbeOptions g_options;
uint32_t g_lastFlags = 0xFFFFFFFF;
bool g_connected = false;
bool g_batchRunning = false;
uint32_t g_batchDrains = 0;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("vtclient: ", stdout);
  std::vprintf(format, args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  va_end(args);
}

const struct {
  uint32_t bit;
  const char* name;
} kFlagNames[] = {
    {OPCTRL_SF_GET_VERSIONS_PENDING, "versions?"}, {OPCTRL_SF_VERSIONS_CHECKED, "checked"},
    {OPCTRL_SF_VERSION_MATCH, "match"},            {OPCTRL_SF_POOL_FINALIZED, "finalised"},
    {OPCTRL_SF_LOAD_ALLOWED, "load-allowed"},      {OPCTRL_SF_LOAD_REQUESTED, "loading"},
    {OPCTRL_SF_STORE_AFTER_UPLOAD, "store-after"}, {OPCTRL_SF_STORE_REQUESTED, "storing"},
    {OPCTRL_SF_EOOP_PENDING, "end?"},              {OPCTRL_SF_LANGUAGE_CHANGE_PENDING, "language-change"},
    {OPCTRL_SF_DELETE_STORED_VERSIONS, "delete-versions"}, {OPCTRL_SF_INIT_COMPLETED, "completed"},
    {OPCTRL_SF_VT_CONNECTED, "vt"},                {OPCTRL_SF_MAIN_POOL_PENDING, "main-pending"},
    {OPCTRL_SF_WS_OBJECT_PENDING, "ws-pending"},   {OPCTRL_SF_LANGUAGE_POOL_PENDING, "language-pending"},
    {OPCTRL_SF_SUB_POOL_PENDING, "sub-pending"},   {OPCTRL_SF_MAIN_POOL_SENDING, "main-sending"},
    {OPCTRL_SF_WS_OBJECT_SENDING, "ws-sending"},   {OPCTRL_SF_LANGUAGE_POOL_SENDING, "language-sending"},
    {OPCTRL_SF_SUB_POOL_SENDING, "sub-sending"},   {OPCTRL_SF_MEMORY_REQUESTED, "memory?"},
    {OPCTRL_SF_MEMORY_GRANTED, "memory-granted"},
};

std::string flagText(uint32_t flags) {
  std::string text;
  for (const auto& f : kFlagNames)
    if ((flags & f.bit) != 0) text += std::string(" ") + f.name;
  return text;
}

// The error byte of a VT's response to one of the working set's commands; -1 for another message.
int responseError(const TIsoCommand& r) {
  switch (r.functionCode) {
    case IsoVtCode::kEsc: return r.esc.errorCode;
    case IsoVtCode::kHideShowObject: return r.hideShowObject.errorCode;
    case IsoVtCode::kEnableDisableObject: return r.enableDisableObject.errorCode;
    case IsoVtCode::kSelectInputObject: return r.selectInputObject.errorCode;
    case IsoVtCode::kControlAudioSignal: return r.controlAudioSignal.errorCode;
    case IsoVtCode::kSetAudioVolume: return r.setAudioVolume.errorCode;
    case IsoVtCode::kChangeChildLocation: return r.changeChildLocation.errorCode;
    case IsoVtCode::kChangeSize: return r.changeSize.errorCode;
    case IsoVtCode::kChangeBackgroundColour: return r.changeBackgroundColour.errorCode;
    case IsoVtCode::kChangeNumericValue: return r.changeNumericValue.errorCode;
    case IsoVtCode::kChangeEndPoint: return r.changeEndPoint.errorCode;
    case IsoVtCode::kChangeFontAttributes: return r.changeFontAttributes.errorCode;
    case IsoVtCode::kChangeLineAttributes: return r.changeLineAttributes.errorCode;
    case IsoVtCode::kChangeFillAttributes: return r.changeFillAttributes.errorCode;
    case IsoVtCode::kChangeActiveMask: return r.changeActiveMask.errorCode;
    case IsoVtCode::kChangeSoftKeyMask: return r.changeSoftKeyMask.errorCode;
    case IsoVtCode::kChangeAttribute: return r.changeAttribute.errorCode;
    case IsoVtCode::kChangePriority: return r.changePriority.errorCode;
    case IsoVtCode::kChangeListItem: return r.changeListItem.errorCode;
    case IsoVtCode::kDeleteObjectPool: return r.deleteObjectPool.errorCode;
    case IsoVtCode::kChangeStringValue: return r.changeStringValue.errorCode;
    case IsoVtCode::kChangeChildPosition: return r.changeChildPosition.errorCode;
    case IsoVtCode::kChangePolygonPoint: return r.changePolygonPoint.errorCode;
    case IsoVtCode::kChangePolygonScale: return r.changePolygonScale.errorCode;
    default: return -1;
  }
}

// ---------------------------------------------------------------- hooks

bool onInit(bool firstRun) {
  ecu_ctrlRegisterHandler(IsoVtCmd::CommandForwarder::instance());
  commandSetMaskChangeHook([](uint16_t mask, TVtMaskChange& notice) {
    say("hook mask %u phase %u", mask, notice.phase);
    menuMaskNotice(mask, notice);
  });
  say("hook init first-run %d", firstRun ? 1 : 0);
  return true;
}

bool onFinalize() {
  say("hook finalize load %s", g_options.allowLoad ? "allowed" : "refused");
  menuFinalize(op_ctrlGetObjectPool());
  return g_options.allowLoad;
}

void onScreenInit() {
  say("hook screen-init");
  if (g_options.openMenu) menuOpenOnStart();
}

uint32_t onEvent(uint32_t event, uint32_t) {
  if (event == kEv500ms) op_ctrlUploadPendingSubpool();
  return 0;
}

void onInput(TIsoCommand& r) {
  switch (r.functionCode) {
    case IsoVtCode::kSoftKeyActivation:
    case IsoVtCode::kButtonActivation:
      say("input %s %u code %u mask %u", r.functionCode == 0 ? "soft-key" : "button", r.keyActivation.objectId,
          r.keyActivation.activationCode, r.keyActivation.parentObjectId);
      if (r.functionCode == IsoVtCode::kSoftKeyActivation && r.keyActivation.objectId == pool::kMoreKey)
        op_ctrlSyncSoftKeyMask(0, r.keyActivation.parentObjectId, r.keyActivation.activationCode);
      menuInput(r);
      return;
    case IsoVtCode::kPointingEvent:
      say("input point %u %u state %u", r.pointingEvent.x, r.pointingEvent.y, r.pointingEvent.touchState);
      menuInput(r);
      return;
    case IsoVtCode::kVtEsc:
      say("input esc %u", r.vtEsc.objectId);
      menuInput(r);
      return;
    case IsoVtCode::kVtChangeNumericValue:
      // The access code is never shown.
      if (menuIsSecret(r.vtChangeNumericValue.objectId)) say("input number %u ****", r.vtChangeNumericValue.objectId);
      else say("input number %u %u", r.vtChangeNumericValue.objectId, r.vtChangeNumericValue.value);
      menuInput(r);
      return;
    case IsoVtCode::kVtChangeStringValue:
      say("input string %u '%s'", r.vtChangeStringValue.objectId,
          r.vtChangeStringValue.text != nullptr ? r.vtChangeStringValue.text : "");
      return;
    case IsoVtCode::kVtChangeActiveMask:
      say("input active-mask %u error %u", r.vtChangeActiveMask.activeMaskId, r.vtChangeActiveMask.errorCode);
      return;
    case IsoVtCode::kVtSelectInputObject:
      say("input select %u selected %u", r.vtSelectInputObject.objectId, r.vtSelectInputObject.selection);
      menuInput(r);
      return;
    default: break;
  }
  const int error = responseError(r);
  if (error >= 0) say("response %u error %d", r.functionCode, error);
  else say("input function %u", r.functionCode);
}

void onPoolDeleted() { say("hook pool-deleted"); }

void onTxDone(uint16_t, uint16_t, uint16_t receiver, uint32_t pgn, uint32_t length, const uint8_t* data) {
  say("hook tx-done pgn 0x%04X to %u function %u", pgn, receiver, length > 0 && data != nullptr ? data[0] : 0);
}

// ---------------------------------------------------------------- line commands

// The numbers of a line after its word; false when one is missing or not a number in range.
bool numbers(std::istringstream& in, std::vector<long>& out, size_t count, long low, long high) {
  for (size_t i = 0; i < count; ++i) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 0);
    if (end == word.c_str() || *end != '\0' || v < low || v > high) return false;
    out.push_back(v);
  }
  return true;
}

uint16_t u16(long v) { return static_cast<uint16_t>(v); }

std::string status() {
  char text[320];
  const ObjectPool* pool = op_ctrlGetObjectPool();
  const uint16_t language = op_ctrlGetUploadedLanguageCode();
  conmanwsIsobusMux::TVtState vt;
  conmanwsIsobusMux::conmanwsGetVtState(0, vt);
  std::snprintf(text, sizeof text,
                "flags 0x%x vt %u active %u alarm %u pool %s label '%s' language %c%c std-drains %u low-drains %u "
                "low-queue %u shown-ws %u shown-mask %u shown-keys %u own %u",
                op_ctrlGetStateFlags(), ecu_ctrlGetVtEcuId(), commandGetActiveMask(), commandGetAlarmMask(),
                pool != nullptr ? "yes" : "no", op_ctrlGetPoolVersionLabel(), language != 0 ? language & 0xFF : '-',
                language != 0 ? language >> 8 : '-', commandGetStdQueueDrainCount(), commandGetLowQueueDrainCount(),
                commandGetLowQueueCount(), vt.activeWorkingSet, vt.visibleMask, vt.visibleSoftKeyMask,
                conmanwsIsobusMux::conmanwsGetOwnEcuId(0));
  return text;
}

// A new Font Attributes object in the pool on the VT, sent as a sub pool.
bool subPool(std::string& answer) {
  ObjectPool* pool = op_ctrlGetObjectPool();
  if (pool == nullptr || !pool->isOnVt()) {
    answer = "no pool on the VT";
    return false;
  }
  pool->CreateNewObjectList(4);
  const uint16_t id = pool->GetFreeObjectId();
  if (id == 0xFFFF) {
    answer = "no free object id";
    return false;
  }
  new isoobjFontAttrib(pool, id, 4, 1, 0, 0);
  pool->MergeNewObjects();
  // Sent with the next 500 ms step, as objects a screen makes at run time.
  pool->AddPendingUploadId(id);
  answer = "object " + std::to_string(id) + " waits for the next sub pool";
  return true;
}

}  // namespace

TEcuCtrlApplication probeApplication(const TProbeOptions& options) {
  g_options = options;
  TEcuCtrlApplication a;
  a.applscrInit = onInit;
  a.applscrFinalizePool = onFinalize;
  a.applscrScreenInit = onScreenInit;
  a.applscrExecuteEvents = onEvent;
  a.applscrVtInputHandler = onInput;
  a.applscrPoolDeleted = onPoolDeleted;
  a.applscrPoolTxDoneHook = onTxDone;
  TVtClientEvents& e = a.events;
  e.timer100ms = kEv100ms;
  e.timer1000ms = kEv1000ms;
  e.messageReceived = kEvMessage;
  e.poolReadyForUpload = kEvPoolReady;
  e.poolUploaded = kEvPoolUploaded;
  e.versionRequestTimeout = kEvVersionTimeout;
  e.languageChanged = kEvLanguageChanged;
  e.decimalPointChanged = kEvDecimal;
  e.timeDateFormatChanged = kEvTimeDate;
  e.unitsChanged = kEvUnits;
  e.memoryRequestTimeout = kEvMemoryTimeout;
  return a;
}

void probeBeforeEvent(uint32_t event, uint32_t parameter) {
  using namespace conmanwsIsobusMux;
  switch (event) {
    case kEvMessage: conmanwsUpdate(0); break;
    case kEv100ms:
      // A daemon that went: connected and registered again as at the start (the client tells
      // the new daemon what it told the last one).
      if (g_connected) {
        TWsmLink* link = conmanwsGetClient(0);
        if (link != nullptr && link->muxClient() != nullptr && !link->muxClient()->isRegistered()) {
          g_connected = false;
          say("connection lost");
        }
      }
      if (!g_connected && conmanwsConnect(0)) {
        g_connected = true;
        conmanwsAcceptPgn(0, 0xE600);
        conmanwsAcceptPgn(0, 0xFE0F);
        say("connected");
      }
      break;
    case kEvPoolReady: say("event pool-ready creation %u%s", parameter >> 24, (parameter & 1) ? " fallback" : ""); break;
    case kEvPoolUploaded: say("event pool-uploaded"); break;
    case kEvVersionTimeout: say("event versions-timeout"); break;
    case kEvLanguageChanged: say("event language-changed"); break;
    case kEvDecimal: say("event decimal-point-changed"); break;
    case kEvTimeDate: say("event time-date-changed"); break;
    case kEvUnits: say("event units-changed"); break;
    case kEvMemoryTimeout: say("event memory-timeout"); break;
    default: break;
  }
}

void probeAfterEvent() {
  const uint32_t flags = op_ctrlGetStateFlags();
  if (flags != g_lastFlags) {
    g_lastFlags = flags;
    say("state 0x%x%s", flags, flagText(flags).c_str());
  }
  // The counter may tick while the batch is still being queued (the forwarding thread took the
  // first command before the second was in): the batch is through when the queue is empty too.
  if (g_batchRunning && commandGetLowQueueDrainCount() != g_batchDrains && commandGetLowQueueCount() == 0) {
    g_batchRunning = false;
    say("batch drained");
  }
}

bool probeCommand(const std::string& line, std::string& answer, bool& quit) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word)) {
    answer = "empty line";
    return false;
  }
  std::vector<long> n;
  const long kId = 65535;
  auto sent = [&](bool ok) {
    if (!ok) answer = "not sent";
    return ok;
  };
  if (word == "quit") {
    quit = true;
    return true;
  }
  if (word == "status") {
    answer = status();
    return true;
  }
  if (word == "report") {
    commandSetSendFlag();
    return true;
  }
  if (word == "mask" && numbers(in, n, 1, 0, kId)) return sent(commandChangeActiveMask(u16(n[0])));
  if (word == "back") return sent(commandShowPreviousMask());
  if (word == "alarm") {
    std::string what;
    in >> what;
    if (what == "off") return sent(commandSetAlarmMask(kVtcmdNoMask));
    std::istringstream again(what);
    if (numbers(again, n, 1, 0, kId)) return sent(commandSetAlarmMask(u16(n[0])));
  }
  if ((word == "hide" || word == "show") && numbers(in, n, 1, 0, kId))
    return sent(commandHideShowObject(u16(n[0]), word == "show"));
  if ((word == "enable" || word == "disable") && numbers(in, n, 1, 0, kId))
    return sent(commandEnableDisableObject(u16(n[0]), word == "enable"));
  if (word == "number" && numbers(in, n, 2, 0, 0xFFFFFFFFL))
    return sent(n[0] <= kId && commandChangeNumericValue(u16(n[0]), static_cast<uint32_t>(n[1])));
  if (word == "string" && numbers(in, n, 1, 0, kId)) {
    std::string text;
    std::getline(in >> std::ws, text);
    return sent(commandChangeStringValue(u16(n[0]), text.c_str()));
  }
  if (word == "size" && numbers(in, n, 3, 0, kId)) return sent(commandChangeSize(u16(n[0]), u16(n[1]), u16(n[2])));
  if (word == "move" && numbers(in, n, 2, 0, kId) && numbers(in, n, 2, -32768, 32767))
    return sent(commandChangeChildLocation(u16(n[0]), u16(n[1]), static_cast<int16_t>(n[2]), static_cast<int16_t>(n[3])));
  if (word == "position" && numbers(in, n, 2, 0, kId) && numbers(in, n, 2, -32768, 32767))
    return sent(commandChangeChildPosition(u16(n[0]), u16(n[1]), static_cast<int16_t>(n[2]), static_cast<int16_t>(n[3])));
  if (word == "colour" && numbers(in, n, 2, 0, kId)) return sent(commandChangeBackgroundColour(u16(n[0]), n[1] & 0xFF));
  if (word == "attribute" && numbers(in, n, 3, 0, 0xFFFFFFFFL))
    return sent(n[0] <= kId && n[1] <= 255 &&
                commandChangeAttribute(u16(n[0]), static_cast<uint8_t>(n[1]), static_cast<uint32_t>(n[2])));
  if (word == "softkeys" && numbers(in, n, 2, 0, kId))
    return sent(commandChangeSoftKeyMask(1, u16(n[0]), u16(n[1])));
  if (word == "esc") return sent(commandEsc());
  if (word == "beep") return sent(commandControlAudioSignal(1, 1000, 100, 0));
  if (word == "batch" && numbers(in, n, 2, 1, kId)) {
    g_batchDrains = commandGetLowQueueDrainCount();
    const auto start = std::chrono::steady_clock::now();
    commandBeginLowPriority();
    long taken = 0;
    for (long i = 0; i < n[0]; ++i) taken += commandChangeNumericValue(u16(n[1]), static_cast<uint32_t>(i)) ? 1 : 0;
    commandEndLowPriority();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    g_batchRunning = taken > 0;
    char text[96];
    std::snprintf(text, sizeof text, "%ld of %ld queued in %.1f us", taken, n[0], us);
    answer = text;
    return true;
  }
  if (word == "subpool") return subPool(answer);
  if (word == "delete-versions") {
    op_ctrlDeleteStoredPools();
    return true;
  }
  if (word == "next") return sent(conmanwsIsobusMux::conmanwsSwitchToNextVt(0));
  bool handled = false;
  const bool done = menuCommand(word, in, answer, handled);
  if (handled) return done;
  answer = "unknown or incomplete command '" + line + "' (help lists the commands)";
  if (word == "help") {
    answer = probeCommandHelpText();
    return true;
  }
  return false;
}

const char* probeCommandHelp() {
  return "Line commands:\n"
         "  status                      state word, VT, masks, label, queues\n"
         "  mask ID | back              show a data mask | the previous one\n"
         "  alarm ID | alarm off        show an alarm mask | back to the data mask\n"
         "  hide ID | show ID | enable ID | disable ID\n"
         "  number ID VALUE | string ID TEXT | colour ID C | attribute ID AID VALUE\n"
         "  size ID W H | move PARENT CHILD DX DY | position PARENT CHILD X Y\n"
         "  softkeys MASK KEYS | esc | beep\n"
         "  report                      the next command's transmission is reported\n"
         "  batch N ID                  N numeric values in one low-priority block\n"
         "  subpool                     a new object, sent with the next sub pool\n"
         "  delete-versions             forget the VTs the pool was completed on\n"
         "  next                        move on to the next VT\n"
         "  quit\n";
}

std::string probeCommandHelpText() {
  std::string text = probeCommandHelp();
  const size_t quit = text.rfind("  quit\n");
  return text.insert(quit != std::string::npos ? quit : text.size(), menuCommandHelp());
}

}  // namespace probe
