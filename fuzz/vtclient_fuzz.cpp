// Fuzz target: the VT client's handling of what the VT sends: the pool control's answers, VT Status, transfer reports, the VT's coming and going, the daemon's, and the operator's input into the working-set menu, as one sequence of messages and time steps per input, on the program's own pool.
//
// A stand-in VT may answer every command the client sends (the input's first two bytes say how:
// refusing to load or delete a stored version, short of memory, rejecting or ignoring the end
// of the pool, losing transfer reports...). After every step everything runs until nothing
// moves; a client that keeps sending without a new input has started a round of requests
// without end, and that is a finding, as is a crash or a sanitizer report.
//
// Input: two bytes of VT behaviour (bit 7 of the second: a small pool of a dozen objects in
// place of the program's, without the menu, for many more runs a second), then records of 9
// bytes: kind, 8 payload bytes.
// link: isoecu corrimalpool isobase objpool swfile base linuxbase rtkernel
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "apps/corrimal/pool/corrimalPool.h"
#include "base/src/datastore/datastore.h"
#include "fuzz/fuzzSupport.h"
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

struct Vt {
  uint8_t ways = 0;
  uint8_t storeError = 0;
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
      if (s[0] == 17) {
        lastPool = s;
        if ((ways & kLosesReports) == 0)
          link.push(kToVt, kOwnHandle, kVtHandle, s, (ways & kFailsTransfers) != 0 ? MuxStatusTimedOut : MuxStatusSent);
        continue;
      }
      if ((ways & kAnswers) != 0) take(link, s);
    }
  }

  void take(FakeLink& link, const Bytes& s) {
    TIsoCommand c;
    if (isoCommandDecode(c, s.data(), s.size()) == 0) return;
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

void settle() {
  for (int i = 0; i < kRoundLimit; ++i)
    if (!round()) return;
  fuzzsupport::fail("the VT client never comes to rest: a round of requests without end");
}

void checkState() {
  const uint32_t flags = op_ctrlGetStateFlags();
  const uint32_t sending = flags & OPCTRL_SF_SENDING_MASK;
  expect((sending & (sending - 1)) == 0, "two pool transfers at once");
  expect((flags & OPCTRL_SF_MEMORY_GRANTED) == 0 || (flags & OPCTRL_SF_MEMORY_REQUESTED) != 0,
         "memory granted without a request");
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The menu's own objects, so that input reaches them more often than by chance.
uint16_t menuObject(const uint8_t* p) {
  static const uint16_t keys[] = {5013, 5014, 5015, 5016, 5018, kIsowsMenuMask};
  switch (p[0] % 4) {
    case 0: return keys[p[1] % (sizeof keys / sizeof keys[0])];
    case 1: return isowsmenuGetRowButton(p[1] % 16);
    case 2: return isowsmenuGetRowContainer(p[1] % 16);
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
      r.vtChangeNumericValue.value = static_cast<uint32_t>(p[4] | p[5] << 8 | p[6] << 16 | p[7] << 24);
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

void start(bool small) {
  static const SmallPool smallPool;
  queue() = Queue();
  vt() = Vt();
  vtclientSetQueue({recordPost, recordTimerStart, recordTimerStop});
  nextSocketUp() = true;
  datastoreInitEx(2);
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
}

void leave() {
  link()->vtPresent = false;
  link()->notify(WsmNotifyVtDropped);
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
    switch (data[at] % 12) {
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
        break;
      }
      case 3: status(p); break;
      case 4: ecu_ctrlExecuteEvents(kEv1000ms, 0); break;
      case 5: {
        const uint32_t event = (p[0] & 1) != 0 ? kEvVersionTimeout : kEvMemoryTimeout;
        if (queue().timers.erase(event) != 0) ecu_ctrlExecuteEvents(event, 0);
        break;
      }
      case 6: link()->registered = (p[0] & 1) != 0; break;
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
      default: versions(p); break;
    }
    settle();
    checkState();
    if (trace)
      std::fprintf(stderr, "step %u: kind %u, state word %x, %zu sent\n", static_cast<unsigned>((at - 2) / 9),
                   data[at] % 12u, op_ctrlGetStateFlags(), link()->sent.size());
  }
  stop();
  return 0;
}
