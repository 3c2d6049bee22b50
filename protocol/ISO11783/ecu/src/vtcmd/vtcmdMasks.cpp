// The encoder's instances: the table, the bound pool, the shown data and alarm masks, the mask history and the mask-change hook.
#include <new>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmdState.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace vtcmdstate {

std::vector<TInstance>& table() {
  static std::vector<TInstance> instances;
  return instances;
}

TInstance* instance(uint16_t index) {
  std::vector<TInstance>& t = table();
  return index < t.size() ? &t[index] : nullptr;
}

}  // namespace vtcmdstate

using vtcmdstate::TInstance;

namespace {

// Calls the hook with a fresh notice; whether it vetoed.
bool callHook(TInstance& in, uint32_t phase, uint16_t maskId) {
  if (in.hook == nullptr) return false;
  TVtMaskChange notice;
  notice.phase = phase;
  in.hook(maskId, notice);
  return notice.veto != 0;
}

void push(TInstance& in, uint16_t maskId) {
  if (in.historyCapacity == 0) return;
  in.historyNewest = static_cast<uint16_t>((in.historyNewest + 1) % in.historyCapacity);
  in.history[in.historyNewest] = maskId;
  if (in.historyCount < in.historyCapacity) ++in.historyCount;
}

uint16_t peek(const TInstance& in, uint16_t depth) {
  if (in.historyCapacity == 0 || depth >= in.historyCount) return kVtcmdNoMask;
  const uint32_t at = (static_cast<uint32_t>(in.historyNewest) + in.historyCapacity - depth % in.historyCapacity) %
                      in.historyCapacity;
  return in.history[at];
}

uint16_t pop(TInstance& in) {
  if (in.historyCapacity == 0 || in.historyCount == 0) return kVtcmdNoMask;
  const uint16_t mask = peek(in, 0);
  in.historyNewest = static_cast<uint16_t>(in.historyNewest == 0 ? in.historyCapacity - 1 : in.historyNewest - 1);
  --in.historyCount;
  return mask;
}

}  // namespace

bool vtcmdInit(uint16_t count) {
  std::vector<TInstance>& t = vtcmdstate::table();
  t.clear();
  try {
    t.resize(count);
  } catch (const std::bad_alloc&) {
    t.clear();
    return false;
  }
  return true;
}

bool vtcmdInitHistory(uint16_t index, uint16_t capacity) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr) return false;
  in->workingSetId = kVtcmdNoMask;
  in->activeMask = kVtcmdNoMask;
  in->historyCount = 0;
  in->historyNewest = 0;
  try {
    in->history.assign(capacity, kVtcmdNoMask);
    in->historyCapacity = capacity;
  } catch (const std::bad_alloc&) {
    in->history.clear();
    in->historyCapacity = 0;
    return false;
  }
  return true;
}

bool vtcmdSetObjectPool(uint16_t index, ObjectPool* pool) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr) return false;
  in->pool = pool;
  in->workingSetId = kVtcmdNoMask;
  in->activeMask = kVtcmdNoMask;
  if (pool != nullptr) {
    if (const isoobjWorkingSet* ws = pool->GetWorkingSetObject(true)) {
      in->workingSetId = ws->getObjectId();
      in->activeMask = ws->GetActiveMask();
    }
  }
  in->alarmMask = kVtcmdNoMask;
  return true;
}

ObjectPool* vtcmdGetObjectPool(uint16_t index) {
  TInstance* in = vtcmdstate::instance(index);
  return in != nullptr ? in->pool : nullptr;
}

bool vtcmdSetMaskChangeHook(uint16_t index, TVtMaskChangeHook hook) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr) return false;
  in->hook = hook;
  return true;
}

bool vtcmdChangeActiveMask(uint16_t index, uint8_t flag, uint16_t maskId) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr) return false;
  if (in->shownMask != kVtcmdNoMask) callHook(*in, kMaskPhaseBeforeSend, in->shownMask);
  in->shownMask = maskId;
  TIsoCommand c;
  c.functionCode = IsoVtCode::kChangeActiveMask;
  c.changeActiveMask.workingSetId = in->workingSetId;
  c.changeActiveMask.maskId = maskId;
  const bool sent = vtcmdSend(index, flag, c);
  if (maskId != kVtcmdNoMask) callHook(*in, kMaskPhaseAfterSend, maskId);
  return sent;
}

bool vtcmdSetActiveMask(uint16_t index, uint16_t maskId) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr) return false;
  in->activeMask = maskId;
  if (in->alarmMask != kVtcmdNoMask) return true;
  return vtcmdChangeActiveMask(index, 0, maskId);
}

bool vtcmdShowDataMask(uint16_t index, uint16_t maskId) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr) return false;
  if (in->hook != nullptr) {
    if (callHook(*in, kMaskPhaseLeave, in->activeMask)) return false;
    if (callHook(*in, kMaskPhaseEnter, maskId)) return false;
  }
  if (in->historyCapacity > 0 && maskId != in->activeMask) push(*in, in->activeMask);
  return vtcmdSetActiveMask(index, maskId);
}

bool vtcmdShowPreviousMask(uint16_t index) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr) return false;
  // A hook that went back again from inside a back step would show the mask below for a moment
  // and lose it from the history.
  if (in->goingBack) {
    CDEBUG_LOG(LEV_WARNING, "cVtCmd", "Back to the previous mask refused while going back");
    return false;
  }
  struct TBackStep {
    bool& flag;
    explicit TBackStep(bool& f) : flag(f) { flag = true; }
    ~TBackStep() { flag = false; }
  } step(in->goingBack);
  if (in->hook != nullptr && callHook(*in, kMaskPhaseLeave, in->activeMask)) return false;
  const uint16_t mask = pop(*in);
  callHook(*in, kMaskPhaseBackTaken, mask);
  if (mask == kVtcmdNoMask) return false;
  const bool shown = vtcmdSetActiveMask(index, mask);
  if (shown) callHook(*in, kMaskPhaseBackDone, mask);
  return shown;
}

bool vtcmdSetAlarmMask(uint16_t index, uint16_t maskId) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr || maskId == in->alarmMask) return false;
  in->alarmMask = maskId;
  return vtcmdChangeActiveMask(index, 0, maskId != kVtcmdNoMask ? maskId : in->activeMask);
}

uint16_t vtcmdGetActiveMask(uint16_t index) {
  TInstance* in = vtcmdstate::instance(index);
  return in != nullptr ? in->activeMask : kVtcmdNoMask;
}

uint16_t vtcmdGetAlarmMask(uint16_t index) {
  TInstance* in = vtcmdstate::instance(index);
  return in != nullptr ? in->alarmMask : kVtcmdNoMask;
}

uint16_t vtcmdGetShownMask(uint16_t index) {
  TInstance* in = vtcmdstate::instance(index);
  return in != nullptr ? in->shownMask : kVtcmdNoMask;
}

bool vtcmdPushDataMask(uint16_t index, uint16_t maskId) {
  TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr || in->historyCapacity == 0) return false;
  push(*in, maskId);
  return true;
}

uint16_t vtcmdPopDataMask(uint16_t index) {
  TInstance* in = vtcmdstate::instance(index);
  return in != nullptr ? pop(*in) : kVtcmdNoMask;
}

uint16_t vtcmdPeekDataMask(uint16_t index) {
  TInstance* in = vtcmdstate::instance(index);
  return in != nullptr ? peek(*in, 0) : kVtcmdNoMask;
}

uint16_t vtcmdGetDataMaskHistory(uint16_t index, uint16_t depth) {
  TInstance* in = vtcmdstate::instance(index);
  return in != nullptr ? peek(*in, depth) : kVtcmdNoMask;
}

// ---------------------------------------------------------------- queue control

bool vtcmdSetLowPriority(uint16_t index, bool low) {
  return vtcmdstate::instance(index) != nullptr && conmanwsIsobusMux::conmanwsSetLowPriority(index, low);
}

bool vtcmdBeginLowPriority(uint16_t index) {
  return vtcmdstate::instance(index) != nullptr && conmanwsIsobusMux::conmanwsBeginLowPriority(index);
}

bool vtcmdEndLowPriority(uint16_t index) {
  return vtcmdstate::instance(index) != nullptr && conmanwsIsobusMux::conmanwsEndLowPriority(index);
}

uint16_t vtcmdGetTxQueueFree(uint16_t index) {
  return vtcmdstate::instance(index) != nullptr ? conmanwsIsobusMux::conmanwsGetTxQueueFree(index) : 0;
}

uint16_t vtcmdGetTxQueueCount(uint16_t index) {
  return vtcmdstate::instance(index) != nullptr ? conmanwsIsobusMux::conmanwsGetTxQueueCount(index) : 0;
}

uint16_t vtcmdGetLowQueueCount(uint16_t index) {
  return vtcmdstate::instance(index) != nullptr ? conmanwsIsobusMux::conmanwsGetLowQueueCount(index) : 0;
}

uint32_t vtcmdGetStdQueueDrainCount(uint16_t index) {
  return vtcmdstate::instance(index) != nullptr ? conmanwsIsobusMux::conmanwsGetStdQueueDrainCount(index) : 0;
}

uint32_t vtcmdGetLowQueueDrainCount(uint16_t index) {
  return vtcmdstate::instance(index) != nullptr ? conmanwsIsobusMux::conmanwsGetLowQueueDrainCount(index) : 0;
}
