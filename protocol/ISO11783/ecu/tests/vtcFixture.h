// The VT client without sockets or threads of its own: the stand-in link and recorded queue (vtcFakeLink.h), a VT that answers through the message codec, a small pool and the application.
//
// The link (conmanwsSetLinkFactory) keeps what the client sends and hands in what the test or
// the VT puts in its inbox as 1003 packets; the VT decodes each command the link took and
// queues its response; the queue records posted events and running timers, and the test fires
// a timer by handing its event to ECU control. round() moves everything one step, settle()
// until nothing moves: no sleeps anywhere.
#pragma once

#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/src/datastore/datastore.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/ecu/tests/vtcFakeLink.h"
#include "protocol/ISO11783/objpool/tests/support/languageFiles.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"
#include "tests/support/testFolder.h"

namespace vtctest {

// ---------------------------------------------------------------- the VT

// Answers every command the link took since it last looked, through the codec's VT form.
struct FakeVt {
  bool answering = true;
  std::vector<std::string> stored;  // labels of stored versions
  bool enoughMemory = true;
  uint8_t endOfPoolError = 0;
  bool answerEndOfPool = true;
  uint8_t storeError = 0;
  uint8_t deleteError = 0;  // not 0: Delete Version is refused and the version kept
  uint8_t transferKind = MuxStatusSent;  // the report of a pool transfer
  bool reportTransfers = true;
  bool nullLabels = false;               // a Get Versions response whose labels are missing
  enum class TLoadAnswer { Response, Silent, EndOfPool, Refused } loadAnswer = TLoadAnswer::Response;
  std::vector<Bytes> pools;              // every transfer, as sent
  std::vector<std::string> loads, deletes, stores;
  size_t seen = 0;
  // Commands lost on their way: of the function code, those after the first `after` (counted
  // from when it was set) are held, `count` of them (kEvery: all); release() lets them arrive late.
  static constexpr int kEvery = -1;
  struct Loss {
    uint8_t code = 0;
    int after = 0;
    int count = 0;
  } loss;
  std::vector<Sent> held;

  void lose(uint8_t code, int count, int after = 0) { loss = Loss{code, after, count}; }
  // The held commands arrive now, and are answered as any other.
  void release(FakeLink& link) {
    std::vector<Sent> late;
    late.swap(held);
    for (const Sent& s : late) take(link, s);
  }
  bool lost(const Sent& s) {
    if (loss.count == 0 || s.data.empty() || s.data[0] != loss.code) return false;
    if (loss.after > 0) {
      --loss.after;
      return false;
    }
    if (loss.count > 0) --loss.count;
    held.push_back(s);
    return true;
  }

  static std::string label(const TIsoVersionLabel& l) { return std::string(l.text, strnlen(l.text, 7)); }

  void respond(FakeLink& link, TIsoCommand& r) {
    uint8_t bytes[256];
    const uint16_t n = isoResponseEncode(r, bytes, sizeof bytes);
    REQUIRE(n != 0);
    link.push(kFromVt, kVtHandle, kOwnHandle, Bytes(bytes, bytes + n));
  }

  // True when it took something.
  bool answer(FakeLink& link) {
    if (!answering || seen >= link.sent.size()) return false;
    while (seen < link.sent.size()) {
      const Sent s = link.sent[seen++];
      if (!lost(s)) take(link, s);
    }
    return true;
  }

  void take(FakeLink& link, const Sent& s) {
    if (s.data.empty()) return;
    if (s.data[0] == 17) {
      pools.push_back(s.data);
      if (reportTransfers) link.push(kToVt, kOwnHandle, kVtHandle, s.data, transferKind);
      return;
    }
    TIsoCommand c;
    if (isoCommandDecode(c, s.data.data(), s.data.size()) == 0) return;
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
        uint8_t bytes[256];
        const uint16_t n = isoResponseEncode(r, bytes, sizeof bytes);
        REQUIRE(n != 0);
        Bytes message(bytes, bytes + n);
        // Count kept, labels cut off: the decoder then gives a count without labels.
        if (nullLabels && !stored.empty()) message.resize(2);
        link.push(kFromVt, kVtHandle, kOwnHandle, message);
        break;
      }
      case IsoVtCode::kDeleteVersion: {
        const std::string l = label(c.version.label);
        deletes.push_back(l);
        if (deleteError == 0) stored.erase(std::remove(stored.begin(), stored.end(), l), stored.end());
        r.version = c.version;
        r.version.errorCode = deleteError;
        respond(link, r);
        break;
      }
      case IsoVtCode::kLoadVersion: {
        const std::string l = label(c.version.label);
        loads.push_back(l);
        if (loadAnswer == TLoadAnswer::Silent) break;
        if (loadAnswer == TLoadAnswer::EndOfPool) {
          endOfPool(link, 0);
          break;
        }
        r.version = c.version;
        const bool there = std::find(stored.begin(), stored.end(), l) != stored.end();
        r.version.errorCode = there && loadAnswer != TLoadAnswer::Refused ? 0 : 1;
        respond(link, r);
        break;
      }
      case IsoVtCode::kStoreVersion: {
        const std::string l = label(c.version.label);
        stores.push_back(l);
        if (storeError == 0 && std::find(stored.begin(), stored.end(), l) == stored.end()) stored.push_back(l);
        r.version = c.version;
        r.version.errorCode = storeError;
        respond(link, r);
        break;
      }
      case IsoVtCode::kGetMemory:
        r.getMemory.vtVersion = 4;
        r.getMemory.enoughMemory = enoughMemory;
        respond(link, r);
        break;
      case IsoVtCode::kEndOfObjectPool:
        if (answerEndOfPool) endOfPool(link, endOfPoolError);
        break;
      default:
        break;  // the other commands need no answer here
    }
    isoCommandRelease(c);
  }

  // An End of Object Pool response: accepted (error 0) or refused for object 3000.
  void endOfPool(FakeLink& link, uint8_t error) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kEndOfObjectPool;
    r.endOfObjectPool.errorCode = error;
    r.endOfObjectPool.faultyObjectId = error != 0 ? 3000 : 0xFFFF;
    r.endOfObjectPool.faultyParentId = 0xFFFF;
    respond(link, r);
  }

  // A VT Status naming the busy codes (the End of Object Pool clock) and the mask it shows
  // (0xFFFF: none).
  void status(FakeLink& link, uint8_t busy = 0, uint16_t mask = 2000) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kVtStatus;
    r.vtStatus.wsmAddress = 0x80;
    r.vtStatus.visibleMaskId = mask;
    r.vtStatus.visibleSoftKeyMaskId = 4000;
    r.vtStatus.busyCodes = busy;
    r.vtStatus.executingFunctionCode = 0xFF;
    respond(link, r);
  }
};

// ---------------------------------------------------------------- the pool

namespace ids {
constexpr uint16_t kWorkingSet = 1000;
constexpr uint16_t kDataMask = 2000;
constexpr uint16_t kSecondMask = 2001;
constexpr uint16_t kAlarmMask = 2100;
constexpr uint16_t kText = 3000;
constexpr uint16_t kKeys = 4000;
constexpr uint16_t kFont = 6000;
constexpr uint16_t kRectangle = 3100;
constexpr uint16_t kLine = 6100;
constexpr uint16_t kFirstKey = 4001;
constexpr uint16_t kMoreKey = 5019;
constexpr uint16_t kFillKey = 5006;
}  // namespace ids

// A working set, two data masks, an alarm mask, a text with its font, a rectangle, and a soft-key mask of
// eight keys (with the more and fill keys) in the soft-key area; drawn for a 240-dot mask and
// 60-dot keys.
struct TestPool {
  Bytes bytes;
  uint32_t softKeyArea = 0;
  TObjPoolDescriptor descriptor{};

  explicit TestPool(uint16_t minimumVtVersion = 3) {
    using pooltest::Rec;
    std::vector<Bytes> records;
    records.push_back(Rec(ids::kWorkingSet, 0).u8(1).u8(1).u16(ids::kDataMask).u8(0).u8(0).u8(0));
    records.push_back(Rec(ids::kDataMask, 1).u8(0).u16(ids::kKeys).u8(2).u8(0).children(
        {{ids::kText, 10, 10}, {ids::kRectangle, 10, 40}}));
    records.push_back(Rec(ids::kSecondMask, 1).u8(0).u16(ids::kKeys).u8(1).u8(0).children({{ids::kText, 20, 20}}));
    records.push_back(Rec(ids::kAlarmMask, 2).u8(1).u16(0xFFFF).u8(1).u8(0).u8(0).u8(0));
    records.push_back(Rec(ids::kText, 11).u16(100).u16(20).u8(1).u16(ids::kFont).u8(0).u16(0xFFFF).u8(0).u16(5)
                          .text("hello").u8(0));
    records.push_back(Rec(ids::kFont, 23).u8(0).u8(2).u8(0).u8(0).u8(0));
    records.push_back(Rec(ids::kRectangle, 14).u16(ids::kLine).u16(40).u16(20).u8(0).u16(0xFFFF).u8(0));
    records.push_back(Rec(ids::kLine, 24).u8(1).u8(1).u16(0xFFFF).u8(0));
    Rec keys(ids::kKeys, 4);
    keys.u8(0).u8(8).u8(0);
    for (uint16_t k = 0; k < 8; ++k) keys.u16(ids::kFirstKey + k);
    const Bytes head = pooltest::poolOf(records);
    softKeyArea = static_cast<uint32_t>(head.size());
    records.push_back(keys);
    for (uint16_t k = 0; k < 8; ++k)
      records.push_back(Rec(static_cast<uint16_t>(ids::kFirstKey + k), 5).u8(0).u8(k + 1).u8(0).u8(0));
    records.push_back(Rec(ids::kMoreKey, 5).u8(0).u8(100).u8(0).u8(0));
    records.push_back(Rec(ids::kFillKey, 5).u8(0).u8(101).u8(0).u8(0));
    bytes = pooltest::poolOf(records);
    descriptor.minimumVtVersion = minimumVtVersion;
    descriptor.minimumGraphicType = 0;
    descriptor.softKeyWidth = 60;
    descriptor.softKeyHeight = 60;
    descriptor.maskSize = 240;
    descriptor.poolSize = static_cast<uint32_t>(bytes.size());
    descriptor.poolData = bytes.data();
    descriptor.objectCount = static_cast<uint32_t>(records.size());
    descriptor.softKeyAreaStart = softKeyArea;
  }
};

// ---------------------------------------------------------------- the application

struct App {
  int poolDeleted = 0;
  int screenInit = 0;
  int finalize = 0;
  bool allowLoad = true;
  int init = 0;
  std::vector<uint8_t> input;  // function codes of VT input no forwarder took
  std::vector<uint32_t> txDone;  // PGNs of reported messages
  std::vector<uint32_t> events;
};
inline App& app() {
  static App a;
  return a;
}

inline TEcuCtrlApplication testApplication() {
  TEcuCtrlApplication a;
  a.applscrInit = [](bool) {
    ++app().init;
    return true;
  };
  a.applscrFinalizePool = [] {
    ++app().finalize;
    return app().allowLoad;
  };
  a.applscrScreenInit = [] { ++app().screenInit; };
  a.applscrExecuteEvents = [](uint32_t event, uint32_t) -> uint32_t {
    app().events.push_back(event);
    return event;
  };
  a.applscrVtInputHandler = [](TIsoCommand& r) { app().input.push_back(r.functionCode); };
  a.applscrPoolDeleted = [] { ++app().poolDeleted; };
  a.applscrPoolTxDoneHook = [](uint16_t, uint16_t, uint16_t, uint32_t pgn, uint32_t, const uint8_t*) {
    app().txDone.push_back(pgn);
  };
  a.events = testEvents();
  return a;
}

// ---------------------------------------------------------------- languages and digests

constexpr uint16_t kGerman = 'd' | ('e' << 8);

// A folder with a German language file, the language folder while it lives.
struct GermanTexts {
  TestFolder folder;
  GermanTexts() {
    xlatetest::LanguageFile file;
    file.text("Eins").text("Zwei").text("Drei");
    writeText(folder / "corrimalxlate.de", file.bytes());
    xlateSetBasePath(folder.path());
  }
  ~GermanTexts() { xlateSetBasePath(""); }
};

// The pool digest kept for a VT (empty: none).
inline std::string digestOf(const TIsoName& vt) {
  PersistentString hash("MD5hash_objpool_UT_" + nameToHex(vt), 100, 10000);
  return hash.getValue();
}

// ---------------------------------------------------------------- the whole client

constexpr uint32_t kIdentity = 0x12345;

struct Client {
  TestPool pool;
  FakeVt vt;
  FakeLink* link = nullptr;

  explicit Client(bool start = true, uint16_t minimumVtVersion = 3) : pool(minimumVtVersion) {
    queue() = Queue();
    app() = App();
    vtclientSetQueue({recordPost, recordTimerStart, recordTimerStop});
    nextSocketUp() = true;
    REQUIRE(datastoreInitEx(2) == DS_OK);
    // Each test starts without a pool digest kept for its VT.
    std::error_code ignored;
    std::filesystem::remove(clStorageCfgDir() + "/PersistentStringMD5hash_objpool_UT_" +
                                nameToHex(TIsoName(0x00001D00u, 0x12345678u)),
                            ignored);
    xlateSetBasePath("");
    conmanwsIsobusMux::conmanwsSetLinkFactory(makeFakeLink);
    conmanwsIsobusMux::conmanwsCreate(1);
    vtcmdInit(1);
    op_ctrlSetPoolDescriptors(&pool.descriptor, 1);
    ecu_ctrlSetApplication(testApplication());
    if (start) {
      REQUIRE(ecu_ctrlInit(true, kIdentity));
      link = linkSlot();
      REQUIRE(link != nullptr);
      link->registered = true;
    }
  }
  ~Client() {
    ecu_ctrlExit();
    op_ctrlSetPoolDescriptors(nullptr, 0);
    conmanwsIsobusMux::conmanwsSetLinkFactory(nullptr);
    vtclientSetQueue({});
    linkSlot() = nullptr;
    xlateSetBasePath("");
  }

  uint32_t flags() const { return op_ctrlGetStateFlags(); }

  // One step: the VT answers, every received message is handed in, every posted event handled.
  bool round() {
    bool moved = vt.answer(*link);
    while (conmanwsIsobusMux::conmanwsUpdate(0)) moved = true;
    std::deque<std::pair<uint32_t, uint32_t>> events;
    events.swap(queue().posted);
    for (const auto& e : events) {
      ecu_ctrlExecuteEvents(e.first, e.second);
      moved = true;
    }
    return moved;
  }
  void settle() {
    for (int i = 0; i < 200; ++i)
      if (!round()) return;
    FAIL("the client never came to rest");
  }
  // A timer that runs goes off.
  void fire(uint32_t event) {
    REQUIRE(queue().timers.count(event) == 1);
    queue().timers.erase(event);
    ecu_ctrlExecuteEvents(event, 0);
  }
  bool timerRuns(uint32_t event) const { return queue().timers.count(event) == 1; }

  void vtArrives(const TVtLanguageRecord& language = vtLanguage(), const TVtCapabilityRecord& caps = vtCaps()) {
    link->vtPresent = true;
    link->language = language;
    link->caps = caps;
    link->status.activeWs = kOwnHandle;
    link->status.dataMask = ids::kDataMask;
    link->status.softKeyMask = ids::kKeys;
    link->notify(WsmNotifyVtPropertiesComplete);
  }
  void vtLeaves() {
    link->vtPresent = false;
    link->notify(WsmNotifyVtDropped);
  }
  // The VT arrives and everything runs to its end.
  void connect() {
    vtArrives();
    settle();
  }
  size_t posts(uint32_t event) const {
    const auto& h = queue().history;
    return static_cast<size_t>(std::count(h.begin(), h.end(), event));
  }
  // The VT tells of new settings: its record changes and its Language command arrives.
  void languageCommand(const TVtLanguageRecord& record, uint16_t sender = kVtHandle) {
    link->language = record;
    link->push(0xFE0F, sender, IsoHandle::kGlobal, {static_cast<uint8_t>(record.languageCode),
                                                    static_cast<uint8_t>(record.languageCode >> 8), 0, 0, 0, 0, 0, 0});
  }
};

// Whether the working set has completed its start (the pool is up and in use).
inline bool completed(const Client& c) { return (c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0; }

}  // namespace vtctest
