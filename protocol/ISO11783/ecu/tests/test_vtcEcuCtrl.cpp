// ECU control: the start-up with its NAME and texts, the routing of VT messages to the pool control, the forwarders and the application, the protocol events, and input the VT should not send.
#include <doctest/doctest.h>

#include <memory>

#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/base/tests/fakeMuxServer.h"
#include "protocol/ISO11783/ecu/tests/vtcFixture.h"

using namespace vtctest;

namespace {

// Takes the messages of one function code (for one object, when given) and counts every call.
struct Handler : IsoVtCmd::CommandHandler {
  Handler(uint8_t code, uint16_t object, bool takes) : CommandHandler(code, object), takes(takes) {}
  bool handle(const TIsoCommand& command, int32_t) override {
    ++calls;
    last = command;
    return takes;
  }
  bool takes;
  int calls = 0;
  TIsoCommand last;
};

void fromVt(Client& c, const Bytes& message, uint16_t sender = kVtHandle) {
  c.link->push(kFromVt, sender, kOwnHandle, message);
  c.settle();
}

const Bytes kKeyPressed = {0, 1, 0xA1, 0x0F, 0xA0, 0x0F, 1, 0xFF};  // soft key 4001 of mask 4000 pressed

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("start-up composes the NAME from the identity - maker and stored instances - and names the working set") {
    Client c(false);
    SUBCASE("first run: the defaults are stored") {
      REQUIRE(ecu_ctrlInitExt2(true, 0, kEcuCtrlUpperNameWord, 0xFFE12345u, 0x123, "Maker text"));
      const uint32_t* name = ecu_ctrlGetName();
      CHECK(name[0] == (0x012345u | 0x123u << 21));
      CHECK(name[1] == kEcuCtrlUpperNameWord);
      CHECK(datastoreGetUint16(kEcuCtrlAddressItem) == 128);
      FakeLink* link = linkSlot();
      REQUIRE(link != nullptr);
      REQUIRE(link->cfStrings.size() == 1);
      CHECK(link->cfStrings[0][2] == "Maker text");
      CHECK(link->cfStrings[0][3] == "Implement");
      CHECK(link->cfStrings[0][4] == "PX7720 ECU");
      CHECK(link->cfStrings[0][5] == "000379");
      CHECK(link->config.vtVersion == 4);
      CHECK(link->config.stdQueueSize == 250);
      CHECK(link->config.lowQueueSize == 2000);
      CHECK(link->config.preferred.size() == kOpCtrlPreferredVtCount);
      CHECK(app().init == 1);
      CHECK_FALSE(conmanwsIsobusMux::conmanwsConnect(0));
      CHECK(link->registeredName.getWord(0) == name[0]);
      CHECK(link->registeredName.getWord(1) == name[1]);
      CHECK(link->registeredAddress == 128);
    }
    SUBCASE("a later run: the stored address and instances") {
      REQUIRE(datastoreSetUint16(kEcuCtrlAddressItem, 0x91) == DS_OK);
      REQUIRE(datastoreSetUint16(9, 3) == DS_OK);
      REQUIRE(datastoreSetUint16(10, 5) == DS_OK);
      REQUIRE(ecu_ctrlInit(false, kIdentity));
      const uint32_t* name = ecu_ctrlGetName();
      CHECK(name[0] == (kIdentity | static_cast<uint32_t>(isoOwnManufacturerCode() & 0x7FF) << 21));
      CHECK(name[1] == (kEcuCtrlUpperNameWord | 3u << 24 | 5u << 3));
      CHECK_FALSE(conmanwsIsobusMux::conmanwsConnect(0));
      CHECK(linkSlot()->registeredAddress == 0x91);
    }
    SUBCASE("an application that fails its start fails the start-up") {
      TEcuCtrlApplication a = testApplication();
      a.applscrInit = [](bool) { return false; };
      ecu_ctrlSetApplication(a);
      CHECK_FALSE(ecu_ctrlInit(true, kIdentity));
    }
  }

  TEST_CASE("VT messages: pool answers to the pool control - the rest to the forwarders in order - then the application") {
    Client c;
    c.connect();
    IsoVtCmd::CommandForwarder first, second;
    Handler declines(IsoVtCode::kSoftKeyActivation, 4001, false);
    Handler takes(IsoVtCode::kSoftKeyActivation, 4001, true);
    first.registerHandler(&declines);
    second.registerHandler(&takes);
    ecu_ctrlRegisterHandler(first);
    ecu_ctrlRegisterHandler(second);

    fromVt(c, kKeyPressed);
    CHECK(declines.calls == 1);
    CHECK(takes.calls == 1);
    CHECK(takes.last.keyActivation.objectId == 4001);
    CHECK(app().input.empty());

    // Nobody takes it: the application does.
    ecu_ctrlUnregisterHandler(second);
    fromVt(c, kKeyPressed);
    CHECK(declines.calls == 2);
    CHECK(takes.calls == 1);
    CHECK(app().input == std::vector<uint8_t>{IsoVtCode::kSoftKeyActivation});

    // From another sender: nothing.
    fromVt(c, kKeyPressed, kVtHandle + 1);
    CHECK(declines.calls == 2);
    CHECK(app().input.size() == 1);

    // The pool control's answers go nowhere else.
    fromVt(c, {IsoVtCode::kEndOfObjectPool, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    fromVt(c, {IsoVtCode::kVtStatus, 0x80, 0xD0, 0x07, 0xA0, 0x0F, 0, 0xFF});
    CHECK(app().input.size() == 1);

    // A forwarder that goes away leaves the list by itself.
    {
      IsoVtCmd::CommandForwarder passing;
      Handler h(IsoVtCode::kSoftKeyActivation, 4001, true);
      passing.registerHandler(&h);
      ecu_ctrlRegisterHandler(passing);
    }
    fromVt(c, kKeyPressed);
    CHECK(declines.calls == 3);
    CHECK(app().input.size() == 2);
    ecu_ctrlUnregisterHandler(first);
  }

  TEST_CASE("auxiliary input status is taken from any unit and keeps its sender") {
    Client c;
    c.connect();
    IsoVtCmd::CommandForwarder forwarder;
    Handler aux(IsoVtCode::kAuxInputType2Status, IsoVtCmd::kNoObject, true);
    forwarder.registerHandler(&aux);
    ecu_ctrlRegisterHandler(forwarder);
    fromVt(c, {IsoVtCode::kAuxInputType2Status, 0x10, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03}, 9);
    REQUIRE(aux.calls == 1);
    CHECK(aux.last.auxInput2Status.sender == kEcuIdBase + 9);
    CHECK(aux.last.auxInput2Status.inputObjectId == 0x10);
    ecu_ctrlUnregisterHandler(forwarder);
  }

  TEST_CASE("input the VT should not send is dropped without harm") {
    Client c;
    c.connect();
    IsoVtCmd::CommandForwarder forwarder;
    Handler text(IsoVtCode::kVtChangeStringValue, IsoVtCmd::kNoObject, true);
    forwarder.registerHandler(&text);
    ecu_ctrlRegisterHandler(forwarder);
    const uint32_t flags = c.flags();
    const struct {
      const char* name;
      Bytes message;
    } cases[] = {
        {"empty", {}},
        {"a function code nobody knows", {0x50, 1, 2, 3, 4, 5, 6, 7}},
        {"a key activation cut short", {0, 1, 0xA1}},
        {"a text longer than its message", {IsoVtCode::kVtChangeStringValue, 0xB8, 0x0B, 200, 'a', 'b', 'c', 'd'}},
        {"versions counting labels it lacks", {IsoVtCode::kGetVersionsResponse, 3, 'a', 'b', 'c', 'd', 'e', 'f'}},
        {"End of Object Pool, cut short", {IsoVtCode::kEndOfObjectPool, 1}},
        {"a status, cut short", {IsoVtCode::kVtStatus, 0x80}},
    };
    for (const auto& k : cases) {
      CAPTURE(std::string(k.name));
      fromVt(c, k.message);
      CHECK(app().input.empty());
      CHECK(text.calls == 0);
      CHECK(c.flags() == flags);
    }
    // A well-formed text arrives, its copy freed after the forwarders had it.
    fromVt(c, {IsoVtCode::kVtChangeStringValue, 0xB8, 0x0B, 4, 'a', 'b', 'c', 'd'});
    CHECK(text.calls == 1);
    ecu_ctrlUnregisterHandler(forwarder);
  }

  TEST_CASE("protocol events: the master's notices count - progress reports and other groups do not") {
    Client c;
    c.vtArrives();
    c.settle();
    CHECK(app().poolDeleted == 1);
    CHECK(ecu_ctrlGetVtEcuId() == kVtEcu);
    const struct {
      const char* name;
      uint32_t pgn;
      Bytes data;
    } ignored[] = {
        {"a transfer-progress report", kPgnProprietaryA, {4, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"a notice of the wrong length", kPgnProprietaryA, {1, 0xFF, 0xFF}},
        {"the active mask changed", kPgnProprietaryA, {2, 0xD0, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"another group", 0xFE0F, {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& k : ignored) {
      CAPTURE(std::string(k.name));
      c.link->push(k.pgn, 0, kOwnHandle, k.data, MuxStatusProgressOrLocal);
      c.settle();
      CHECK(app().poolDeleted == 1);
      CHECK((c.flags() & OPCTRL_SF_INIT_COMPLETED) != 0);
    }
    c.vtLeaves();
    c.settle();
    CHECK(app().poolDeleted == 2);
    CHECK(ecu_ctrlGetVtEcuId() == kEcuCtrlNoVt);
    CHECK((c.flags() & ~OPCTRL_SF_KEEP_MASK) == 0);
  }

  TEST_CASE("the pool-ready event counts only for the newest pool - and a fallback pool is never loaded") {
    Client c;
    c.vt.answering = false;
    c.vtArrives();
    c.round();
    REQUIRE(app().finalize == 1);
    const uint32_t count = op_ctrlGetCreationCount();
    // An event of an older creation does nothing.
    ecu_ctrlExecuteEvents(kEvPoolReady, (count - 1) << 24);
    CHECK(app().finalize == 1);
    // An event that tells of a failed earlier pool finalises without the application's consent to load.
    ecu_ctrlExecuteEvents(kEvPoolReady, count << 24 | 1);
    CHECK(app().finalize == 1);
    CHECK((c.flags() & (OPCTRL_SF_LOAD_ALLOWED | OPCTRL_SF_STORE_AFTER_UPLOAD)) == 0);
    CHECK((c.flags() & OPCTRL_SF_MAIN_POOL_PENDING) != 0);
    // Every event reaches the application, its result is ECU control's.
    CHECK(ecu_ctrlExecuteEvents(4242, 0) == 4242);
    CHECK(app().events.back() == 4242);
  }

  TEST_CASE("the end of the client is safe with the network management still running or already shut down") {
    for (const bool netmanFirst : {false, true}) {
      CAPTURE(netmanFirst);
      TFakeMuxServer daemon;
      Client c(false);
      // The program's own link this time: its client is handed to the network management, which
      // starts the tractor and system data's forwarding queues on it.
      conmanwsIsobusMux::conmanwsSetLinkFactory(nullptr);
      conmanwsIsobusMux::conmanwsSetMuxServer(static_cast<uint32_t>(daemon.getPort()), "127.0.0.1");
      REQUIRE(ecu_ctrlInit(true, kIdentity));
      // Connected during the start-up, and so handed on at once.
      REQUIRE(daemon.waitClient());
      REQUIRE(conmanwsIsobusMux::conmanwsGetClient(0) != nullptr);
      REQUIRE(conmanwsIsobusMux::conmanwsGetClient(0)->muxClient() != nullptr);
      if (netmanFirst) netmanShutdown();
      ecu_ctrlExit();
      CHECK(netmanTableLength() == 0);
      CHECK(conmanwsIsobusMux::conmanwsGetCount() == 0);
      // What a program or the end of the process does afterwards finds nothing left behind.
      netmanShutdown();
      conmanwsIsobusMux::conmanwsSetMuxServer(41264, "127.0.0.1");
    }
  }
}
