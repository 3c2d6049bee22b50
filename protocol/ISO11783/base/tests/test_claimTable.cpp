// The address table and claim engine driven frame by frame and by time: claim steps, NAME
// arbitration, commanded addresses, requests, refresh and identification requests.
#include <doctest/doctest.h>

#include <algorithm>
#include <string>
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

// Every address is held by at most one entry that claims or holds it, and the address map
// names that entry.
bool oneHolderPerAddress(const TNetmanTable& table) {
  for (uint16_t a = 0; a < 254; ++a) {
    int holders = 0;
    uint16_t holder = NETMAN_HANDLE_NONE;
    for (uint16_t h = 0; h < table.tableSize(); ++h) {
      const uint32_t s = table.stateOf(h);
      if ((s == AdrTableEntry::StateClaimSent || s == AdrTableEntry::StateValid) && table.entry(h).getAddress() == a) {
        ++holders;
        holder = h;
      }
    }
    if (holders > 1) return false;
    if (holders == 1 && table.handleOfAddress(static_cast<uint8_t>(a)) != holder) return false;
  }
  return true;
}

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

TEST_CASE("registration never takes a held address: the control functions meet in the NAME arbitration") {
  const TIsoName fixedLow(0x00001900u, 0x00400001u);
  const TIsoName fixedHigh(0x00001900u, 0x00400002u);
  const TIsoName selfHigh(0x80001900u, 0x00400003u);
  enum Holder { LocalWaiting, LocalValid, Remote };
  struct Case {
    const char* what;
    Holder holder;
    TIsoName first;   // the holder, or the first of two registrations
    TIsoName second;  // registers for the same address
    bool secondWins;
    uint32_t loserState;
    uint8_t loserAddress;
  };
  const Case cases[] = {
      {"two fixed NAMEs before the claims open, the later one lower", LocalWaiting, fixedHigh, fixedLow, true,
       AdrTableEntry::StateCannotClaim, 254},
      {"two fixed NAMEs before the claims open, the earlier one lower", LocalWaiting, fixedLow, fixedHigh, false,
       AdrTableEntry::StateCannotClaim, 254},
      {"a valid local with the lower NAME keeps it", LocalValid, fixedLow, fixedHigh, false,
       AdrTableEntry::StateCannotClaim, 254},
      {"a valid self-configurable local with the higher NAME moves on", LocalValid, selfHigh, fixedLow, true,
       AdrTableEntry::StateValid, 0x81},
      {"a remote with the lower NAME keeps it", Remote, fixedLow, fixedHigh, false, AdrTableEntry::StateCannotClaim, 254},
      {"a remote with the higher NAME loses it", Remote, fixedHigh, fixedLow, true, AdrTableEntry::StateWaitToClaim, 254},
      {"a self-configurable newcomer takes the next free address", LocalValid, fixedHigh, selfHigh, false,
       AdrTableEntry::StateValid, 0x81},
  };
  for (const Case& k : cases) {
    INFO(std::string(k.what));
    TNetmanTable table(3);
    table.start(0);
    uint16_t first = 0;
    if (k.holder == Remote) {
      table.onAddressClaimed(0x80, k.first, 0);
      first = table.findCfByName(k.first);
    } else {
      table.registerCF(0, 0x80, k.first, nullptr, 0);
    }
    int64_t now = 0;
    if (k.holder != LocalWaiting) {
      table.poll(1250);
      table.poll(1500);
      now = 1600;
      REQUIRE(table.handleOfAddress(0x80) == first);
    }
    table.registerCF(1, 0x80, k.second, nullptr, now);
    // The registration alone changes nothing for the holder.
    if (k.holder != LocalWaiting) CHECK(table.handleOfAddress(0x80) == first);
    for (; now <= 3000; now += 10) {
      table.poll(now);
      // A remote defends its address against every claim it wins.
      for (const TNetmanAction& a : table.takeActions()) {
        if (k.holder == Remote && a.kind == TNetmanAction::SendClaim && a.address == 0x80 && k.first < a.name) {
          table.onAddressClaimed(0x80, k.first, now);
        }
      }
      REQUIRE(oneHolderPerAddress(table));
    }
    const uint16_t winner = k.secondWins ? 1 : first;
    const uint16_t loser = k.secondWins ? first : 1;
    CHECK(table.handleOfAddress(0x80) == winner);
    CHECK(table.stateOf(winner) == AdrTableEntry::StateValid);
    CHECK(table.stateOf(loser) == k.loserState);
    CHECK(table.entry(loser).getAddress() == k.loserAddress);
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

TEST_CASE("a commanded address is settled like a claim: a lower NAME keeps it and a control function that could not claim claims it") {
  // A remote with a lower NAME holds 0x90: the command is not obeyed and says why.
  Claimed c(kLocalFixed);
  c.table.onAddressClaimed(0x90, kLower, 1600);
  const uint16_t remote = c.table.findCfByName(kLower);
  c.table.takeActions();
  c.table.takeNotes();
  c.table.onCommandedAddress(kLocalFixed, 0x90, 2000);
  CHECK(c.table.takeActions().empty());
  CHECK(c.table.addressOf(0) == 0x80);
  CHECK(c.table.handleOfAddress(0x90) == remote);
  const std::vector<std::string> notes = c.table.takeNotes();
  REQUIRE(notes.size() == 1);
  CHECK(notes[0].find("0x90") != std::string::npos);

  // A fixed NAME that lost its address and could not claim is commanded to a free one: it
  // claims it, holds it after the contention time, and the data link takes it then.
  c.table.onAddressClaimed(0x80, kLower, 2100);
  c.table.poll(2100 + TNetmanTable::contentionDelayMs(kLower));
  REQUIRE(c.table.stateOf(0) == AdrTableEntry::StateCannotClaim);
  c.table.takeActions();
  c.table.onCommandedAddress(kLocalFixed, 0x70, 2500);
  const std::vector<TNetmanAction> claim = c.table.takeActions();
  CHECK(hasClaim(claim, 0, 0x70));
  CHECK(c.table.stateOf(0) == AdrTableEntry::StateClaimSent);
  CHECK(c.table.handleOfAddress(0x70) == 0);
  c.table.poll(2750);
  const std::vector<TNetmanAction> held = c.table.takeActions();
  CHECK(c.table.stateOf(0) == AdrTableEntry::StateValid);
  CHECK(c.table.addressOf(0) == 0x70);
  CHECK(std::any_of(held.begin(), held.end(),
                    [](const TNetmanAction& a) { return a.kind == TNetmanAction::LinkAdd && a.address == 0x70; }));
  CHECK(oneHolderPerAddress(c.table));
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

TEST_CASE("refresh: a short period is raised and those that left age out whatever the requests' rhythm") {
  auto requests = [](const std::vector<TNetmanAction>& actions) {
    return std::count_if(actions.begin(), actions.end(), [](const TNetmanAction& a) {
      return a.kind == TNetmanAction::SendRequest && a.pgn == NETMAN_PGN_ADDRESS_CLAIMED;
    });
  };
  const TIsoName stays(0x100, 1);
  const TIsoName leaves(0x100, 2);
  struct Case {
    const char* what;
    uint8_t mode;
    uint32_t seconds;
    int everyMs;       // the client repeats its 1011 this often (0: once)
    long maxRequests;  // in the 10 s that follow
  };
  const Case cases[] = {
      {"period 0", 2, 0, 0, 6},
      {"period 1 s", 2, 1, 0, 6},
      {"refresh once every second", 1, 0, 1000, 11},
  };
  for (const Case& k : cases) {
    INFO(std::string(k.what));
    Claimed c(kLocalFixed);
    c.table.onAddressClaimed(0x10, stays, 1600);
    c.table.onAddressClaimed(0x11, leaves, 1600);
    c.table.takeActions();
    c.table.takeNotes();
    long sent = 0;
    for (int64_t now = 2000; now < 12000; now += 10) {
      if (now == 2000 || (k.everyMs > 0 && (now - 2000) % k.everyMs == 0)) c.table.setRefresh(k.mode, k.seconds, now);
      c.table.poll(now);
      const std::vector<TNetmanAction> actions = c.table.takeActions();
      const long n = requests(actions);
      sent += n;
      // The node that stays answers every request at once.
      if (n > 0) c.table.onAddressClaimed(0x10, stays, now);
    }
    CHECK(sent >= 2);
    CHECK(sent <= k.maxRequests);
    CHECK(c.table.stateOf(c.table.findCfByName(stays)) == AdrTableEntry::StateValid);
    CHECK(c.table.stateOf(c.table.findCfByName(leaves)) == AdrTableEntry::StateOffline);
    if (k.mode == 2 && k.seconds < 2) {
      const std::vector<std::string> notes = c.table.takeNotes();
      REQUIRE(notes.size() == 1);
      CHECK(notes[0].find("raised to 2000 ms") != std::string::npos);
      CHECK(c.table.refreshPeriodMs() == 2000);
    }
  }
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

TEST_CASE("identification texts from the bus are kept bounded and cut at a field end with a note") {
  struct Case {
    uint32_t pgn;
    bool withCount;
    uint32_t limit;
    AdrTableEntry::Text (*stored)(const AdrTableEntry&);
  };
  const Case cases[] = {
      {NETMAN_PGN_ECU_ID, false, NETMAN_BUS_TEXT_LIMIT, [](const AdrTableEntry& e) { return e.getEcuIdentification(); }},
      {NETMAN_PGN_PRODUCT_ID, false, NETMAN_BUS_TEXT_LIMIT,
       [](const AdrTableEntry& e) { return e.getProductIdentification(); }},
      {NETMAN_PGN_SOFTWARE_ID, true, AdrTableEntry::kSoftwareIdLimit,
       [](const AdrTableEntry& e) { return e.getSoftwareIdentification(false); }},
  };
  for (const Case& k : cases) {
    INFO(k.pgn);
    Claimed c(kLocalFixed);
    c.table.onAddressClaimed(0x10, TIsoName(0x100, 1), 1600);
    const uint16_t remote = c.table.findCfByName(TIsoName(0x100, 1));
    c.table.takeNotes();
    std::string text = k.withCount ? std::string(1, '\x07') : std::string();
    while (text.size() < 70000) text += "field-9*";
    c.table.onIdentification(remote, k.pgn, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    const AdrTableEntry entry = c.table.entry(remote);
    const AdrTableEntry::Text kept = k.stored(entry);
    REQUIRE(kept.length > 0);
    CHECK(kept.length <= k.limit);
    CHECK(kept.length > k.limit - 8);
    CHECK(kept.data[kept.length - 1] == '*');
    CHECK(text.compare(k.withCount ? 1 : 0, kept.length, kept.data, kept.length) == 0);
    const std::vector<std::string> notes = c.table.takeNotes();
    REQUIRE(notes.size() == 1);
    CHECK(notes[0].find("cut from") != std::string::npos);
    // A text that fits is kept whole, without a note.
    c.table.onIdentification(remote, k.pgn, reinterpret_cast<const uint8_t*>(text.data()), k.withCount ? 17 : 16);
    CHECK(k.stored(AdrTableEntry(c.table.entry(remote))).length == 16);
    CHECK(c.table.takeNotes().empty());
  }
}

TEST_CASE("identification answers from the bus with a local control function's address leave its own texts") {
  Claimed c(kLocalFixed);
  REQUIRE(c.table.stateOf(0) == AdrTableEntry::StateValid);
  c.table.setEcuIdText(0, "PX7720", "000379", "cab", "Implement", "Dorezu", "rev B");
  c.table.setSoftwareId(0, true, "glenrick 4.2.1");
  c.table.setProductId(0, "P7720", "Dorezu", "Sprayer ECU");
  c.table.setDiagnosticProtocol(0, 1);
  const AdrTableEntry before = c.table.entry(0);
  // Another node that uses the address, or a forged frame: its answer is no news of ours.
  const uint8_t foreign[] = {0, 0, 0xFF, 0xFF, 'x', '*', 'y', '*'};
  for (const uint32_t pgn : {NETMAN_PGN_ECU_ID, NETMAN_PGN_SOFTWARE_ID, NETMAN_PGN_PRODUCT_ID, NETMAN_PGN_DIAGNOSTIC_PROTOCOL}) {
    INFO(pgn);
    CHECK_FALSE(c.table.onIdentification(0, pgn, foreign, sizeof foreign));
  }
  const AdrTableEntry after = c.table.entry(0);
  CHECK(std::string(after.getEcuIdentification().data) == before.getEcuIdentification().data);
  CHECK(std::string(after.getSoftwareIdentification(false).data) == before.getSoftwareIdentification(false).data);
  CHECK(std::string(after.getProductIdentification().data) == before.getProductIdentification().data);
  CHECK(after.getDiagnosticProtocol() == 1);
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
