// Nozzle Favourites and Nozzle Selection as sequences of VT input and screen commands, and the
// section nozzle-count shortcuts as request sequences.
#include <doctest/doctest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrNozzleScreens.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrSectionShortcuts.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/main/corrimalStartup.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "platform/linux/base/src/util/applicationName.h"

using corrimaltest::controller;
using corrimaltest::TAppRig;
using corrimaltest::TVtCommand;
namespace Msg = Dunmere::Msg;

namespace {

void setNozzles(const std::string& active, const std::vector<std::string>& favourites) {
  setApplicationName("corrimal");
  std::filesystem::create_directories(persistentObjectFolder());
  applscrSelectedNozzle().setString(active, 0);
  for (unsigned i = 0; i < favourites.size(); ++i) applscrFavoriteNozzles().setString(favourites[i], i);
}

std::string favourite(unsigned slot) { return applscrFavoriteNozzles().getString(slot); }
std::string active() { return applscrSelectedNozzle().getString(0); }

// The items of 10005 that differ between two lists (each padded to 11 with empty items).
int changedItems(const std::vector<TNozzleListRow>& a, const std::vector<TNozzleListRow>& b) {
  int n = 0;
  for (std::size_t i = 0; i < 11; ++i)
    n += (i < a.size() ? a[i].sizeLabel : 0xFFFF) != (i < b.size() ? b[i].sizeLabel : 0xFFFF) ? 1 : 0;
  return n;
}

int listItemCount(const corrimaltest::TRecordingLink& link) {
  int n = 0;
  for (const TVtCommand& c : link.commands) n += c.code == IsoVtCode::kChangeListItem ? 1 : 0;
  return n;
}

bool maskShown(const corrimaltest::TRecordingLink& link, uint16_t mask) {
  for (const TVtCommand& c : link.commands)
    if (c.code == IsoVtCode::kChangeActiveMask && c.bytes.size() >= 5 && (c.bytes[3] | c.bytes[4] << 8) == mask)
      return true;
  return false;
}

bool command(uint32_t c, uint32_t v) { return applscrScreenCommand(1019, c, v); }

TApplscrResponse key(uint8_t kind, uint16_t object, uint8_t activation) {
  TApplscrResponse r;
  r.kind = kind;
  r.objectId = object;
  r.activationCode = activation;
  r.maskId = 1018;
  return r;
}

// "1020 bb ssss cc" of one nozzle-count request.
std::string request1020(uint16_t section, uint8_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "1020 00%02X%02X%02X", section & 0xFF, section >> 8, count);
  return text;
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("nozzle selection stores the chosen nozzle in the slot being edited and refuses rows beyond the list") {
  TAppRig rig;
  auto& ardmoor = controller();
  setNozzles("LD110-04", {"XR110-02", "XR110-03", "LD110-04", "SF110-05", "PO110-03"});
  applscrState().selectedFavoriteIndex = 2;
  nozzleSelectionState() = TNozzleSelectionState();
  nozzleListForgetVt();
  auto& link = rig.link();
  const std::vector<TNozzleListRow>& xr110 = applscrNozzleLists(1, false);
  const std::vector<TNozzleListRow>& xr80 = applscrNozzleLists(2, false);
  const std::vector<TNozzleListRow>& ld110 = applscrNozzleLists(4, false);
  auto rowOf = [](const std::vector<TNozzleListRow>& rows, const std::string& name) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].name == name) return static_cast<int64_t>(i);
    return static_cast<int64_t>(-1);
  };

  // Opening slot 1: its series and list, its row, its name.
  CHECK(command(0, 1));
  CHECK(link.lastNumber(21071) == 1);
  CHECK(listItemCount(link) == 11);
  CHECK(link.lastNumber(21072) == rowOf(xr110, "XR110-03"));
  CHECK(link.lastText(22356) == "XR110-03");
  CHECK(favourite(1) == "XR110-03");

  // Slot 0 of the same series: only the row changes; opened again, nothing is sent.
  link.commands.clear();
  CHECK(command(0, 0));
  CHECK(link.numbers(21071).empty());
  CHECK(listItemCount(link) == 0);
  CHECK(link.lastNumber(21072) == rowOf(xr110, "XR110-02"));
  link.commands.clear();
  CHECK(command(0, 0));
  CHECK(link.commands.empty());

  // A new series takes its first nozzle at once; a capacity is stored without an echo.
  link.commands.clear();
  CHECK(command(1, 2));
  CHECK(listItemCount(link) == changedItems(xr110, xr80));
  CHECK(favourite(0) == xr80[0].name);
  CHECK(link.lastNumber(21072) == 0);
  CHECK(active() == "LD110-04");  // slot 0 is not the active nozzle
  link.commands.clear();
  CHECK(command(2, 3));
  CHECK(favourite(0) == xr80[3].name);
  CHECK(link.numbers(21072).empty());
  CHECK(link.lastText(22356) == xr80[3].displayText);

  // An empty item after the last row, and series positions beyond the list: nothing is stored and
  // the VT is shown the choice in force again.
  link.commands.clear();
  CHECK(command(2, static_cast<uint32_t>(xr80.size())));
  CHECK(command(2, 10));
  CHECK(command(2, 255));
  CHECK(favourite(0) == xr80[3].name);
  CHECK(link.numbers(21072) == std::vector<uint32_t>{3, 3, 3});
  CHECK(command(1, 23));
  CHECK(command(1, 4000000000u));
  CHECK(favourite(0) == xr80[3].name);
  CHECK(link.numbers(21071) == std::vector<uint32_t>{2, 2});
  CHECK(listItemCount(link) == 0);

  // The selected favourite: the active nozzle follows, with its limits and the full class range.
  datastoreSetUint16(35, 4);
  datastoreSetUint16(36, 4);
  CHECK(command(0, 2));
  CHECK(link.lastNumber(21071) == 4);
  ardmoor.clear();
  CHECK(command(2, 1));
  CHECK(favourite(2) == ld110[1].name);
  CHECK(active() == ld110[1].name);
  CHECK(corrimaltest::waitUntil([&] { return !ardmoor.requests(Msg::setNozzlePressureRange).empty(); }));
  CHECK(datastoreGetUint16(35) == 1);
  CHECK(datastoreGetUint16(36) == 8);

  // Value 5 or more edits the active nozzle itself, not a favourite.
  CHECK(command(0, 7));
  CHECK(command(2, 2));
  CHECK(active() == ld110[2].name);
  CHECK(favourite(2) == ld110[1].name);

  // A favourite whose nozzle has no list: the empty list, no row, nothing stored.
  link.commands.clear();
  CHECK(command(0, 4));
  CHECK(link.lastNumber(21071) == 23);
  CHECK(link.lastNumber(21072) == 255);
  CHECK(link.lastNumber(27170) == 0xFFFF);
  CHECK(command(2, 0));
  CHECK(favourite(4) == "PO110-03");
  // The reset after a pool loss forgets the series, so that the next opening reloads it.
  CHECK(command(3, 0));
  CHECK(nozzleSelectionState().series == 23);
  link.commands.clear();
  CHECK(command(0, 1));
  CHECK(listItemCount(link) == 11);

  // Keys: Home and Back; another key is not the screen's.
  TApplscrResponse home = key(kApplscrSoftKey, 5007, 0);
  CHECK(responseHandler_Data_Mask_1019(home));
  CHECK(maskShown(link, 1002));
  TApplscrResponse other = key(kApplscrSoftKey, 5029, 0);
  CHECK_FALSE(responseHandler_Data_Mask_1019(other));
  TApplscrResponse enter = applscrResponseOfPhase(kApplscrPhaseEnter);
  CHECK(responseHandler_Data_Mask_1019(enter));
}

TEST_CASE("nozzle favourites: select and edit buttons and the next and previous keys wrap") {
  TAppRig rig;
  setNozzles("XR110-03", {"XR110-02", "XR110-03", "LD110-04", "SF110-05", "XR80-025"});
  datastoreSetBool(163, 0);
  nozzleSelectionState() = TNozzleSelectionState();
  auto& link = rig.link();
  const struct {
    std::string what;
    int32_t selectedBefore;
    uint8_t kind;
    uint16_t object;
    uint8_t activation;
    bool consumed;
    int32_t selectedAfter;
  } cases[] = {
      {"next with none selected", -1, kApplscrSoftKey, 5013, 0, true, 0},
      {"next after slot 4", 4, kApplscrSoftKey, 5013, 0, true, 0},
      {"next", 1, kApplscrSoftKey, 5013, 0, true, 2},
      {"previous with none selected", -1, kApplscrSoftKey, 5018, 0, true, 4},
      {"previous before slot 0", 0, kApplscrSoftKey, 5018, 0, true, 4},
      {"previous pressed only", 3, kApplscrSoftKey, 5018, 1, true, 3},
      {"select button 6017 pressed", 0, kApplscrButton, 6017, 1, true, 2},
      {"select button released", 0, kApplscrButton, 6017, 0, true, 0},
      {"another button", 0, kApplscrButton, 6020, 1, false, 0},
      {"another key", 0, kApplscrSoftKey, 5029, 0, false, 0},
      {"a numeric value", 0, kApplscrNumericValue, 21071, 0, false, 0},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    applscrState().selectedFavoriteIndex = c.selectedBefore;
    TApplscrResponse r = key(c.kind, c.object, c.activation);
    CHECK(responseHandler_Data_Mask_1018(r) == c.consumed);
    CHECK(applscrState().selectedFavoriteIndex == c.selectedAfter);
    if (c.selectedAfter >= 0 && c.selectedAfter != c.selectedBefore)
      CHECK(active() == favourite(static_cast<unsigned>(c.selectedAfter)));
  }

  // Edit: button 6012 (pressed) and soft key 5105 open Nozzle Selection for their slot.
  for (const auto& edit : {std::make_pair(key(kApplscrButton, 6012, 1), 2), std::make_pair(key(kApplscrSoftKey, 5105, 0), 4)}) {
    link.commands.clear();
    TApplscrResponse r = edit.first;
    CHECK(responseHandler_Data_Mask_1018(r));
    CHECK(nozzleSelectionState().slot == edit.second);
    CHECK(maskShown(link, 1019));
  }
  TApplscrResponse refresh = applscrResponseOfPhase(kApplscrPhaseRefresh);
  CHECK(responseHandler_Data_Mask_1018(refresh));
}

TEST_CASE("section shortcuts copy the first count or mirror the first half as request sequences") {
  TAppRig rig;
  auto& ardmoor = controller();
  if (dunmereClientObj().getBoomSectionCountOrError(0) < 0) {
    // Boom 0 never reported: neither shortcut sends anything.
    copyFirstSectionNozzles();
    mirrorSectionNozzles();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CHECK(ardmoor.requests(Msg::setLocationsPerSection).empty());
  }
  const struct {
    std::vector<uint16_t> counts;
    std::vector<std::string> mirror;
    std::string copy;
  } cases[] = {
      {{7}, {request1020(0, 7)}, request1020(0xFFFF, 7)},
      {{12, 10, 10}, {request1020(2, 12), request1020(1, 10)}, request1020(0xFFFF, 12)},
      {{3, 4, 5, 6, 7}, {request1020(4, 3), request1020(3, 4), request1020(2, 5)}, request1020(0xFFFF, 3)},
      {{4, 5, 6, 7, 8, 9}, {request1020(5, 4), request1020(4, 5), request1020(3, 6)}, request1020(0xFFFF, 4)},
      {{260, 5, 6, 7, 8, 9}, {request1020(5, 4), request1020(4, 5), request1020(3, 6)}, request1020(0xFFFF, 4)},
  };
  for (const auto& c : cases) {
    CAPTURE(c.counts.size());
    // The controller reports the section count, then the nozzles of each section.
    Dunmere::TBoomValue16 sections;
    sections.boom = 0;
    sections.value = static_cast<uint16_t>(c.counts.size());
    corrimaltest::feed(Msg::NumberOfSections, sections.encode());
    corrimaltest::feed(Msg::LocationsPrSection, Dunmere::TLocationsPerSection{0, c.counts}.encode());
    REQUIRE(dunmereClientObj().getLocationsPerSection(0).size() == c.counts.size());
    ardmoor.clear();
    mirrorSectionNozzles();
    REQUIRE(corrimaltest::waitUntil([&] { return ardmoor.requests(Msg::setLocationsPerSection).size() >= c.mirror.size(); }));
    CHECK(ardmoor.requests(Msg::setLocationsPerSection) == c.mirror);
    ardmoor.clear();
    copyFirstSectionNozzles();
    REQUIRE(corrimaltest::waitUntil([&] { return !ardmoor.requests(Msg::setLocationsPerSection).empty(); }));
    CHECK(ardmoor.requests(Msg::setLocationsPerSection) == std::vector<std::string>{c.copy});
  }
}

}  // TEST_SUITE
