// The VT client without sockets or threads of its own: a stand-in link to the daemon, a VT that answers through the message codec, a recorded event queue and a small pool.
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
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/src/datastore/datastore.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/base/src/muxclient/muxStatus.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

namespace vtctest {

using namespace DorezuDezez;
using conmanwsIsobusMux::TWsmLink;
using conmanwsIsobusMux::TWsmLinkConfig;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kOwnHandle = 0;
constexpr uint16_t kVtHandle = 5;
// The network management's ECU identifier of a foreign handle: the table length (1) plus the handle.
constexpr uint16_t kVtEcu = 1 + kVtHandle;
constexpr uint32_t kToVt = 0xE700;
constexpr uint32_t kFromVt = 0xE600;

// The program's event numbers in these tests.
enum : uint32_t {
  kEv100ms = 6,
  kEv1000ms = 7,
  kEvMessage = 86,
  kEvPoolReady = 87,
  kEvPoolUploaded = 88,
  kEvVersionTimeout = 89,
  kEvLanguageChanged = 91,
  kEvDecimal = 92,
  kEvTimeDate = 93,
  kEvUnits = 94,
  kEvMemoryTimeout = 100,
};

inline TVtClientEvents testEvents() {
  TVtClientEvents e;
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
  return e;
}

// ---------------------------------------------------------------- the recorded queue

struct Queue {
  std::deque<std::pair<uint32_t, uint32_t>> posted;
  std::map<uint32_t, uint32_t> timers;  // running: event -> ms
  std::vector<uint32_t> history;        // every event posted, in order
};
inline Queue& queue() {
  static Queue q;
  return q;
}
inline bool recordPost(int32_t, uint32_t event, uint32_t parameter) {
  queue().posted.emplace_back(event, parameter);
  queue().history.push_back(event);
  return true;
}
inline bool recordTimerStart(int32_t, uint32_t event, uint32_t ms) {
  queue().timers[event] = ms;
  return true;
}
inline bool recordTimerStop(int32_t, uint32_t event) {
  queue().timers.erase(event);
  return true;
}

// ---------------------------------------------------------------- the link

struct Sent {
  Bytes data;
  bool report;
};

// Whether the next link made finds the daemon.
inline bool& nextSocketUp() {
  static bool up = true;
  return up;
}

class FakeLink : public TWsmLink {
public:
  explicit FakeLink(const TWsmLinkConfig& c) : config(c), socketUp(nextSocketUp()), preferred(c.preferred) {}
  ~FakeLink() override {
    for (TMuxPacket* p : inbox) delete p;
  }

  TWsmLinkConfig config;
  bool socketUp;
  bool registered = false;
  int registrations = 0;
  TIsoName registeredName;
  uint8_t registeredAddress = 0;
  std::vector<uint32_t> accepted;
  std::deque<TMuxPacket*> inbox;
  std::vector<Sent> sent;
  struct Ack {
    bool negative;
    uint16_t destination;
    uint32_t pgn;
  };
  std::vector<Ack> acks;
  std::vector<std::vector<std::string>> cfStrings;
  bool vtPresent = false;
  bool refuseSends = false;
  TIsoName vtName{0x00001D00u, 0x12345678u};
  TVtStatusRecord status;
  TVtLanguageRecord language;
  TVtCapabilityRecord caps;
  TVersion software{std::string("1.00")};
  int switches = 0;
  int32_t lowFilter = 0;
  uint8_t waitForPreferred = 0;
  TPrefVtList preferred;
  int lowDepth = 0;
  bool low = false;
  int32_t stdFree = 250, stdCount = 0, lowFree = 2000, lowCount = 0;
  uint32_t stdDrains = 0, lowDrains = 0;

  void push(uint32_t pgn, uint16_t source, uint16_t destination, const Bytes& data, uint8_t kind = 0) {
    Isobus::Mux::Message m;
    m.pgn = pgn;
    m.length = static_cast<uint32_t>(data.size());
    m.sourceHandle = source;
    m.destinationHandle = destination;
    m.data = data;
    m.status = kind;
    inbox.push_back(Isobus::Mux::makePacket(m));
  }
  void notify(uint8_t code) { push(kPgnProprietaryA, 0, kOwnHandle, {code, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 5); }
  // The sent messages' first bytes (function codes, 17 for a pool).
  std::vector<uint8_t> codes(size_t from = 0) const {
    std::vector<uint8_t> out;
    for (size_t i = from; i < sent.size(); ++i)
      if (!sent[i].data.empty()) out.push_back(sent[i].data[0]);
    return out;
  }
  size_t count(uint8_t code, size_t from = 0) const {
    const auto c = codes(from);
    return static_cast<size_t>(std::count(c.begin(), c.end(), code));
  }

  bool connectSocket() override { return socketUp; }
  void reopenSocket() override {}
  bool isRegistered() const override { return registered; }
  bool registerCf(const TIsoName& name, uint8_t address) override {
    registeredName = name;
    registeredAddress = address;
    ++registrations;
    return true;
  }
  bool acceptPgn(uint32_t pgn) override {
    accepted.push_back(pgn);
    return true;
  }
  TMuxPacket* popMessage() override {
    if (inbox.empty()) return nullptr;
    TMuxPacket* p = inbox.front();
    inbox.pop_front();
    return p;
  }
  uint16_t toEcuId(uint16_t handle) const override {
    if (handle == IsoHandle::kNone || handle == IsoHandle::kGlobal) return handle;
    return handle == kOwnHandle ? 0 : static_cast<uint16_t>(1 + handle);
  }
  IsobusMuxClient* muxClient() override { return nullptr; }
  bool sendParameterGroupToVt(uint32_t length, const uint8_t* data, bool report) override {
    if (!vtPresent || refuseSends) return false;
    sent.push_back({Bytes(data, data + length), report});
    return true;
  }
  bool sendAck(bool negative, uint16_t destination, uint8_t, uint8_t, uint32_t pgn) override {
    acks.push_back({negative, destination, pgn});
    return true;
  }
  bool announceWorkingSet() override { return true; }
  bool sendCfStrings5(const char* a, const char* b, const char* c, const char* d, const char* e,
                      const char* f) override {
    cfStrings.push_back({a, b, c, d, e, f});
    return true;
  }
  uint16_t getVtHandle() const override { return vtPresent ? kVtHandle : IsoHandle::kNone; }
  TIsoName getVtName() const override { return vtPresent ? vtName : TIsoName(); }
  bool getVtState(TVtStatusRecord& out) const override {
    if (!vtPresent) return false;
    out = status;
    return true;
  }
  bool getVtInfo(TVtLanguageRecord& out) const override {
    if (!vtPresent) return false;
    out = language;
    return true;
  }
  bool getVtCapabilities(TVtCapabilityRecord& out) const override {
    if (!vtPresent) return false;
    out = caps;
    return true;
  }
  TVersion getVtSoftwareVersion() const override { return software; }
  bool switchToNextVt() override {
    ++switches;
    return true;
  }
  void setWaitForPreferredVt(uint8_t wait) override { waitForPreferred = wait; }
  void setVtManufacturerFilter(int32_t filter) override { lowFilter = filter; }
  TPrefVtList getPrefVtList() const override { return preferred; }
  bool getPrefVtFlags(size_t entry, uint32_t& out) const override {
    if (entry >= preferred.size()) return false;
    out = preferred[entry].flags;
    return true;
  }
  bool setPrefVtFlags(size_t entry, uint32_t bits) override {
    if (entry >= preferred.size()) return false;
    preferred[entry].flags |= bits;
    return true;
  }
  bool clearPrefVtFlags(size_t entry, uint32_t bits) override {
    if (entry >= preferred.size()) return false;
    preferred[entry].flags &= ~bits;
    return true;
  }
  void beginLowPriority() override { ++lowDepth; }
  void endLowPriority() override {
    if (lowDepth > 0) --lowDepth;
  }
  void setLowPriority(bool l) override { low = l; }
  int32_t getTxQueueFree() override { return low || lowDepth > 0 ? lowFree : stdFree; }
  int32_t getTxQueueCount() override { return low || lowDepth > 0 ? lowCount : stdCount; }
  int32_t getLowQueueCount() override { return lowCount; }
  int32_t getLowQueueFree() override { return lowFree; }
  uint32_t getStdQueueDrainCount() const override { return stdDrains; }
  uint32_t getLowQueueDrainCount() const override { return lowDrains; }
};

inline FakeLink*& linkSlot() {
  static FakeLink* link = nullptr;
  return link;
}
inline std::unique_ptr<TWsmLink> makeFakeLink(const TWsmLinkConfig& config) {
  auto link = std::make_unique<FakeLink>(config);
  linkSlot() = link.get();
  return link;
}

// ---------------------------------------------------------------- the VT

// Answers every command the link took since it last looked, through the codec's VT form.
struct FakeVt {
  bool answering = true;
  std::vector<std::string> stored;  // labels of stored versions
  bool enoughMemory = true;
  uint8_t endOfPoolError = 0;
  bool answerEndOfPool = true;
  uint8_t storeError = 0;
  uint8_t transferKind = MuxStatusSent;  // the report of a pool transfer
  bool reportTransfers = true;
  bool nullLabels = false;               // a Get Versions response whose labels are missing
  std::vector<Bytes> pools;              // every transfer, as sent
  std::vector<std::string> loads, deletes, stores;
  size_t seen = 0;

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
      if (s.data.empty()) continue;
      if (s.data[0] == 17) {
        pools.push_back(s.data);
        if (reportTransfers) link.push(kToVt, kOwnHandle, kVtHandle, s.data, transferKind);
        continue;
      }
      TIsoCommand c;
      if (isoCommandDecode(c, s.data.data(), s.data.size()) == 0) continue;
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
          stored.erase(std::remove(stored.begin(), stored.end(), l), stored.end());
          r.version = c.version;
          r.version.errorCode = 0;
          respond(link, r);
          break;
        }
        case IsoVtCode::kLoadVersion: {
          const std::string l = label(c.version.label);
          loads.push_back(l);
          r.version = c.version;
          r.version.errorCode = std::find(stored.begin(), stored.end(), l) != stored.end() ? 0 : 1;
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
          if (!answerEndOfPool) break;
          r.endOfObjectPool.errorCode = endOfPoolError;
          r.endOfObjectPool.faultyObjectId = endOfPoolError != 0 ? 3000 : 0xFFFF;
          r.endOfObjectPool.faultyParentId = 0xFFFF;
          respond(link, r);
          break;
        default:
          break;  // the other commands need no answer here
      }
      isoCommandRelease(c);
    }
    return true;
  }

  // A VT Status naming the busy codes (the End of Object Pool clock).
  void status(FakeLink& link, uint8_t busy = 0) {
    TIsoCommand r;
    r.functionCode = IsoVtCode::kVtStatus;
    r.vtStatus.wsmAddress = 0x80;
    r.vtStatus.visibleMaskId = 2000;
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

// ---------------------------------------------------------------- the whole client

inline TVtCapabilityRecord vtCaps(uint8_t version = 4) {
  TVtCapabilityRecord c;
  c.vtVersion = version;
  c.softKeyWidth = 60;
  c.softKeyHeight = 60;
  c.virtualSoftKeys = 64;
  c.physicalSoftKeys = 6;
  c.fontSizes = 0x7F7F;
  c.fontTypeAttributes = 0xFF;
  c.graphicType = 2;
  c.maskWidth = 480;
  c.maskHeight = 480;
  return c;
}

inline TVtLanguageRecord vtLanguage(char a = 'e', char b = 'n') {
  TVtLanguageRecord l;
  l.languageCode = static_cast<uint16_t>(a | (b << 8));
  l.decimalPoint = 1;
  return l;
}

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
};

}  // namespace vtctest
