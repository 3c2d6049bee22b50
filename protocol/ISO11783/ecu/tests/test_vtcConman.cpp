// The working-set connection manager: the table and its index checks, connecting and registering, the receive step with its Requests, sending, the VT read-outs and the preferred-VT list.
#include <doctest/doctest.h>

#include <tuple>

#include "protocol/ISO11783/ecu/tests/vtcFixture.h"
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"

using namespace vtctest;
using namespace conmanwsIsobusMux;

namespace {

const uint32_t kName[2] = {0x00012345u, 0xA00C8200u};

// A table of one record with its identity, the client not made yet.
struct Table {
  std::vector<std::tuple<uint16_t, uint16_t, uint16_t, uint32_t, Bytes, uint8_t>> received;
  Table() {
    vtclientSetQueue({recordPost, recordTimerStart, recordTimerStop});
    conmanwsSetLinkFactory(makeFakeLink);
    linkSlot() = nullptr;
    conmanwsCreate(1);
    REQUIRE(conmanwsSetIdentity(0, 0x80, kName, rx, nullptr));
  }
  ~Table() {
    conmanwsDestroy();
    conmanwsSetLinkFactory(nullptr);
    vtclientSetQueue({});
    nextSocketUp() = true;
    linkSlot() = nullptr;
  }
  static Table*& current() {
    static Table* t = nullptr;
    return t;
  }
  static void rx(uint16_t ws, uint16_t sender, uint16_t receiver, uint32_t pgn, uint32_t length, const uint8_t* data,
                 uint8_t kind) {
    current()->received.emplace_back(ws, sender, receiver, pgn, Bytes(data, data + length), kind);
  }
};

uint32_t entry(uint32_t a, uint32_t b, uint32_t timeout, uint32_t flags, std::vector<uint32_t>& out) {
  out.insert(out.end(), {a, b, timeout, flags});
  return static_cast<uint32_t>(out.size() / kEntryWords);
}

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("an index beyond the table gives each function's failure value and makes no client") {
    Table t;
    uint32_t words[2] = {1, 2};
    TVtState state;
    TVtLanguageRecord language;
    TVtCapabilityRecord caps;
    uint32_t list[8] = {};
    const uint16_t beyond = 1;
    CHECK_FALSE(conmanwsConnect(beyond));
    CHECK_FALSE(conmanwsUpdate(beyond));
    CHECK(conmanwsGetClient(beyond) == nullptr);
    const uint8_t eight[8] = {};
    CHECK_FALSE(conmanwsSendToVt(beyond, 8, 0, eight, 0));
    CHECK_FALSE(conmanwsSendWsMaster(beyond));
    CHECK_FALSE(conmanwsAcceptPgn(beyond, 0xE600));
    CHECK_FALSE(conmanwsSetVtVersion(beyond, 4));
    CHECK_FALSE(conmanwsSetIdentity(beyond, 0x80, kName, nullptr, nullptr));
    CHECK_FALSE(conmanwsSetConfig(beyond, 10, 0, nullptr, 0, nullptr));
    CHECK_FALSE(conmanwsSetLowQueueSize(beyond, 10));
    CHECK_FALSE(conmanwsSetVtMakerFilter(beyond, 1));
    CHECK(conmanwsGetVtAddress(beyond, words) == kNoEcu);
    CHECK(words[0] == 0);
    CHECK(words[1] == 0);
    CHECK_FALSE(conmanwsGetVtState(beyond, state));
    CHECK_FALSE(conmanwsGetVtLanguage(beyond, language));
    CHECK_FALSE(conmanwsGetVtProperties(beyond, caps));
    CHECK_FALSE(conmanwsSwitchToNextVt(beyond));
    CHECK_FALSE(conmanwsSetVtFlags(beyond, 0, 1));
    CHECK_FALSE(conmanwsTestVtFlags(beyond, 0, 1));
    CHECK_FALSE(conmanwsCopyVtList(beyond, 2, list));
    CHECK(conmanwsGetTxQueueFree(beyond) == 0);
    CHECK(conmanwsGetLowQueueDrainCount(beyond) == 0);
    TIsoLanguageInfo info;
    CHECK(conmanwsGetLanguageInfo(info, beyond).languageCode == 0);
    CHECK(linkSlot() == nullptr);
  }

  TEST_CASE("connecting: nothing without the daemon - then the registration - sent again every 20 calls") {
    Table t;
    nextSocketUp() = false;
    CHECK_FALSE(conmanwsConnect(0));
    FakeLink* link = linkSlot();
    REQUIRE(link != nullptr);
    CHECK(link->config.name == "conmanws_ecuid_0");
    CHECK(link->registrations == 0);
    link->socketUp = true;
    std::vector<int> sentAt;
    for (int call = 1; call <= 45; ++call) {
      const int before = link->registrations;
      CHECK_FALSE(conmanwsConnect(0));
      if (link->registrations != before) sentAt.push_back(call);
    }
    CHECK(sentAt == std::vector<int>{1, 21, 41});
    link->registered = true;
    CHECK(conmanwsConnect(0));
    CHECK(link->registrations == 3);
    // Lost and back: registered again at once.
    link->registered = false;
    CHECK_FALSE(conmanwsConnect(0));
    CHECK(link->registrations == 4);
  }

  TEST_CASE("the client is made with the record's settings") {
    Table t;
    std::vector<uint32_t> pref;
    entry(0x11, 0x22, 5000, 1, pref);
    entry(0x33, 0x44, 0, 0, pref);
    const uint32_t members[4] = {0x1, 0x2, 0x3, 0x4};
    const struct {
      uint16_t count;
      size_t members;
    } counts[] = {{0, 0}, {1, 0}, {3, 2}};
    for (const auto& k : counts) {
      CAPTURE(k.count);
      conmanwsCreate(1);
      REQUIRE(conmanwsSetIdentity(0, 0x80, kName, Table::rx, nullptr));
      REQUIRE(conmanwsSetVtVersion(0, 4));
      REQUIRE(conmanwsSetConfig(0, 77, k.count, members, 2, pref.data()));
      REQUIRE(conmanwsSetLowQueueSize(0, 999));
      FakeLink* link = linkSlot();
      REQUIRE(link != nullptr);
      CHECK(link->config.members.size() == k.members);
      CHECK(link->config.stdQueueSize == 77);
      CHECK(link->config.lowQueueSize == 999);
      CHECK(link->config.vtVersion == 4);
      REQUIRE(link->config.preferred.size() == 2);
      CHECK(link->config.preferred[0].name.getWord(1) == 0x22);
      CHECK(link->config.preferred[0].timeout == 5000);
      CHECK(link->config.preferred[0].flags == 1);
    }
    const FakeLink* link = linkSlot();
    CHECK(link->config.members[1].getWord(0) == 0x3);
  }

  TEST_CASE("the receive step: one message per call - Requests nobody answers are refused") {
    Table t;
    Table::current() = &t;
    REQUIRE(conmanwsGetClient(0) != nullptr);
    FakeLink& link = *linkSlot();
    CHECK_FALSE(conmanwsUpdate(0));

    link.push(0xE600, kVtHandle, kOwnHandle, {1, 2, 3, 4, 5, 6, 7, 8});
    link.push(0xFE0F, kVtHandle, IsoHandle::kGlobal, {9});
    CHECK(conmanwsUpdate(0));
    REQUIRE(t.received.size() == 1);
    CHECK(std::get<0>(t.received[0]) == kNoEcu);
    CHECK(std::get<1>(t.received[0]) == kVtEcu);
    CHECK(std::get<2>(t.received[0]) == kOwnEcu);
    CHECK(std::get<3>(t.received[0]) == 0xE600u);
    CHECK(std::get<4>(t.received[0]).size() == 8);
    CHECK(conmanwsUpdate(0));
    CHECK(std::get<2>(t.received[1]) == kGlobalEcu);
    CHECK_FALSE(conmanwsUpdate(0));

    const struct {
      const char* name;
      uint16_t destination;
      Bytes data;
      bool refused;
    } requests[] = {
        {"to us, for a group nobody sends", kOwnHandle, {0x00, 0xEE, 0x00}, true},
        {"to everyone", IsoHandle::kGlobal, {0x00, 0xEE, 0x00}, false},
        {"for the Acknowledgement group itself", kOwnHandle, {0x00, 0xE8, 0x00}, false},
        {"too short to name a group", kOwnHandle, {0x00, 0xEE}, false},
    };
    for (const auto& k : requests) {
      CAPTURE(std::string(k.name));
      const size_t acks = link.acks.size();
      link.push(kPgnRequest, 7, k.destination, k.data);
      conmanwsUpdate(0);
      REQUIRE(link.acks.size() == acks + (k.refused ? 1 : 0));
      if (k.refused) {
        CHECK(link.acks.back().negative);
        CHECK(link.acks.back().destination == 7);
        CHECK(link.acks.back().pgn == 0xEE00u);
      }
    }
    // Requests are not handed to the receive handler.
    CHECK(t.received.size() == 2);
    // A send report goes to the receive handler whatever its group.
    link.push(kPgnRequest, kOwnHandle, kVtHandle, {0x00, 0xEE, 0x00}, MuxStatusSent);
    CHECK(conmanwsUpdate(0));
    CHECK(std::get<5>(t.received.back()) == MuxStatusSent);
    // A packet that is not a message is taken and dropped.
    link.inbox.push_back(Isobus::Mux::makePacket(Isobus::Mux::RegisterCFReply()));
    CHECK_FALSE(conmanwsUpdate(0));
    CHECK(link.inbox.empty());
    // What arrived before the connection ended (the client's notice that the VT is gone above all)
    // is still handed on while the daemon is away.
    link.push(0xE600, kVtHandle, kOwnHandle, {0xFE, 0, 0, 0, 0, 0, 0, 0});
    link.socketUp = false;
    CHECK(conmanwsUpdate(0));
    CHECK(std::get<3>(t.received.back()) == 0xE600u);
    CHECK(link.inbox.empty());
    Table::current() = nullptr;
  }

  TEST_CASE("sending: the data or a buffer handle's buffer - the handle freed whatever happens") {
    Table t;
    REQUIRE(conmanwsGetClient(0) != nullptr);
    FakeLink& link = *linkSlot();
    const uint8_t bytes[3] = {7, 8, 9};
    CHECK_FALSE(conmanwsSendToVt(0, 3, 0, bytes, 0));  // no VT
    link.vtPresent = true;
    CHECK(conmanwsSendToVt(0, 3, 1, bytes, 0));
    REQUIRE(link.sent.size() == 1);
    CHECK(link.sent[0].data == Bytes{7, 8, 9});
    CHECK(link.sent[0].report);

    for (const bool vt : {true, false}) {
      CAPTURE(vt);
      link.vtPresent = vt;
      const uint16_t handle = bufferHandleAlloc(4);
      REQUIRE(handle != 0);
      std::memcpy(bufferHandleGetPtr(handle), "\x11\x22\x33\x44", 4);
      CHECK(conmanwsSendToVt(0, 4, 0, nullptr, handle) == vt);
      CHECK(bufferHandleGetPtr(handle) == nullptr);
    }
    CHECK(link.sent.back().data == Bytes{0x11, 0x22, 0x33, 0x44});
    // A handle for an index beyond the table is freed as well.
    const uint16_t handle = bufferHandleAlloc(4);
    CHECK_FALSE(conmanwsSendToVt(1, 4, 0, nullptr, handle));
    CHECK(bufferHandleGetPtr(handle) == nullptr);
  }

  TEST_CASE("the VT in use: its id and NAME - its state with the active working set as an ECU id - its settings") {
    Table t;
    REQUIRE(conmanwsGetClient(0) != nullptr);
    FakeLink& link = *linkSlot();
    uint32_t words[2] = {1, 1};
    CHECK(conmanwsGetVtAddress(0, words) == kNoEcu);
    CHECK(words[0] == 0);
    TVtState state;
    CHECK_FALSE(conmanwsGetVtState(0, state));

    link.vtPresent = true;
    link.status.activeWs = kOwnHandle;
    link.status.dataMask = 2000;
    link.status.softKeyMask = 4000;
    link.status.busyCodes = 0x10;
    link.status.functionCode = 173;
    link.language = vtLanguage('d', 'e');
    link.language.pressure = 2;
    CHECK(conmanwsGetVtAddress(0, words) == kVtEcu);
    CHECK(words[0] == link.vtName.getWord(0));
    CHECK(words[1] == link.vtName.getWord(1));
    REQUIRE(conmanwsGetVtState(0, state));
    CHECK(state.activeWorkingSet == kOwnEcu);
    CHECK(conmanwsGetOwnEcuId(0) == kOwnEcu);
    CHECK(state.visibleMask == 2000);
    CHECK(state.visibleSoftKeyMask == 4000);
    CHECK(state.busyCodes == 0x10);
    CHECK(state.executingFunction == 173);
    link.status.activeWs = IsoHandle::kNone;
    REQUIRE(conmanwsGetVtState(0, state));
    CHECK(state.activeWorkingSet == kNoEcu);
    TIsoLanguageInfo info;
    conmanwsGetLanguageInfo(info, 0);
    CHECK(info.languageCode == ('d' | ('e' << 8)));
    CHECK(info.pressureUnits == 2);
    CHECK(info.decimalSymbol == 1);
    TVersion version{std::string()};
    link.software = TVersion(std::string("2.10"));
    CHECK(conmanwsGetVtSoftwareVersion(version, 0) == TVersion(std::string("2.10")));
    CHECK(conmanwsSwitchToNextVt(0));
    CHECK(link.switches == 1);
  }

  TEST_CASE("the preferred-VT list: flags per entry - comparison and copies padded with empty entries") {
    Table t;
    std::vector<uint32_t> pref;
    entry(0x11, 0x22, 5000, 0, pref);
    entry(0x33, 0x44, 0, 2, pref);
    REQUIRE(conmanwsSetConfig(0, 10, 0, nullptr, 2, pref.data()));
    REQUIRE(conmanwsGetClient(0) != nullptr);

    CHECK(conmanwsSetVtFlags(0, 0, 1));
    CHECK(conmanwsTestVtFlags(0, 0, 1));
    CHECK_FALSE(conmanwsTestVtFlags(0, 1, 1));
    CHECK(conmanwsTestVtFlags(0, 1, 2));
    CHECK(conmanwsClearVtFlags(0, 1, 2));
    CHECK_FALSE(conmanwsTestVtFlags(0, 1, 2));
    CHECK_FALSE(conmanwsSetVtFlags(0, 2, 1));

    uint32_t copy[3 * kEntryWords] = {};
    CHECK_FALSE(conmanwsCopyVtList(0, 0, copy));
    CHECK_FALSE(conmanwsCopyVtList(0, 3, nullptr));
    REQUIRE(conmanwsCopyVtList(0, 3, copy));
    const std::vector<uint32_t> expected = {0x11, 0x22, 5000, 1, 0x33, 0x44, 0, 0, 0, 0, kEmptyEntryTimeout, 0};
    CHECK(std::vector<uint32_t>(copy, copy + 12) == expected);
    CHECK(conmanwsCompareVtList(0, 2, copy));
    CHECK_FALSE(conmanwsCompareVtList(0, 3, copy));  // a count the client does not have
    copy[6] = 1;
    CHECK_FALSE(conmanwsCompareVtList(0, 2, copy));
  }
}
