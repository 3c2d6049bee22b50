// Fuzz target: the VT client's handling of what the VT sends: the pool control's answers and silences, VT Status, transfer reports, the VT's coming and going, the daemon's, sub pools, time, and the operator's input into the working-set menu with its access code, as one sequence of messages and time steps per input, on the program's own pool.
//
// A stand-in VT may answer every command the client sends (the input's first two bytes say how:
// refusing to load or delete a stored version, short of memory, rejecting or ignoring the end
// of the pool, losing transfer reports...; later records change its ways and the requests it
// leaves unanswered). After every step everything runs until nothing moves; a client that keeps
// sending without a new input has started a round of requests without end, and that is a
// finding, as is a crash or a sanitizer report. At rest the client must keep: one pool transfer
// at a time, memory granted only when asked for, every request to the VT awaited under its
// running time-out (the version requests' or Get Memory's), nothing of the pool control sent
// once the client has taken in that the VT went, and no negotiation left with a VT that went.
//
// Time is the target's own: the 100 ms, 500 ms (the application's sub-pool step) and 1000 ms
// steps and the client's one-shot timers run as a clock of 100 ms ticks moves on.
//
// Input: two bytes of VT behaviour (bit 7 of the second: a small pool of a dozen objects in
// place of the program's, without the menu, for many more runs a second), then records of 9
// bytes: kind (mod 16), 8 payload bytes p0 to p7:
//   0  the VT comes (3 connections at most)        8  the menu opens (p0 bit 0: Main, else Help)
//   1  the VT goes                                 9  operator input on the VT (soft keys, buttons,
//   2  any message of the VT, as it comes             touches, selection, Esc, values; p4 bit 7 of a
//   3  VT Status (p0 bit 0: ours shown, bit 1:        value: the access code)
//      no mask; p1-2 the mask; p3 busy codes)      10 a Language command
//   4  a second passes                             11 a Get Versions answer
//   5  a running time-out goes off now             12 the VT's ways: p0 toggles the behaviour
//      (p0 bit 0: the version requests')              bits, p1 bits 0-5 the requests it leaves
//   6  the daemon: p0 bit 0 registered, bit 1         unanswered from now on (Get Versions, Delete,
//      its socket up for the next connect step         Load, Store, Get Memory, End of Pool), p2
//   7  a transfer report again (p0: its kind)         the Store answer's error (mod 3)
//  13  the application asks for objects to be uploaded (a sub pool): p0 mod 4 of them, each
//      from p1-7: one of the pool's own or any id
//  14  the application's connect step, p0 mod 16 + 1 times
//  15  time passes: p0 mod 64 + 1 ticks of 100 ms, or of a second with p1 bit 0
// link: isoecu corrimalpool isobase objpool swfile base linuxbase rtkernel
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "apps/corrimal/pool/corrimalPool.h"
#include "base/src/datastore/datastore.h"
#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenuState.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/ecu/tests/vtcFakeLink.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace vtctest;
using fuzzsupport::expect;

namespace {

// Rounds of one step before the client counts as never coming to rest: a whole connection with
// a VT that answers at once takes a few dozen.
constexpr int kRoundLimit = 400;
// VT connections per input: each one creates the whole pool.
constexpr int kConnectionLimit = 3;

// The stand-in VT's ways (bits of the input's first byte).
enum : uint8_t {
  kAnswers = 0x01,
  kRefusesLoad = 0x02,
  kKeepsDeleted = 0x04,
  kShortOfMemory = 0x08,
  kRejectsPool = 0x10,
  kIgnoresEndOfPool = 0x20,
  kLosesReports = 0x40,
  kFailsTransfers = 0x80,
};

// The requests the VT may leave unanswered (bits of Vt::leaves).
enum : uint8_t {
  kLeavesGetVersions = 0x01,
  kLeavesDelete = 0x02,
  kLeavesLoad = 0x04,
  kLeavesStore = 0x08,
  kLeavesGetMemory = 0x10,
  kLeavesEndOfPool = 0x20,
};

struct Vt {
  uint8_t ways = 0;
  uint8_t leaves = 0;  // the requests it leaves unanswered (kLeaves...)
  uint8_t storeError = 0;
  // The last Get Memory had an answer (a VT short of memory answers without granting any).
  bool memoryAnswered = false;
  std::vector<std::string> stored;
  size_t seen = 0;
  Bytes lastPool;

  static std::string label(const TIsoVersionLabel& l) { return std::string(l.text, strnlen(l.text, 7)); }

  void respond(FakeLink& link, TIsoCommand& r) {
    uint8_t bytes[256];
    const uint16_t n = isoResponseEncode(r, bytes, sizeof bytes);
    if (n != 0) link.push(kFromVt, kVtHandle, kOwnHandle, Bytes(bytes, bytes + n));
  }

  void answer(FakeLink& link) {
    while (seen < link.sent.size()) {
      const Bytes s = link.sent[seen++].data;
      if (s.empty()) continue;
      if (s[0] == IsoVtCode::kGetMemory) memoryAnswered = false;
      if (s[0] == 17) {
        lastPool = s;
        if ((ways & kLosesReports) == 0)
          link.push(kToVt, kOwnHandle, kVtHandle, s, (ways & kFailsTransfers) != 0 ? MuxStatusTimedOut : MuxStatusSent);
        continue;
      }
      if ((ways & kAnswers) != 0) take(link, s);
    }
  }

  bool ignored(uint8_t code) const {
    switch (code) {
      case IsoVtCode::kGetVersions: return (leaves & kLeavesGetVersions) != 0;
      case IsoVtCode::kDeleteVersion: return (leaves & kLeavesDelete) != 0;
      case IsoVtCode::kLoadVersion: return (leaves & kLeavesLoad) != 0;
      case IsoVtCode::kStoreVersion: return (leaves & kLeavesStore) != 0;
      case IsoVtCode::kGetMemory: return (leaves & kLeavesGetMemory) != 0;
      case IsoVtCode::kEndOfObjectPool: return (leaves & kLeavesEndOfPool) != 0;
      default: return false;
    }
  }

  void take(FakeLink& link, const Bytes& s) {
    TIsoCommand c;
    if (isoCommandDecode(c, s.data(), s.size()) == 0) return;
    if (ignored(c.functionCode)) {
      isoCommandRelease(c);
      return;
    }
    TIsoCommand r;
    r.functionCode = c.functionCode;
    switch (c.functionCode) {
      case IsoVtCode::kGetVersions: {
        r.functionCode = IsoVtCode::kGetVersionsResponse;
        std::vector<TIsoVersionLabel> labels(stored.size());
        for (size_t i = 0; i < stored.size(); ++i) {
          std::memset(labels[i].text, 0, 8);
          std::memcpy(labels[i].text, stored[i].data(), std::min<size_t>(7, stored[i].size()));
        }
        r.getVersions.count = static_cast<uint8_t>(labels.size());
        r.getVersions.labels = labels.data();
        respond(link, r);
        r.getVersions.labels = nullptr;
        break;
      }
      case IsoVtCode::kDeleteVersion: {
        const std::string l = label(c.version.label);
        if ((ways & kKeepsDeleted) == 0) stored.erase(std::remove(stored.begin(), stored.end(), l), stored.end());
        r.version = c.version;
        r.version.errorCode = (ways & kKeepsDeleted) != 0 ? 1 : 0;
        respond(link, r);
        break;
      }
      case IsoVtCode::kLoadVersion: {
        const std::string l = label(c.version.label);
        r.version = c.version;
        const bool there = std::find(stored.begin(), stored.end(), l) != stored.end();
        r.version.errorCode = there && (ways & kRefusesLoad) == 0 ? 0 : 1;
        respond(link, r);
        break;
      }
      case IsoVtCode::kStoreVersion: {
        const std::string l = label(c.version.label);
        if (storeError == 0 && std::find(stored.begin(), stored.end(), l) == stored.end() && stored.size() < 8)
          stored.push_back(l);
        r.version = c.version;
        r.version.errorCode = storeError;
        respond(link, r);
        break;
      }
      case IsoVtCode::kGetMemory:
        r.getMemory.vtVersion = 4;
        r.getMemory.enoughMemory = (ways & kShortOfMemory) == 0;
        respond(link, r);
        memoryAnswered = true;
        break;
      case IsoVtCode::kEndOfObjectPool:
        if ((ways & kIgnoresEndOfPool) != 0) break;
        r.endOfObjectPool.errorCode = (ways & kRejectsPool) != 0 ? 1 : 0;
        r.endOfObjectPool.faultyObjectId = 0xFFFF;
        r.endOfObjectPool.faultyParentId = 0xFFFF;
        respond(link, r);
        break;
      default:
        break;
    }
    isoCommandRelease(c);
  }
};

// A working set, two data masks, an alarm mask, a text with its font, a rectangle and a soft-key
// mask of four keys.
struct SmallPool {
  Bytes bytes;
  TObjPoolDescriptor descriptor{};
  SmallPool() {
    using pooltest::Rec;
    std::vector<Bytes> records;
    records.push_back(Rec(1000, 0).u8(1).u8(1).u16(2000).u8(0).u8(0).u8(0));
    records.push_back(Rec(2000, 1).u8(0).u16(4000).u8(2).u8(0).children({{3000, 10, 10}, {3100, 10, 40}}));
    records.push_back(Rec(2001, 1).u8(0).u16(4000).u8(1).u8(0).children({{3000, 20, 20}}));
    records.push_back(Rec(2100, 2).u8(1).u16(0xFFFF).u8(1).u8(0).u8(0).u8(0));
    records.push_back(Rec(3000, 11).u16(100).u16(20).u8(1).u16(6000).u8(0).u16(0xFFFF).u8(0).u16(5).text("hello").u8(0));
    records.push_back(Rec(6000, 23).u8(0).u8(2).u8(0).u8(0).u8(0));
    records.push_back(Rec(3100, 14).u16(6100).u16(40).u16(20).u8(0).u16(0xFFFF).u8(0));
    records.push_back(Rec(6100, 24).u8(1).u8(1).u16(0xFFFF).u8(0));
    Rec keys(4000, 4);
    keys.u8(0).u8(4).u8(0);
    for (uint16_t k = 0; k < 4; ++k) keys.u16(static_cast<uint16_t>(4001 + k));
    const Bytes head = pooltest::poolOf(records);
    records.push_back(keys);
    for (uint16_t k = 0; k < 4; ++k)
      records.push_back(Rec(static_cast<uint16_t>(4001 + k), 5).u8(0).u8(static_cast<uint8_t>(k + 1)).u8(0).u8(0));
    bytes = pooltest::poolOf(records);
    descriptor.minimumVtVersion = 3;
    descriptor.softKeyWidth = 60;
    descriptor.softKeyHeight = 60;
    descriptor.maskSize = 200;
    descriptor.poolSize = static_cast<uint32_t>(bytes.size());
    descriptor.poolData = bytes.data();
    descriptor.objectCount = static_cast<uint32_t>(records.size());
    descriptor.softKeyAreaStart = static_cast<uint32_t>(head.size());
  }
};

Vt& vt() {
  static Vt v;
  return v;
}

// The operator's access code of the OEM settings in the data store, as the program keeps it.
constexpr uint32_t kAccessCodeItem = 97;
constexpr uint16_t kAccessCode = 9090;
constexpr uint16_t kOemSettingsMask = 1009;

// The function codes the pool control sends (pool transfer, End of Object Pool, Get Memory,
// Store, Load and Delete Version, Get Versions).
bool isPoolControlCode(uint8_t code) {
  return code == 17 || code == 18 || code == 192 || code == 208 || code == 209 || code == 210 || code == 223;
}

// The target's clock and the client's running one-shot timers (event -> when it goes off).
struct Clock {
  uint64_t nowMs = 0;
  std::map<uint32_t, uint64_t> due;
};
Clock& timeline() {
  static Clock c;
  return c;
}
bool timerStart(int32_t, uint32_t event, uint32_t ms) {
  timeline().due[event] = timeline().nowMs + ms;
  return true;
}
bool timerStop(int32_t, uint32_t event) {
  timeline().due.erase(event);
  return true;
}

// What an input reached of the paths that take many steps (for NOZZLE_FUZZ_TRACE), and what the
// checks need to know across steps.
struct Seen {
  bool gone = false;        // the client has taken in that the VT went
  size_t goneFrom = 0;      // the link's refused sends up to then
  bool codePopup = false;
  bool oemSettings = false;  // the access code opened the OEM settings
  uint32_t subPools = 0;  // built and on their way
  bool storeAsked = false, storeUnanswered = false;
  bool loadAsked = false, loadUnanswered = false;
  size_t poolsSent = 0;
  uint64_t lastPoolMs = 0;
  uint64_t longestPoolGapMs = 0;  // between two pool transfers of one connection
};
Seen& seen() {
  static Seen s;
  return s;
}

TEcuCtrlApplication application() {
  TEcuCtrlApplication a;
  a.applscrInit = [](bool) {
    commandSetMaskChangeHook([](uint16_t mask, TVtMaskChange& notice) {
      if (mask == kIsowsMenuMask) isowsmenuHandleInput(isowsmenuMaskChangeRecord(notice.phase));
    });
    return true;
  };
  a.applscrFinalizePool = [] {
    isowsmenuSetupPool(op_ctrlGetObjectPool());
    return true;
  };
  a.applscrVtInputHandler = [](TIsoCommand& r) {
    if (commandGetActiveMask() == kIsowsMenuMask) isowsmenuHandleInput(r);
  };
  a.events = testEvents();
  return a;
}

FakeLink* link() { return linkSlot(); }

// One round: the VT answers, every received message is handed in, every posted event handled.
bool round() {
  FakeLink* l = link();
  const size_t before = l->sent.size();
  vt().answer(*l);
  bool moved = l->sent.size() != before;
  while (conmanwsIsobusMux::conmanwsUpdate(0)) moved = true;
  std::deque<std::pair<uint32_t, uint32_t>> events;
  events.swap(queue().posted);
  for (const auto& e : events) {
    ecu_ctrlExecuteEvents(e.first, e.second);
    moved = true;
  }
  return moved || l->sent.size() != before || !l->inbox.empty();
}

void observe();

void settle() {
  for (int i = 0; i < kRoundLimit; ++i)
    if (!round()) {
      observe();
      return;
    }
  fuzzsupport::fail("the VT client never comes to rest: a round of requests without end");
}

// One tick of 100 ms: the application's steps that fall in it, then the timers that run out.
void tick() {
  Clock& c = timeline();
  c.nowMs += 100;
  ecu_ctrlExecuteEvents(kEv100ms, 0);
  if (c.nowMs % 500 == 0 && op_ctrlUploadPendingSubpool() && op_ctrlGetSubPool() != nullptr) ++seen().subPools;
  if (c.nowMs % 1000 == 0) ecu_ctrlExecuteEvents(kEv1000ms, 0);
  std::vector<uint32_t> due;
  for (const auto& t : c.due)
    if (t.second <= c.nowMs) due.push_back(t.first);
  for (const uint32_t event : due) {
    c.due.erase(event);
    ecu_ctrlExecuteEvents(event, 0);
  }
  settle();
}

void advance(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; ++i) tick();
}

void observe() {
  const uint32_t flags = op_ctrlGetStateFlags();
  Seen& s = seen();
  const TIsoWsMenuStatus menu = isowsmenuGetStatus();
  s.codePopup = s.codePopup || menu.popupShown;
  s.oemSettings = s.oemSettings || commandGetActiveMask() == kOemSettingsMask;
  const bool storing = (flags & OPCTRL_SF_STORE_REQUESTED) != 0;
  if (s.storeAsked && !storing && (vt().leaves & kLeavesStore) != 0 && (flags & OPCTRL_SF_INIT_COMPLETED) != 0)
    s.storeUnanswered = true;
  s.storeAsked = storing;
  const bool loading = (flags & OPCTRL_SF_LOAD_REQUESTED) != 0;
  if (s.loadAsked && !loading && (vt().leaves & kLeavesLoad) != 0 && (flags & OPCTRL_SF_VT_CONNECTED) != 0)
    s.loadUnanswered = true;
  s.loadAsked = loading;
  const FakeLink* l = link();
  for (; s.poolsSent < l->sent.size(); ++s.poolsSent) {
    if (l->sent[s.poolsSent].data.empty() || l->sent[s.poolsSent].data[0] != 17) continue;
    if (s.lastPoolMs != 0) s.longestPoolGapMs = std::max(s.longestPoolGapMs, timeline().nowMs - s.lastPoolMs);
    s.lastPoolMs = timeline().nowMs;
  }
}

void checkState() {
  const uint32_t flags = op_ctrlGetStateFlags();
  const uint32_t sending = flags & OPCTRL_SF_SENDING_MASK;
  expect((sending & (sending - 1)) == 0, "two pool transfers at once");
  expect((flags & OPCTRL_SF_MEMORY_GRANTED) == 0 || (flags & OPCTRL_SF_MEMORY_REQUESTED) != 0,
         "memory granted without a request");
  const Seen& s = seen();
  if (s.gone) {
    const std::vector<Bytes>& refused = link()->refusedAbsent;
    for (size_t i = s.goneFrom; i < refused.size(); ++i)
      expect(refused[i].empty() || !isPoolControlCode(refused[i][0]), "the pool control sends to a VT that went");
    expect((flags & ~OPCTRL_SF_KEEP_MASK) == 0, "a negotiation left with a VT that went");
    return;
  }
  if ((flags & OPCTRL_SF_VT_CONNECTED) == 0) return;
  // A request to the VT is answered or times out: one that is awaited has its time-out running.
  const bool deletions = (flags & OPCTRL_SF_DELETE_STORED_VERSIONS) != 0 && (flags & OPCTRL_SF_GET_VERSIONS_PENDING) == 0;
  const bool versionAwaited =
      deletions || (flags & (OPCTRL_SF_GET_VERSIONS_PENDING | OPCTRL_SF_LOAD_REQUESTED | OPCTRL_SF_STORE_REQUESTED)) != 0;
  if (versionAwaited)
    expect(timeline().due.count(kEvVersionTimeout) != 0, "a version request awaited without its time-out");
  if ((flags & (OPCTRL_SF_MEMORY_REQUESTED | OPCTRL_SF_MEMORY_GRANTED)) == OPCTRL_SF_MEMORY_REQUESTED && !vt().memoryAnswered)
    expect(timeline().due.count(kEvMemoryTimeout) != 0, "Get Memory awaited without its time-out");
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The button of the menu row that shows an entry (65535 when none does).
uint16_t rowButtonOf(uint32_t entry) {
  for (uint32_t row = 0; row < 16; ++row)
    if (isowsmenuGetRowEntry(row) == entry) return isowsmenuGetRowButton(row);
  return 0xFFFF;
}

// The menu's own objects, so that input reaches them more often than by chance.
uint16_t menuObject(const uint8_t* p) {
  static const uint16_t keys[] = {5013, 5014, 5015, 5016, 5018, kIsowsMenuMask};
  switch (p[0] % 6) {
    case 0: return keys[p[1] % (sizeof keys / sizeof keys[0])];
    case 1: return isowsmenuGetRowButton(p[1] % 16);
    case 2: return isowsmenuGetRowContainer(p[1] % 16);
    case 3: return rowButtonOf(p[1] % 12);
    case 4: return isowsmenuGetCodeInputId();
    default: return u16(p + 1);
  }
}

void vtInput(const uint8_t* p) {
  TIsoCommand r;
  switch (p[0] % 6) {
    case 0:
      r.functionCode = IsoVtCode::kSoftKeyActivation;
      r.keyActivation.objectId = menuObject(p + 1);
      r.keyActivation.parentObjectId = kIsowsMenuMask;
      r.keyActivation.activationCode = p[4] % 4;
      break;
    case 1:
      r.functionCode = IsoVtCode::kButtonActivation;
      r.keyActivation.objectId = menuObject(p + 1);
      r.keyActivation.parentObjectId = kIsowsMenuMask;
      r.keyActivation.activationCode = p[4] % 4;
      break;
    case 2:
      r.functionCode = IsoVtCode::kPointingEvent;
      r.pointingEvent.x = u16(p + 1);
      r.pointingEvent.y = u16(p + 3);
      r.pointingEvent.touchState = p[5] % 3;
      break;
    case 3:
      r.functionCode = IsoVtCode::kVtSelectInputObject;
      r.vtSelectInputObject.objectId = menuObject(p + 1);
      r.vtSelectInputObject.selection = p[4] & 1;
      r.vtSelectInputObject.openForInput = (p[4] >> 1) & 1;
      break;
    case 4:
      r.functionCode = IsoVtCode::kVtEsc;
      r.vtEsc.objectId = menuObject(p + 1);
      r.vtEsc.errorCode = p[4];
      break;
    default:
      r.functionCode = IsoVtCode::kVtChangeNumericValue;
      r.vtChangeNumericValue.objectId = menuObject(p + 1);
      r.vtChangeNumericValue.value =
          (p[4] & 0x80) != 0 ? kAccessCode : static_cast<uint32_t>(p[4] | p[5] << 8 | p[6] << 16 | p[7] << 24);
      break;
  }
  uint8_t bytes[64];
  const uint16_t n = isoResponseEncode(r, bytes, sizeof bytes);
  if (n != 0) link()->push(kFromVt, kVtHandle, kOwnHandle, Bytes(bytes, bytes + n));
}

void status(const uint8_t* p) {
  link()->status.activeWs = (p[0] & 1) != 0 ? kOwnHandle : static_cast<uint16_t>(kVtHandle + 1);
  const uint16_t mask = (p[0] & 2) != 0 ? 0xFFFF : u16(p + 1);
  link()->push(kFromVt, kVtHandle, IsoHandle::kGlobal,
               {IsoVtCode::kVtStatus, 0x80, static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8), 0xFF, 0xFF,
                p[3], 0xFF});
}

// A Get Versions answer whose labels may be the pool's own.
void versions(const uint8_t* p) {
  char own[8];
  op_ctrlMakeVersionLabel(own);
  const uint8_t count = p[0] % 4;
  Bytes m = {IsoVtCode::kGetVersionsResponse, count};
  for (uint8_t i = 0; i < count; ++i) {
    Bytes text((p[1] >> i & 1) != 0 ? Bytes(own, own + 7) : Bytes(p + 1, p + 8));
    m.insert(m.end(), text.begin(), text.end());
  }
  if ((p[0] & 0x80) != 0 && m.size() > 3) m.resize(m.size() - 3);  // cut short
  link()->push(kFromVt, kVtHandle, kOwnHandle, m);
}

// Objects the application created after the upload, for a sub pool: ids of both pools (the
// small one's, the program's Home and its keys, the menu mask), or any id.
void uploadObjects(const uint8_t* p) {
  static const uint16_t known[] = {1000, 2000, 2001, 2100, 3000, 3100, 4000, 4001, 6000, 1002, 4002, 5000, 5019, kIsowsMenuMask};
  uint16_t ids[4];
  const uint16_t count = static_cast<uint16_t>(p[0] % 4 + 1);
  for (uint16_t i = 0; i < count; ++i)
    ids[i] = (p[1 + i] & 0x80) != 0 ? u16(p + 4 + i % 3) : known[p[1 + i] % (sizeof known / sizeof known[0])];
  if (op_ctrlUploadObjects(ids, count) && op_ctrlGetSubPool() != nullptr) ++seen().subPools;
}

void start(bool small) {
  static const SmallPool smallPool;
  queue() = Queue();
  vt() = Vt();
  timeline() = Clock();
  seen() = Seen();
  vtclientSetQueue({recordPost, timerStart, timerStop});
  nextSocketUp() = true;
  datastoreInitEx(2);
  datastoreSetUint16(kAccessCodeItem, kAccessCode);
  xlateSetBasePath("");
  isowsmenustate::menu() = isowsmenustate::TMenu();
  isowsmenuInit();
  conmanwsIsobusMux::conmanwsSetLinkFactory(makeFakeLink);
  conmanwsIsobusMux::conmanwsCreate(1);
  vtcmdInit(1);
  if (small) op_ctrlSetPoolDescriptors(&smallPool.descriptor, 1);
  else op_ctrlSetPoolDescriptors(kCorrimalPoolDescriptors, kCorrimalPoolDescriptorCount);
  ecu_ctrlSetApplication(application());
  expect(ecu_ctrlInit(true, 0x12345), "ECU control does not start");
  expect(link() != nullptr, "no link");
  link()->registered = true;
}

void stop() {
  ecu_ctrlExit();
  // The forwarding queues that ECU control's start-up registered with the network management
  // go with it, as at the program's end: else every input would add two.
  netmanShutdown();
  commandSetMaskChangeHook(nullptr);
  op_ctrlSetPoolDescriptors(nullptr, 0);
  conmanwsIsobusMux::conmanwsDestroy();
  conmanwsIsobusMux::conmanwsSetLinkFactory(nullptr);
  vtclientSetQueue({});
  linkSlot() = nullptr;
}

void arrive() {
  FakeLink* l = link();
  l->vtPresent = true;
  l->language = vtLanguage();
  l->caps = vtCaps();
  l->caps.maskWidth = l->caps.maskHeight = 200;
  l->status.activeWs = kOwnHandle;
  l->status.dataMask = 1000;
  l->notify(WsmNotifyVtPropertiesComplete);
  seen().gone = false;
  seen().lastPoolMs = 0;
}

void leave() {
  FakeLink* l = link();
  l->vtPresent = false;
  l->notify(WsmNotifyVtDropped);
  // What came before the notice, then the notice itself: from here on the client knows.
  while (conmanwsIsobusMux::conmanwsUpdate(0)) {
  }
  seen().gone = true;
  seen().goneFrom = l->refusedAbsent.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::setUp();
  if (size < 2) return 0;
  start((data[1] & 0x80) != 0);
  vt().ways = data[0];
  vt().storeError = (data[1] & 0x7F) % 3;
  int connections = 0;
  // NOZZLE_FUZZ_TRACE=1: each step's state on standard error, to read an input while reproducing it.
  static const bool trace = std::getenv("NOZZLE_FUZZ_TRACE") != nullptr;
  for (size_t at = 2; at + 9 <= size; at += 9) {
    const uint8_t* p = data + at + 1;
    const uint8_t kind = data[at] % 16;
    switch (kind) {
      case 0:
        if (connections < kConnectionLimit && !link()->vtPresent) {
          ++connections;
          arrive();
        }
        break;
      case 1:
        if (link()->vtPresent) leave();
        break;
      case 2: {
        // Any message of the VT, as it comes.
        Bytes m(p, p + 8);
        link()->push(kFromVt, kVtHandle, (p[1] & 1) != 0 ? kOwnHandle : IsoHandle::kGlobal, m);
        if (m[0] == IsoVtCode::kGetMemory) vt().memoryAnswered = true;
        break;
      }
      case 3: status(p); break;
      case 4: advance(10); break;
      case 5: {
        const uint32_t event = (p[0] & 1) != 0 ? kEvVersionTimeout : kEvMemoryTimeout;
        if (timeline().due.erase(event) != 0) ecu_ctrlExecuteEvents(event, 0);
        break;
      }
      case 6:
        link()->registered = (p[0] & 1) != 0;
        link()->socketUp = (p[0] & 2) != 0;
        break;
      case 7:
        if (!vt().lastPool.empty())
          link()->push(kToVt, kOwnHandle, (p[1] & 1) != 0 ? kVtHandle : static_cast<uint16_t>(kVtHandle + 1),
                       vt().lastPool, p[0] % 3 == 0 ? MuxStatusSent : p[0] % 3 == 1 ? MuxStatusTimedOut : MuxStatusAborted);
        break;
      case 8: isowsmenuOpen((p[0] & 1) != 0 ? kIsowsMenuMain : kIsowsMenuHelp); break;
      case 9: vtInput(p); break;
      case 10:
        link()->language = vtLanguage(static_cast<char>('a' + p[0] % 26), static_cast<char>('a' + p[1] % 26));
        link()->push(0xFE0F, kVtHandle, IsoHandle::kGlobal, {static_cast<uint8_t>(link()->language.languageCode),
                                                              static_cast<uint8_t>(link()->language.languageCode >> 8),
                                                              p[2], p[3], p[4], p[5], 0xFF, 0xFF});
        break;
      case 11: versions(p); break;
      case 12:
        vt().ways ^= p[0];
        vt().leaves = p[1] & 0x3F;
        vt().storeError = p[2] % 3;
        break;
      case 13: uploadObjects(p); break;
      case 14:
        for (int i = 0; i <= p[0] % 16; ++i) conmanwsIsobusMux::conmanwsConnect(0);
        break;
      default: advance((p[0] % 64 + 1) * ((p[1] & 1) != 0 ? 10u : 1u)); break;
    }
    settle();
    checkState();
    if (trace)
      std::fprintf(stderr, "step %u: kind %u, at %llu ms, state word %x, %zu sent\n", static_cast<unsigned>((at - 2) / 9),
                   kind, static_cast<unsigned long long>(timeline().nowMs), op_ctrlGetStateFlags(), link()->sent.size());
  }
  if (trace) {
    const Seen& s = seen();
    std::fprintf(stderr,
                 "reached: code pop-up %d, OEM settings %d, sub pools %u, Store unanswered %d, Load unanswered %d, "
                 "registrations %d, longest wait between pool transfers %llu s\n",
                 s.codePopup, s.oemSettings, s.subPools, s.storeUnanswered, s.loadUnanswered, link()->registrations,
                 static_cast<unsigned long long>(s.longestPoolGapMs / 1000));
  }
  stop();
  return 0;
}
