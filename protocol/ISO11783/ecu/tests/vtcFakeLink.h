// The VT client's stand-in link to the daemon and its recorded event queue, without a test framework (the unit tests' fixture and the benchmarks use them).
//
// The link (conmanwsSetLinkFactory) keeps what the client sends and hands in what is put in its
// inbox as 1003 packets; the queue (vtclientSetQueue) records posted events and running timers.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/base/src/muxclient/muxStatus.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/conmanws/wsmLink.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"

namespace vtctest {

using namespace DorezuDezez;
using conmanwsIsobusMux::TWsmLink;
using conmanwsIsobusMux::TWsmLinkConfig;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kOwnHandle = 0;
constexpr uint16_t kVtHandle = 5;
// The link's ECU identifiers: the handle plus a base, so that no identifier equals a working-set index.
constexpr uint16_t kEcuIdBase = 3;
constexpr uint16_t kOwnEcu = kEcuIdBase + kOwnHandle;
constexpr uint16_t kVtEcu = kEcuIdBase + kVtHandle;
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
  std::vector<Bytes> refusedAbsent;  // what the client tried to send while no VT was there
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
    return static_cast<uint16_t>(kEcuIdBase + handle);
  }
  uint16_t getOwnHandle() const override { return kOwnHandle; }
  IsobusMuxClient* muxClient() override { return nullptr; }
  bool sendParameterGroupToVt(uint32_t length, const uint8_t* data, bool report) override {
    if (!vtPresent) {
      refusedAbsent.push_back(Bytes(data, data + length));
      return false;
    }
    if (refuseSends) return false;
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


}  // namespace vtctest
