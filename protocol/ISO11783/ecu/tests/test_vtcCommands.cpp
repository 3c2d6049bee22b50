// The VT command encoder and its API: the bytes of every command, the report flag, scaling by the pool, the masks with their history and hook, and the queues.
#include <doctest/doctest.h>

#include <functional>

#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/tests/vtcFixture.h"

using namespace vtctest;

namespace {

constexpr uint16_t kLoose = 0x1234;  // an id the pool does not have: nothing is scaled

// A client with the VT present but no pool: commands travel as built.
struct Bare : Client {
  Bare() { link->vtPresent = true; }
  const Bytes& last() const { return link->sent.back().data; }
};

std::vector<std::pair<uint16_t, uint32_t>>& hookCalls() {
  static std::vector<std::pair<uint16_t, uint32_t>> calls;
  return calls;
}
uint32_t& vetoPhase() {
  static uint32_t phase = 0;
  return phase;
}
void recordingHook(uint16_t mask, TVtMaskChange& notice) {
  CHECK(notice.functionCode == 96);
  hookCalls().emplace_back(mask, notice.phase);
  if (notice.phase == vetoPhase()) notice.veto = 1;
}

TIsoCommand decodeLast(const Client& c) {
  TIsoCommand r;
  REQUIRE(!c.link->sent.empty());
  REQUIRE(isoCommandDecode(r, c.link->sent.back().data.data(), c.link->sent.back().data.size()) != 0);
  return r;
}

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("every command puts its arguments where the message carries them") {
    Bare c;
    const uint8_t payload[3] = {1, 2, 3};
    const float half = 0.5f;
    const struct {
      const char* name;
      std::function<bool()> send;
      Bytes bytes;
    } cases[] = {
        {"ESC", [] { return commandEsc(); }, {146, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"hide", [] { return commandHideShowObject(kLoose, 0); }, {160, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"show (any non-zero)", [] { return commandHideShowObject(kLoose, 7); },
         {160, 0x34, 0x12, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"enable", [] { return commandEnableDisableObject(kLoose, 1); }, {161, 0x34, 0x12, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"select (focus only)", [] { return commandSelectInputObject(kLoose); },
         {162, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"activate (open for input)", [] { return commandActivateInputObject(kLoose); },
         {162, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"audio", [] { return commandControlAudioSignal(3, 0x1F4, 0x64, 0xC8); }, {163, 3, 0xF4, 1, 0x64, 0, 0xC8, 0}},
        {"volume", [] { return commandSetAudioVolume(80); }, {164, 80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"child location", [] { return commandChangeChildLocation(kLoose, 0x0506, -127, 128); },
         {165, 0x34, 0x12, 6, 5, 0, 255, 0xFF}},
        {"size", [] { return commandChangeSize(kLoose, 300, 40); }, {166, 0x34, 0x12, 0x2C, 1, 40, 0, 0xFF}},
        {"square", [] { return commandChangeSizeSquare(kLoose, 20); }, {166, 0x34, 0x12, 20, 0, 20, 0, 0xFF}},
        {"background", [] { return commandChangeBackgroundColour(kLoose, 12); },
         {167, 0x34, 0x12, 12, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"numeric value", [] { return commandChangeNumericValue(kLoose, 0x01020304); },
         {168, 0x34, 0x12, 0xFF, 4, 3, 2, 1}},
        {"end point", [] { return commandChangeEndPoint(kLoose, 10, 20, 1); }, {169, 0x34, 0x12, 10, 0, 20, 0, 1}},
        {"font", [] { return commandChangeFontAttributes(kLoose, 1, 2, 3, 4); }, {170, 0x34, 0x12, 1, 2, 3, 4, 0xFF}},
        {"line", [] { return commandChangeLineAttributes(kLoose, 5, 2, 0xAAAA); },
         {171, 0x34, 0x12, 5, 2, 0xAA, 0xAA, 0xFF}},
        {"fill", [] { return commandChangeFillAttributes(kLoose, 2, 9, 0xFFFF); },
         {172, 0x34, 0x12, 2, 9, 0xFF, 0xFF, 0xFF}},
        {"soft-key mask of an alarm mask", [] { return commandChangeSoftKeyMask(2, kLoose, 0x4000); },
         {174, 2, 0x34, 0x12, 0x00, 0x40, 0xFF, 0xFF}},
        {"attribute, unsigned", [] { return commandChangeAttribute(kLoose, 4, uint32_t{0xA0B0C0D0}); },
         {175, 0x34, 0x12, 4, 0xD0, 0xC0, 0xB0, 0xA0}},
        {"attribute, signed", [] { return commandChangeAttribute(kLoose, 4, int32_t{-2}); },
         {175, 0x34, 0x12, 4, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"attribute, float", [half] { return commandChangeAttribute(kLoose, 9, half); },
         {175, 0x34, 0x12, 9, 0x00, 0x00, 0x00, 0x3F}},
        {"priority", [] { return commandChangePriority(kLoose, 1); }, {176, 0x34, 0x12, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"list item", [] { return commandChangeListItem(kLoose, 3, 0x0708); }, {177, 0x34, 0x12, 3, 8, 7, 0xFF, 0xFF}},
        {"delete pool", [] { return commandDeleteObjectPool(); }, {178, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"string", [] { return commandChangeStringValue(kLoose, "ab"); }, {179, 0x34, 0x12, 2, 0, 'a', 'b', 0xFF}},
        {"string, longer than a frame", [] { return commandChangeStringValue(kLoose, "abcdefgh"); },
         {179, 0x34, 0x12, 8, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
        {"child position", [] { return commandChangeChildPosition(kLoose, 0x0506, -2, 300); },
         {180, 0x34, 0x12, 6, 5, 0xFE, 0xFF, 0x2C, 1}},
        {"polygon point", [] { return commandChangePolygonPoint(kLoose, 2, TIsoPos(7, 8)); },
         {182, 0x34, 0x12, 2, 7, 0, 8, 0}},
        {"polygon scale", [] { return commandChangePolygonScale(kLoose, 100, 50); },
         {183, 0x34, 0x12, 100, 0, 50, 0, 0xFF}},
        {"store version, padded", [] { return commandStoreVersion("ab"); }, {208, 'a', 'b', ' ', ' ', ' ', ' ', ' '}},
        {"load version, cut to seven", [] { return commandLoadVersion("abcdefghij"); },
         {209, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}},
        {"delete version", [] { return commandDeleteVersion("1234567"); }, {210, '1', '2', '3', '4', '5', '6', '7'}},
        {"get versions", [] { return commandGetVersions(); }, {223, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"preferred assignment, the payload as it is", [&payload] { return commandPreferredAssignment(3, payload); },
         {34, 1, 2, 3}},
        {"auxiliary assignment response", [] { return commandAuxAssignmentResponse(0x0102, 4); },
         {36, 2, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"107 set", [] { return commandSendCode107Set(9); }, {107, 1, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"107 reset", [] { return commandSendCode107Reset(); }, {107, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& k : cases) {
      CAPTURE(std::string(k.name));
      const size_t before = c.link->sent.size();
      CHECK(k.send());
      REQUIRE(c.link->sent.size() == before + 1);
      CHECK(c.last() == k.bytes);
      CHECK_FALSE(c.link->sent.back().report);
    }
  }

  TEST_CASE("commands that cannot be built or sent give false and send nothing") {
    Bare c;
    const struct {
      const char* name;
      std::function<bool()> send;
    } cases[] = {
        {"move beyond 128", [] { return commandChangeChildLocation(kLoose, 1, 129, 0); }},
        {"move below -127", [] { return commandChangeChildLocation(kLoose, 1, 0, -128); }},
        {"standard size 5", [] { return vtcmdChangeSizeStandard(0, 0, kLoose, 5); }},
        {"payload counted but missing", [] { return commandPreferredAssignment(3, nullptr); }},
        {"an encoder instance that does not exist", [] { return vtcmdEsc(1, 0); }},
    };
    for (const auto& k : cases) {
      CAPTURE(std::string(k.name));
      CHECK_FALSE(k.send());
    }
    CHECK(c.link->sent.empty());
    c.link->vtPresent = false;
    CHECK_FALSE(commandEsc());
    CHECK(c.link->sent.empty());
    // The standard sizes, unscaled.
    c.link->vtPresent = true;
    const uint16_t sizes[5][2] = {{640, 480}, {480, 480}, {480, 240}, {240, 240}, {160, 400}};
    for (uint16_t i = 0; i < 5; ++i) {
      REQUIRE(vtcmdChangeSizeStandard(0, 0, kLoose, i));
      const TIsoCommand r = decodeLast(c);
      CHECK(r.changeSize.width == sizes[i][0]);
      CHECK(r.changeSize.height == sizes[i][1]);
    }
  }

  TEST_CASE("the report flag goes with exactly the next sending call - sent or not") {
    Bare c;
    commandSetSendFlag();
    CHECK(commandGetSendFlag() == 1);
    // Mask functions neither use nor clear it.
    commandPushDataMask(ids::kDataMask);
    CHECK(commandGetSendFlag() == 1);
    REQUIRE(commandHideShowObject(kLoose, 1));
    CHECK(c.link->sent.back().report);
    CHECK(commandGetSendFlag() == 0);
    REQUIRE(commandHideShowObject(kLoose, 1));
    CHECK_FALSE(c.link->sent.back().report);
    // A call that fails uses it up too.
    commandSetSendFlag();
    c.link->vtPresent = false;
    CHECK_FALSE(commandEsc());
    CHECK(commandGetSendFlag() == 0);
    c.link->vtPresent = true;
    REQUIRE(commandEsc());
    CHECK_FALSE(c.link->sent.back().report);
    // The daemon's report of a reported message reaches the application's hook.
    c.link->push(kToVt, kOwnHandle, kVtHandle, c.last(), MuxStatusSent);
    c.settle();
    CHECK(app().txDone == std::vector<uint32_t>{kToVt});
  }

  TEST_CASE("geometry is scaled to the VT by the object's area - and a scaled move must still fit its byte") {
    Client c;
    c.connect();  // the pool is drawn for 240 dots, the VT has 480; the keys keep their 60 dots
    const struct {
      const char* name;
      uint16_t parent;
      int16_t dx;
      bool sent;
      uint8_t byte;
    } moves[] = {
        {"in a data mask, doubled", ids::kDataMask, 10, true, 127 + 20},
        {"the largest doubled move", ids::kDataMask, 64, true, 255},
        {"one more does not fit once doubled", ids::kDataMask, 65, false, 0},
        {"the smallest doubled move", ids::kDataMask, -63, true, 1},
        {"one less does not fit once doubled", ids::kDataMask, -64, false, 0},
        {"in the soft-key area, kept", ids::kKeys, 100, true, 227},
    };
    for (const auto& k : moves) {
      CAPTURE(std::string(k.name));
      const size_t before = c.link->sent.size();
      CHECK(commandChangeChildLocation(k.parent, ids::kText, k.dx, 0) == k.sent);
      REQUIRE(c.link->sent.size() == before + (k.sent ? 1 : 0));
      if (k.sent) {
        const TIsoCommand r = decodeLast(c);
        CHECK(r.changeChildLocation.xChange == k.byte);
        CHECK(r.changeChildLocation.yChange == 127);
      }
    }
    REQUIRE(commandChangeChildPosition(ids::kDataMask, ids::kText, 10, 20));
    TIsoCommand r = decodeLast(c);
    CHECK(r.changeChildPosition.x == 20);
    CHECK(r.changeChildPosition.y == 40);
    REQUIRE(commandChangeSize(ids::kRectangle, 50, 10));
    r = decodeLast(c);
    CHECK(r.changeSize.width == 100);
    CHECK(r.changeSize.height == 20);
    REQUIRE(commandChangeSizeSquare(ids::kRectangle, 50));
    r = decodeLast(c);
    CHECK(r.changeSize.width == 50);
    REQUIRE(vtcmdChangeSizeUnscaled(0, 0, ids::kRectangle, 50, 10));
    r = decodeLast(c);
    CHECK(r.changeSize.width == 50);
  }

  TEST_CASE("mask changes: the hook's phases - its veto - the history and the alarm mask") {
    Client c;
    c.connect();
    hookCalls().clear();
    vetoPhase() = 0;
    REQUIRE(commandSetMaskChangeHook(recordingHook));
    CHECK(commandGetActiveMask() == ids::kDataMask);

    REQUIRE(commandChangeActiveMask(ids::kSecondMask));
    TIsoCommand r = decodeLast(c);
    CHECK(r.functionCode == IsoVtCode::kChangeActiveMask);
    CHECK(r.changeActiveMask.workingSetId == ids::kWorkingSet);
    CHECK(r.changeActiveMask.maskId == ids::kSecondMask);
    using Call = std::pair<uint16_t, uint32_t>;
    CHECK(hookCalls() == std::vector<Call>{{ids::kDataMask, kMaskPhaseLeave},
                                           {ids::kSecondMask, kMaskPhaseEnter},
                                           {ids::kSecondMask, kMaskPhaseAfterSend}});
    CHECK(commandPeekDataMask() == ids::kDataMask);
    CHECK(commandGetActiveMask() == ids::kSecondMask);

    // Vetoes: nothing is sent, nothing recorded.
    for (const uint32_t phase : {uint32_t{kMaskPhaseLeave}, uint32_t{kMaskPhaseEnter}}) {
      CAPTURE(phase);
      vetoPhase() = phase;
      const size_t before = c.link->sent.size();
      CHECK_FALSE(commandChangeActiveMask(ids::kDataMask));
      CHECK(c.link->sent.size() == before);
      CHECK(commandGetActiveMask() == ids::kSecondMask);
      CHECK(commandGetDataMaskHistory(0) == ids::kDataMask);
      CHECK(commandGetDataMaskHistory(1) == kVtcmdNoMask);
    }
    vetoPhase() = 0;

    // An alarm mask covers the data masks: a data-mask change is recorded, not shown.
    hookCalls().clear();
    REQUIRE(commandSetAlarmMask(ids::kAlarmMask));
    CHECK(decodeLast(c).changeActiveMask.maskId == ids::kAlarmMask);
    CHECK_FALSE(commandSetAlarmMask(ids::kAlarmMask));
    const size_t before = c.link->sent.size();
    CHECK(commandChangeActiveMask(ids::kDataMask));
    CHECK(c.link->sent.size() == before);
    CHECK(commandGetActiveMask() == ids::kDataMask);
    REQUIRE(commandSetAlarmMask(kVtcmdNoMask));
    CHECK(decodeLast(c).changeActiveMask.maskId == ids::kDataMask);
    CHECK(std::count(hookCalls().begin(), hookCalls().end(), Call{ids::kAlarmMask, kMaskPhaseBeforeSend}) == 1);

    // Back through the history, newest first.
    hookCalls().clear();
    CHECK(commandGetDataMaskHistory(0) == ids::kSecondMask);
    CHECK(commandGetDataMaskHistory(1) == ids::kDataMask);
    REQUIRE(commandShowPreviousMask());
    CHECK(decodeLast(c).changeActiveMask.maskId == ids::kSecondMask);
    CHECK(hookCalls().front() == Call{ids::kDataMask, kMaskPhaseLeave});
    CHECK(std::count(hookCalls().begin(), hookCalls().end(), Call{ids::kSecondMask, kMaskPhaseBackTaken}) == 1);
    CHECK(hookCalls().back() == Call{ids::kSecondMask, kMaskPhaseBackDone});
    REQUIRE(commandShowPreviousMask());
    CHECK(decodeLast(c).changeActiveMask.maskId == ids::kDataMask);
    hookCalls().clear();
    CHECK_FALSE(commandShowPreviousMask());
    CHECK(hookCalls().back() == Call{kVtcmdNoMask, kMaskPhaseBackTaken});
    commandSetMaskChangeHook(nullptr);
  }

  TEST_CASE("a hook that goes back again inside a back step is refused - the history stays whole") {
    Client c;
    c.connect();
    static bool nestedResult = true;
    static int nestedCalls = 0;
    nestedResult = true;
    nestedCalls = 0;
    REQUIRE(commandChangeActiveMask(ids::kSecondMask));
    REQUIRE(commandChangeActiveMask(ids::kDataMask));  // history: the data mask, the second mask
    REQUIRE(commandSetMaskChangeHook([](uint16_t, TVtMaskChange& notice) {
      if (notice.phase == kMaskPhaseBackTaken && nestedCalls++ == 0) nestedResult = commandShowPreviousMask();
    }));
    const size_t before = c.link->sent.size();
    REQUIRE(commandShowPreviousMask());
    CHECK_FALSE(nestedResult);
    CHECK(c.link->count(IsoVtCode::kChangeActiveMask, before) == 1);
    CHECK(commandGetActiveMask() == ids::kSecondMask);
    CHECK(commandGetDataMaskHistory(0) == ids::kDataMask);
    commandSetMaskChangeHook(nullptr);
    // Outside a back step going back works as ever.
    REQUIRE(commandShowPreviousMask());
    CHECK(commandGetActiveMask() == ids::kDataMask);
  }

  TEST_CASE("the history keeps the newest masks up to its size") {
    Client c(false);
    REQUIRE(vtcmdInitHistory(0, 3));
    for (uint16_t m = 1; m <= 5; ++m) REQUIRE(commandPushDataMask(m));
    CHECK(commandGetDataMaskHistory(0) == 5);
    CHECK(commandGetDataMaskHistory(2) == 3);
    CHECK(commandGetDataMaskHistory(3) == kVtcmdNoMask);
    CHECK(commandPopDataMask() == 5);
    CHECK(commandPopDataMask() == 4);
    CHECK(commandPopDataMask() == 3);
    CHECK(commandPopDataMask() == kVtcmdNoMask);
    REQUIRE(vtcmdInitHistory(0, 0));
    CHECK_FALSE(commandPushDataMask(1));
  }

  TEST_CASE("queue control reaches the working-set master - without a client everything is 0") {
    Bare c;
    c.link->lowCount = 7;
    c.link->lowFree = 1993;
    c.link->lowDrains = 4;
    c.link->stdDrains = 9;
    CHECK(commandBeginLowPriority());
    CHECK(commandBeginLowPriority());
    CHECK(c.link->lowDepth == 2);
    CHECK(commandGetTxQueueFree() == 1993);
    CHECK(commandEndLowPriority());
    CHECK(commandEndLowPriority());
    CHECK(commandGetTxQueueFree() == 250);
    CHECK(commandSetLowPriority(true));
    CHECK(c.link->low);
    CHECK(commandGetLowQueueCount() == 7);
    CHECK(commandGetLowQueueDrainCount() == 4);
    CHECK(commandGetStdQueueDrainCount() == 9);
    c.link->lowCount = 70000;  // out of the 16-bit range: the largest
    CHECK(commandGetLowQueueCount() == 65535);

    conmanwsIsobusMux::conmanwsDestroy();
    CHECK_FALSE(commandBeginLowPriority());
    CHECK(commandGetLowQueueCount() == 0);
    CHECK(commandGetLowQueueDrainCount() == 0);
    CHECK_FALSE(commandEsc());
  }
}
