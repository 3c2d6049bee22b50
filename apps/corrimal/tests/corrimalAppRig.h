// In-process rig of Corrimal's application code: a data store in memory, the VT client over a
// stand-in link that records every VT command (and can refuse them, as a full buffer does), and
// the Dunmere client connected to a recording controller end on loopback, into which reports are
// fed as the client's reader thread would hand them over.
#pragma once

#include <doctest/doctest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/process/corrimalEvents.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/applscr/applscrEvents.h"
#include "base/src/events/eventQueue.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"

namespace corrimaltest {

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// ---------------------------------------------------------------- VT commands

// One command as the VT would read it.
struct TVtCommand {
  uint8_t code = 0;
  uint16_t object = 0;
  uint32_t value = 0;      // numeric value, attribute value, or x << 16 | y for a position
  uint8_t attribute = 0;
  std::string text;
  bool lowPriority = false;
  std::vector<uint8_t> bytes;  // as encoded for the bus
};

// The link of working set 0: records, and refuses once `accept` commands were taken (-1: never).
class TRecordingLink : public conmanwsIsobusMux::TWsmLink {
public:
  std::vector<TVtCommand> commands;
  int32_t accept = -1;
  int32_t refuseCall = -1;  // this one call (counted from 0) is refused, the others are taken
  int32_t calls = 0;
  bool low = false;
  int32_t lowCount = 0;
  uint32_t lowDrains = 0;
  bool vtPresent = true;
  std::vector<uint32_t> accepted;
  bool socketUp = false;

  bool connectSocket() override { return socketUp; }
  void reopenSocket() override {}
  bool isRegistered() const override { return socketUp; }
  bool registerCf(const TIsoName&, uint8_t) override { return true; }
  bool acceptPgn(uint32_t pgn) override {
    accepted.push_back(pgn);
    return true;
  }
  DorezuDezez::TMuxPacket* popMessage() override { return nullptr; }
  uint16_t toEcuId(uint16_t handle) const override { return handle; }
  uint16_t getOwnHandle() const override { return 1; }
  DorezuDezez::IsobusMuxClient* muxClient() override { return nullptr; }
  bool sendParameterGroupToVt(uint32_t length, const uint8_t* data, bool) override {
    if (!vtPresent || accept == 0) return false;
    if (calls++ == refuseCall) return false;
    if (accept > 0) --accept;
    TIsoCommand c;
    if (isoCommandDecode(c, data, length) == 0) return true;
    TVtCommand r;
    r.bytes.assign(data, data + length);
    r.code = c.functionCode;
    r.lowPriority = low;
    switch (c.functionCode) {
      case IsoVtCode::kChangeNumericValue:
        r.object = c.changeNumericValue.objectId;
        r.value = c.changeNumericValue.value;
        break;
      case IsoVtCode::kChangeStringValue:
        r.object = c.changeStringValue.objectId;
        r.text.assign(c.changeStringValue.text != nullptr ? c.changeStringValue.text : "");
        break;
      case IsoVtCode::kChangeAttribute:
        r.object = c.changeAttribute.objectId;
        r.attribute = c.changeAttribute.attributeId;
        std::memcpy(&r.value, c.changeAttribute.value, 4);
        break;
      case IsoVtCode::kChangeChildPosition:
        r.object = c.changeChildPosition.objectId;
        r.value = static_cast<uint32_t>(c.changeChildPosition.x) << 16 | static_cast<uint16_t>(c.changeChildPosition.y);
        break;
      case IsoVtCode::kHideShowObject:
        r.object = c.hideShowObject.objectId;
        r.value = c.hideShowObject.show ? 1 : 0;
        break;
      case IsoVtCode::kChangeActiveMask:
        r.object = c.changeActiveMask.maskId;
        break;
      case IsoVtCode::kChangeSoftKeyMask:
        r.object = c.changeSoftKeyMask.maskId;
        r.value = c.changeSoftKeyMask.softKeyMaskId;
        break;
      default: break;
    }
    isoCommandRelease(c);
    commands.push_back(r);
    return true;
  }
  bool sendAck(bool, uint16_t, uint8_t, uint8_t, uint32_t) override { return true; }
  bool announceWorkingSet() override { return true; }
  bool sendCfStrings5(const char*, const char*, const char*, const char*, const char*, const char*) override {
    return true;
  }
  uint16_t getVtHandle() const override { return vtPresent ? 5 : 0xFFFE; }
  TIsoName getVtName() const override { return TIsoName(); }
  // With `reportsState`, the VT's status names the mask it shows: the last one of a Change Active Mask.
  bool getVtState(DorezuDezez::TVtStatusRecord& status) const override {
    if (!reportsState) return false;
    status.dataMask = shownMask();
    return true;
  }
  bool reportsState = false;
  // The mask the VT shows after the commands so far; 65535 before any Change Active Mask.
  uint16_t shownMask() const {
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
      if (it->code == IsoVtCode::kChangeActiveMask) return it->object;
    return 65535;
  }
  bool getVtInfo(DorezuDezez::TVtLanguageRecord&) const override { return false; }
  bool getVtCapabilities(DorezuDezez::TVtCapabilityRecord&) const override { return false; }
  TVersion getVtSoftwareVersion() const override { return TVersion(std::string("1.00")); }
  bool switchToNextVt() override { return false; }
  void setWaitForPreferredVt(uint8_t) override {}
  void setVtManufacturerFilter(int32_t) override {}
  DorezuDezez::TPrefVtList getPrefVtList() const override { return {}; }
  bool getPrefVtFlags(size_t, uint32_t&) const override { return false; }
  bool setPrefVtFlags(size_t, uint32_t) override { return false; }
  bool clearPrefVtFlags(size_t, uint32_t) override { return false; }
  void beginLowPriority() override { low = true; }
  void endLowPriority() override { low = false; }
  void setLowPriority(bool on) override { low = on; }
  int32_t getTxQueueFree() override { return 100; }
  int32_t getTxQueueCount() override { return low ? lowCount : 0; }
  int32_t getLowQueueCount() override { return lowCount; }
  int32_t getLowQueueFree() override { return 1000; }
  uint32_t getStdQueueDrainCount() const override { return 0; }
  uint32_t getLowQueueDrainCount() const override { return lowDrains; }

  // The numeric values sent to the object, in order.
  std::vector<uint32_t> numbers(uint16_t object) const {
    std::vector<uint32_t> out;
    for (const TVtCommand& c : commands)
      if (c.code == IsoVtCode::kChangeNumericValue && c.object == object) out.push_back(c.value);
    return out;
  }
  // The last numeric value sent to the object; -1 when none was.
  int64_t lastNumber(uint16_t object) const {
    const std::vector<uint32_t> all = numbers(object);
    return all.empty() ? -1 : static_cast<int64_t>(all.back());
  }
  // The last Hide/Show Object of the object: 1 shown, 0 hidden, -1 none sent.
  int lastShown(uint16_t object) const {
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
      if (it->code == IsoVtCode::kHideShowObject && it->object == object) return static_cast<int>(it->value);
    return -1;
  }
  // The last soft-key mask set for the data mask; -1 when none was.
  int64_t lastSoftKeyMask(uint16_t mask) const {
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
      if (it->code == IsoVtCode::kChangeSoftKeyMask && it->object == mask) return it->value;
    return -1;
  }
  std::string lastText(uint16_t object) const {
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
      if (it->code == IsoVtCode::kChangeStringValue && it->object == object) return it->text;
    return "<none>";
  }
};

inline TRecordingLink*& recordingLink() {
  static TRecordingLink* link = nullptr;
  return link;
}

inline std::unique_ptr<conmanwsIsobusMux::TWsmLink> makeRecordingLink(const conmanwsIsobusMux::TWsmLinkConfig&) {
  auto link = std::make_unique<TRecordingLink>();
  recordingLink() = link.get();
  return link;
}

// ---------------------------------------------------------------- the controller's end

// A Dunmere server on an ephemeral loopback port that keeps every request as "id hexpayload".
class TRecordingController : public ProprietarySocketServer {
public:
  TRecordingController() : ProprietarySocketServer(0, 2) { startServer(false); }
  ~TRecordingController() override { stopServer(); }

  void handleRxPacket(int, TPacket*& packet) override {
    std::string line = std::to_string(packet->command());
    static const char* digits = "0123456789ABCDEF";
    if (packet->size() > 0) line += ' ';
    const libbase::TData payload = packet->payload();
    for (uint32_t i = 0; i < payload.size(); ++i) {
      line += digits[payload[i] >> 4];
      line += digits[payload[i] & 15];
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.push_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
  }
  // The requests of that number, as "id payload".
  std::vector<std::string> requests(uint16_t id) {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(id);
    for (const std::string& l : lines())
      if (l.compare(0, prefix.size(), prefix) == 0 && (l.size() == prefix.size() || l[prefix.size()] == ' '))
        out.push_back(l);
    return out;
  }
  bool waitFor(const std::string& line, int timeoutMs = 5000) {
    return waitUntil(
        [&] {
          const std::vector<std::string> all = lines();
          return std::find(all.begin(), all.end(), line) != all.end();
        },
        timeoutMs);
  }

private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// The process's one controller end, with the process's Dunmere client connected to it.
inline TRecordingController& controller() {
  static TRecordingController server;
  static const bool connected = [] {
    Corrimal::setLibraryEvents();
    dunmereClientSetEndpoint(server.getPort(), "127.0.0.1");
    return waitUntil([] { return dunmereClientObj().connectSocket(); }, 5000);
  }();
  REQUIRE(connected);
  return server;
}

// Waits until every request sent so far has reached the controller's end, and forgets them all:
// a request of an earlier case still on its way never counts for the next one.
inline void settleController() {
  TRecordingController& c = controller();
  const std::size_t marks = c.requests(1001).size();
  dunmereClientObj().requestPulsaraReady();
  REQUIRE(waitUntil([&] { return c.requests(1001).size() > marks; }));
  c.clear();
}

// Hands a report to the client as its reader thread does (the client stores it and posts its event).
inline void feed(uint16_t id, const libbase::TData& payload) {
  ProprietarySocketCommon::TPacket* packet = Dunmere::makePacket(id, payload).release();
  dunmereClientObj().handleRxPacket(packet);
  delete packet;
}
inline void feed32(uint16_t id, uint32_t value) { feed(id, Dunmere::TValue32{value}.encode()); }
inline void feedByte(uint16_t id, uint8_t value) { feed(id, Dunmere::TByteValue{value}.encode()); }

// The controller's start reports of a boom of 16 nozzles in 16 sections on two modules of eight
// drivers, up to its ready report (the rig's pump hands them to the application).
inline void feedTwoModuleBoomReady() {
  Dunmere::TBoomConfiguration config;
  config.locations = 16;
  config.sections = 16;
  feed(Dunmere::Msg::BoomConfiguration, config.encode());
  Dunmere::TModuleAndDriverInfo info;
  for (uint16_t m = 1; m <= 2; ++m) {
    Pulsara::TModuleInfo module(m);
    for (uint16_t k = 1; k <= 8; ++k) module.setDriverId(k, static_cast<uint16_t>((m - 1) * 8 + k));
    info.modules.push_back(module);
  }
  for (uint16_t k = 1; k <= 16; ++k)
    info.drivers.emplace_back(k, static_cast<uint16_t>(k <= 8 ? 1 : 2), k, static_cast<uint16_t>((k - 1) % 8 + 1));
  feed(Dunmere::Msg::PulsaraModuleAndDriverInfo, info.encode());
  feedByte(Dunmere::Msg::PulsaraReady, 1);
}

// "id payload" of a 32-bit request value as the wire carries it (little-endian).
inline std::string request32(uint16_t id, uint32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%u %02X%02X%02X%02X", static_cast<unsigned>(id), value & 0xFF,
                (value >> 8) & 0xFF, (value >> 16) & 0xFF, (value >> 24) & 0xFF);
  return text;
}

// ---------------------------------------------------------------- the whole rig

struct TAppRig {
  TAppRig() {
    // The Dunmere client is made once per process, with the endpoint of the recording controller.
    settleController();
    eventClearAll();
    eventSetHandler(handle);
    REQUIRE(datastoreInitEx(2) == DS_OK);
    REQUIRE(processInitValueFormats());
    conmanwsIsobusMux::conmanwsSetLinkFactory(makeRecordingLink);
    conmanwsIsobusMux::conmanwsCreate(1);
    REQUIRE(vtcmdInit(1));
    REQUIRE(conmanwsIsobusMux::conmanwsGetClient(0) != nullptr);
    REQUIRE(recordingLink() != nullptr);
    // The application's whole state afresh, whatever an earlier case left.
    applscrResetState();
  }
  ~TAppRig() {
    eventClearAll();
    eventSetHandler(nullptr);
    conmanwsIsobusMux::conmanwsDestroy();
    conmanwsIsobusMux::conmanwsSetLinkFactory(nullptr);
    recordingLink() = nullptr;
  }
  TRecordingLink& link() { return *recordingLink(); }

  // Dispatches what was posted so far to the application's event handler; the events, in order.
  std::vector<std::pair<uint32_t, uint32_t>> pump() {
    events().clear();
    done() = false;
    eventPost(2, kSentinel, 0);
    while (!done()) eventDispatch();
    return events();
  }

private:
  static constexpr uint32_t kSentinel = 0xFFFF0001u;
  static std::vector<std::pair<uint32_t, uint32_t>>& events() {
    static std::vector<std::pair<uint32_t, uint32_t>> all;
    return all;
  }
  static bool& done() {
    static bool flag = false;
    return flag;
  }
  static void handle(uint32_t event, uint32_t parameter) {
    if (event == kSentinel) {
      done() = true;
      return;
    }
    events().emplace_back(event, parameter);
    applscrExecuteEvents(event, parameter);
  }
};

}  // namespace corrimaltest
