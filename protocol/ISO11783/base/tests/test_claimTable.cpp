// The address table and claim engine driven frame by frame and by time: claim steps, NAME
// arbitration, commanded addresses, requests, refresh and identification requests.
#include <doctest/doctest.h>

#include <algorithm>
#include <vector>

#include "protocol/ISO11783/base/src/claim/netmanTable.h"

using Isobus::AdrTableEntry;

namespace {

const TIsoName kLocalSelf(0x80000000u | 0x1900u, 0x00400010u);  // self-configurable
const TIsoName kLocalFixed(0x00001900u, 0x00400010u);
const TIsoName kLower(0x00000100u, 1);
const TIsoName kHigher(0xFFFFFFFFu, 0xFFFFFFFFu);

bool hasClaim(const std::vector<TNetmanAction>& actions, uint16_t source, uint8_t address) {
  return std::any_of(actions.begin(), actions.end(), [&](const TNetmanAction& a) {
    return a.kind == TNetmanAction::SendClaim && a.source == source && (source == NETMAN_HANDLE_NONE || a.address == address);
  });
}

// A table with one local control function that holds 0x80 from 1500 ms on.
struct Claimed {
  explicit Claimed(const TIsoName& name, uint8_t preferred = 0x80) : table(2) {
    table.start(0);
    actions = table.takeActions();
    table.registerCF(0, preferred, name, nullptr, 0);
    table.poll(1249);
    idle = table.takeActions().empty();
    table.poll(1250);
    first = table.takeActions();
    table.poll(1500);
    second = table.takeActions();
  }
  TNetmanTable table;
  std::vector<TNetmanAction> actions, first, second;
  bool idle = false;
};

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("a control function claims its free preferred address after the start-up and contention times") {
  Claimed c(kLocalFixed);
  REQUIRE(c.actions.size() == 1);
  CHECK(c.actions[0].kind == TNetmanAction::SendRequest);
  CHECK(c.actions[0].source == NETMAN_HANDLE_NONE);
  CHECK(c.actions[0].pgn == NETMAN_PGN_ADDRESS_CLAIMED);
  CHECK(c.idle);
  CHECK(hasClaim(c.first, 0, 0x80));
  REQUIRE(c.second.size() == 1);
  CHECK(c.second[0].kind == TNetmanAction::LinkAdd);
  CHECK(c.table.stateOf(0) == AdrTableEntry::StateValid);
  CHECK(c.table.addressOf(0) == 0x80);
  CHECK(c.table.source() == 0);
  CHECK(c.table.handleOfAddress(0x80) == 0);
  const std::vector<uint16_t> changes = c.table.takeChanges();
  CHECK(std::find(changes.begin(), changes.end(), 0) != changes.end());
}

TEST_CASE("claims of others at our address: arbitration by NAME") {
  struct Case {
    const char* what;
    TIsoName local;
    TIsoName claimer;
    uint32_t localState;    // right after the claim
    bool defends;           // we answer with our own claim at once
    uint32_t remoteState;
    uint32_t localLater;    // after the contention delay and the next claim step
    uint8_t localAddressLater;
  };
  const Case cases[] = {
      {"lower NAME, self-configurable", kLocalSelf, kLower, AdrTableEntry::StateWaitToClaim, false,
       AdrTableEntry::StateValid, AdrTableEntry::StateClaimSent, 0x81},
      {"lower NAME, not configurable", kLocalFixed, kLower, AdrTableEntry::StateWaitToClaim, false,
       AdrTableEntry::StateValid, AdrTableEntry::StateCannotClaim, 254},
      {"higher NAME", kLocalFixed, kHigher, AdrTableEntry::StateValid, true, AdrTableEntry::StateCannotClaim,
       AdrTableEntry::StateValid, 0x80},
  };
  for (const Case& k : cases) {
    CAPTURE(k.what);
    Claimed c(k.local);
    c.table.onAddressClaimed(0x80, k.claimer, 2000);
    const std::vector<TNetmanAction> now = c.table.takeActions();
    CHECK(c.table.stateOf(0) == k.localState);
    CHECK(hasClaim(now, 0, 0x80) == k.defends);
    const uint16_t remote = c.table.findCfByName(k.claimer);
    REQUIRE(remote >= 2);
    CHECK(c.table.stateOf(remote) == k.remoteState);
    c.table.poll(2000 + TNetmanTable::contentionDelayMs(k.claimer));
    const std::vector<TNetmanAction> later = c.table.takeActions();
    CHECK(c.table.stateOf(0) == k.localLater);
    CHECK(c.table.entry(0).getAddress() == k.localAddressLater);
    if (k.localLater == AdrTableEntry::StateCannotClaim) CHECK(hasClaim(later, NETMAN_HANDLE_NONE, 254));
  }
}

TEST_CASE("our own claim coming back and a claim of the same NAME change nothing") {
  Claimed c(kLocalFixed);
  c.table.onAddressClaimed(0x80, kLocalFixed, 2000);
  c.table.onAddressClaimed(0x90, kLocalFixed, 2000);
  CHECK(c.table.takeActions().empty());
  CHECK(c.table.stateOf(0) == AdrTableEntry::StateValid);
  CHECK(c.table.findCfByName(kLocalFixed) == 0);
  CHECK(c.table.tableSize() == 1);
}

TEST_CASE("the pseudo-random delay after a lost contention follows the winning NAME") {
  const int32_t a = TNetmanTable::contentionDelayMs(TIsoName(0, 1));
  CHECK(a == TNetmanTable::contentionDelayMs(TIsoName(7, 1)));
  bool differs = false;
  for (uint32_t w = 2; w < 10 && !differs; ++w) differs = TNetmanTable::contentionDelayMs(TIsoName(0, w)) != a;
  CHECK(differs);
  for (uint32_t w = 0; w < 50; ++w) {
    const int32_t d = TNetmanTable::contentionDelayMs(TIsoName(0, w * 7919u));
    CHECK(d >= 0);
    CHECK(d <= 153);
  }
}

TEST_CASE("free-address search of self-configurable NAMEs") {
  TNetmanTable table(2);
  table.start(0);
  // Remote holders of 200 and 100.
  table.onAddressClaimed(200, TIsoName(0x100, 1), 0);
  table.onAddressClaimed(100, TIsoName(0x100, 2), 0);
  CHECK(table.freeAddressFrom(200) == 201);
  CHECK(table.freeAddressFrom(100) == 128);
  CHECK(table.freeAddressFrom(254) == 128);
  CHECK(table.freeAddressFrom(90) == 90);

  TNetmanTable full(1);
  full.start(0);
  for (uint32_t a = 128; a <= 247; ++a) full.onAddressClaimed(static_cast<uint8_t>(a), TIsoName(0x100, a), 0);
  CHECK(full.freeAddressFrom(128) == 254);
  CHECK(full.freeAddressFrom(30) == 30);
  full.takeActions();
  full.registerCF(0, 130, kLocalSelf, nullptr, 0);
  full.poll(1250);
  CHECK(full.stateOf(0) == AdrTableEntry::StateCannotClaim);
  CHECK(hasClaim(full.takeActions(), NETMAN_HANDLE_NONE, 254));
}

TEST_CASE("a commanded address is obeyed within range and 254 and 255 are ignored") {
  for (uint8_t address : {uint8_t(254), uint8_t(255)}) {
    Claimed c(kLocalFixed);
    c.table.onCommandedAddress(kLocalFixed, address, 2000);
    CHECK(c.table.takeActions().empty());
    CHECK(c.table.addressOf(0) == 0x80);
  }
  Claimed c(kLocalFixed);
  c.table.registerCF(1, 0x90, kLocalSelf, nullptr, 1600);
  c.table.poll(1600);
  c.table.poll(1850);
  REQUIRE(c.table.addressOf(1) == 0x90);
  c.table.takeActions();
  // Control function 0 is told to take 0x90, which control function 1 holds.
  c.table.onCommandedAddress(kLocalFixed, 0x90, 2000);
  const std::vector<TNetmanAction> a = c.table.takeActions();
  CHECK(c.table.addressOf(0) == 0x90);
  CHECK(hasClaim(a, 0, 0x90));
  CHECK(c.table.stateOf(1) == AdrTableEntry::StateWaitToClaim);
  c.table.poll(2000 + TNetmanTable::contentionDelayMs(kLocalFixed));
  CHECK(c.table.stateOf(1) == AdrTableEntry::StateClaimSent);
  CHECK(c.table.entry(1).getAddress() == 128);
  // A commanded address for a NAME that is not ours changes nothing.
  c.table.takeActions();
  c.table.onCommandedAddress(kLower, 0x70, 3000);
  CHECK(c.table.takeActions().empty());
}

TEST_CASE("requests for address claimed: to all every claiming local answers and to one address only its holder") {
  Claimed c(kLocalFixed);
  c.table.registerCF(1, 0x91, kLocalSelf, nullptr, 1500);
  c.table.poll(1500);
  c.table.poll(1750);
  c.table.takeActions();
  c.table.onRequestForAddressClaimed(255);
  std::vector<TNetmanAction> a = c.table.takeActions();
  CHECK(hasClaim(a, 0, 0x80));
  CHECK(hasClaim(a, 1, 0x91));
  c.table.onRequestForAddressClaimed(0x91);
  a = c.table.takeActions();
  REQUIRE(a.size() == 1);
  CHECK(hasClaim(a, 1, 0x91));
  c.table.onRequestForAddressClaimed(0x33);
  CHECK(c.table.takeActions().empty());
}

TEST_CASE("a refresh keeps the remote control functions that answer and makes the others offline") {
  Claimed c(kLocalFixed);
  c.table.onAddressClaimed(0x10, TIsoName(0x100, 1), 1600);
  c.table.onAddressClaimed(0x11, TIsoName(0x100, 2), 1600);
  c.table.takeActions();
  c.table.setRefresh(1, 0, 2000);
  const std::vector<TNetmanAction> a = c.table.takeActions();
  REQUIRE(a.size() == 1);
  CHECK(a[0].kind == TNetmanAction::SendRequest);
  CHECK(a[0].source == 0);
  c.table.onAddressClaimed(0x10, TIsoName(0x100, 1), 2100);
  c.table.poll(3499);
  CHECK(c.table.stateOf(c.table.findCfByName(TIsoName(0x100, 2))) == AdrTableEntry::StateValid);
  c.table.poll(3500);
  CHECK(c.table.stateOf(c.table.findCfByName(TIsoName(0x100, 1))) == AdrTableEntry::StateValid);
  CHECK(c.table.stateOf(c.table.findCfByName(TIsoName(0x100, 2))) == AdrTableEntry::StateOffline);
  CHECK(c.table.handleOfAddress(0x11) == NETMAN_HANDLE_NONE);
}

TEST_CASE("identification requests: asked 500 ms after a control function appears and again 200 ms apart three times") {
  Claimed c(kLocalFixed);
  c.table.setIdentificationRequests(true, 1500);
  c.table.onAddressClaimed(0x10, TIsoName(0x100, 1), 2000);
  const uint16_t remote = c.table.findCfByName(TIsoName(0x100, 1));
  c.table.takeActions();
  c.table.poll(2499);
  CHECK(c.table.takeActions().empty());
  c.table.poll(2500);
  CHECK(c.table.takeActions().size() == 4);
  const uint8_t ecu[] = {'E', '*'};
  CHECK(c.table.onIdentification(remote, NETMAN_PGN_ECU_ID, ecu, 2));
  CHECK_FALSE(c.table.onIdentification(remote, NETMAN_PGN_ECU_ID, ecu, 2));
  CHECK(c.table.onNack(remote, NETMAN_PGN_PRODUCT_ID));
  c.table.poll(2700);
  CHECK(c.table.takeActions().size() == 2);
  c.table.poll(2900);
  CHECK(c.table.takeActions().size() == 2);
  c.table.poll(3100);
  CHECK(c.table.takeActions().empty());
  CHECK(std::string(c.table.entry(remote).getEcuIdentification().data) == "E*");
}

TEST_CASE("registering a NAME that another local handle held makes that handle offline with NAME 0") {
  TNetmanTable table(3);
  table.start(0);
  table.registerCF(0, 0x80, kLocalFixed, nullptr, 0);
  table.registerCF(2, 0x80, kLocalFixed, nullptr, 0);
  CHECK(table.stateOf(0) == AdrTableEntry::StateOffline);
  CHECK(table.nameOf(0) == TIsoName());
  CHECK(table.findCfByName(kLocalFixed) == 2);
  CHECK_FALSE(table.registerCF(3, 0x80, kLower, nullptr, 0));
}

TEST_CASE("accepted manufacturer codes keep no duplicates and stop at their cap") {
  TNetmanTable table(1);
  CHECK(table.addManufacturer(0, 0x55));
  CHECK_FALSE(table.addManufacturer(0, 0x55));
  for (uint16_t code = 1; code < NETMAN_MANUFACTURER_CAP; ++code) CHECK(table.addManufacturer(0, code));
  CHECK_FALSE(table.addManufacturer(0, 0x700));
  CHECK(table.passesManufacturerTest(0, 0x55, false));
  CHECK_FALSE(table.passesManufacturerTest(0, 0x700, true));
  TNetmanTable empty(1);
  CHECK(empty.passesManufacturerTest(0, 0x700, true));
  CHECK_FALSE(empty.passesManufacturerTest(0, 0x700, false));
}

}  // TEST_SUITE
