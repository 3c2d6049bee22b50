// ECU control's hooks into Corrimal: the nozzle strings, the version text, the routing of VT
// input, the start completion after completed transmissions, and the loss of the pool.
#include <doctest/doctest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "apps/corrimal/applscr/applscrFavorites.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/main/corrimalStartup.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"
#include "base/tests/logCapture.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "platform/linux/base/src/util/applicationName.h"
#include "tests/support/testFolder.h"

using corrimaltest::controller;
using corrimaltest::request32;
using corrimaltest::TAppRig;
namespace Msg = Dunmere::Msg;

TEST_SUITE("app") {

TEST_CASE("the favourites get five slots with none empty and the active nozzle's slot is found once") {
  // The strings are read from their files on first use by a new application state (the old one
  // writes its strings back as it goes).
  setApplicationName("corrimal");
  applscrResetState();
  std::filesystem::create_directories(persistentObjectFolder());
  const std::string kept = "XR80-025";
  writeText(persistentObjectFolder() + "/PersistentStringApplscr_FavoriteNozzles", kept + "\n\n");
  std::filesystem::remove(persistentObjectFolder() + "/PersistentStringApplscr_SelectedNozzle");

  applscrPrepareNozzleStrings();
  const std::string nozzle = applscrDefaultNozzle();
  CHECK_FALSE(nozzle.empty());
  PersistentString& favorites = applscrFavoriteNozzles();
  REQUIRE(favorites.lineCount() == 5);
  CHECK(favorites.getString(0) == kept);
  for (unsigned i = 1; i < 5; ++i) CHECK(favorites.getString(i) == nozzle);
  // No active nozzle was stored: the default, found in slot 1.
  CHECK(applscrSelectedNozzle().getString(0) == nozzle);
  CHECK(applscrState().selectedFavoriteIndex == 1);

  // The active nozzle in slots 2 and 4: the first of them; a slot already known stays.
  favorites.setString("XR110-02", 1);
  favorites.setString("LD110-04", 2);
  favorites.setString("LD110-04", 4);
  applscrSelectedNozzle().setString("LD110-04", 0);
  applscrResetState();
  applscrPrepareNozzleStrings();
  CHECK(applscrState().selectedFavoriteIndex == 2);
  applscrState().selectedFavoriteIndex = 3;
  applscrPrepareNozzleStrings();
  CHECK(applscrState().selectedFavoriteIndex == 3);
}

TEST_CASE("stored nozzles the catalogue does not hold are logged once as text and drawn and stored as the default") {
  TAppRig rig;
  std::filesystem::create_directories(persistentObjectFolder());
  const std::string favouritesFile = persistentObjectFolder() + "/PersistentStringApplscr_FavoriteNozzles";
  const std::string selectedFile = persistentObjectFolder() + "/PersistentStringApplscr_SelectedNozzle";
  // A kept favourite, then 300 random bytes with two line ends among them: lines 2 to 4.
  std::mt19937 random(54);
  std::string garbage(300, '\0');
  for (char& c : garbage) c = static_cast<char>(random() % 256);
  for (char& c : garbage) if (c == '\n') c = 'n';
  garbage[10] = '"';  // ends no quoted text in the log
  garbage[11] = '\\';
  garbage[100] = '\n';
  garbage[200] = '\n';
  writeText(favouritesFile, "XR80-025\n" + garbage);
  // The active nozzle's file cut in half.
  writeText(selectedFile, "LD11");

  TestFolder logs;
  StdoutCapture capture(logs / "out");
  applscrPrepareNozzleStrings();
  const std::string log = capture.finish();
  const std::string nozzle = applscrDefaultNozzle();
  REQUIRE_FALSE(nozzleDisplayText(nozzle).empty());

  PersistentString& favorites = applscrFavoriteNozzles();
  REQUIRE(favorites.lineCount() == 5);
  CHECK(favorites.getString(0) == "XR80-025");
  for (unsigned i = 1; i < 5; ++i) CHECK(favorites.getString(i) == nozzle);
  CHECK(applscrSelectedNozzle().getString(0) == nozzle);
  CHECK(applscrState().selectedFavoriteIndex == 1);
  // One line for each stored line that was no nozzle, naming its file and line, in printable text.
  CHECK(std::all_of(log.begin(), log.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }));
  CHECK(log.find(selectedFile + " line 1: \"LD11\" is no nozzle of the catalogue: " + nozzle + " in its place\n") !=
        std::string::npos);
  for (const char* line : {" line 2: \"", " line 3: \"", " line 4: \""})
    CHECK(log.find(favouritesFile + line) != std::string::npos);
  CHECK(log.find(favouritesFile + " holds 4 lines where the screens use 5: written again with " + nozzle) !=
        std::string::npos);
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" is no nozzle of the catalogue") == std::string::npos) continue;
    int quotes = 0;  // those that no backslash escapes
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\') ++i;
      else if (line[i] == '"') ++quotes;
    }
    CHECK(quotes == 2);
  }
  CHECK(log.find(favouritesFile + " line 1:") == std::string::npos);
  CHECK(log.find(favouritesFile + " line 5:") == std::string::npos);  // appended, never stored
  // Repaired on disk too: the next start finds nothing to say.
  const std::string repaired = "XR80-025\n" + nozzle + "\n" + nozzle + "\n" + nozzle + "\n" + nozzle + "\n";
  CHECK(corrimaltest::waitUntil([&] { return readText(favouritesFile) == repaired; }));
  CHECK(corrimaltest::waitUntil([&] { return readText(selectedFile) == nozzle + "\n"; }));
  applscrResetState();
  StdoutCapture again(logs / "again");
  applscrPrepareNozzleStrings();
  CHECK(again.finish().find("no nozzle") == std::string::npos);

  // Drawn with the default's name and colour, on Nozzle Favourites and on the run screen.
  rig.link().commands.clear();
  for (int32_t slot = 0; slot < 5; ++slot) updateFavoriteSlot(slot, false);
  updateActiveNozzle();
  CHECK(rig.link().lastText(22361) == nozzleDisplayText("XR80-025"));
  for (uint16_t slot = 1; slot < 5; ++slot)
    CHECK(rig.link().lastText(static_cast<uint16_t>(22361 + slot)) == nozzleDisplayText(nozzle));
  CHECK(rig.link().lastText(22260) == nozzleDisplayText(nozzle));
}

TEST_CASE("a nozzle file with lines the screens do not use is written again whole with those it uses") {
  setApplicationName("corrimal");
  std::filesystem::create_directories(persistentObjectFolder());
  const std::string favouritesFile = persistentObjectFolder() + "/PersistentStringApplscr_FavoriteNozzles";
  const std::string selectedFile = persistentObjectFolder() + "/PersistentStringApplscr_SelectedNozzle";
  const std::string five = "XR80-025\nXR110-02\nLD110-04\nXR80-025\nLD110-04\n";
  const std::string nozzle = applscrDefaultNozzle();
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    std::string what;
    std::string selected;
    std::string favourites;
    std::string selectedAfter;
    std::string favouritesAfter;
    std::vector<std::string> logged;  // a part of each line, in order
  } cases[] = {
      {"lines after the active nozzle", "XR80-025\n3.5\n-1\n", five, "XR80-025\n", five,
       {selectedFile + " holds 3 lines where the screens use 1: written again without \"3.5\", \"-1\"\n"}},
      {"an unknown nozzle and a line after it", "LD11\n-1", five, nozzle + "\n", five,
       {selectedFile + " holds 2 lines where the screens use 1: written again without \"-1\"\n",
        selectedFile + " line 1: \"LD11\" is no nozzle of the catalogue"}},
      {"favourites beyond the five slots", "XR80-025\n", five + "3.5\n\n-1\nXR80-025\n", "XR80-025\n", five,
       {favouritesFile + " holds 9 lines where the screens use 5: written again without \"3.5\", \"\", \"-1\", ...\n"}},
      {"an emptied active nozzle", "", five, nozzle + "\n", five,
       {selectedFile + " holds 0 lines where the screens use 1: written again with " + nozzle + " in the missing lines\n"}},
      {"favourites cut short", "XR80-025\n", "XR80-025\nXR11", "XR80-025\n", "XR80-025\n" + nozzle + "\n" + nozzle + "\n" + nozzle + "\n" + nozzle + "\n",
       {favouritesFile + " holds 2 lines where the screens use 5: written again with " + nozzle + " in the missing lines\n",
        favouritesFile + " line 2: \"XR11\" is no nozzle of the catalogue"}},
      {"an empty line", "\n", five, nozzle + "\n", five, {selectedFile + " line 1: \"\" is no nozzle of the catalogue"}},
      {"a byte-order mark before the first line", mark + "LD110-04\n", mark + five, "", "", {}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    applscrResetState();
    writeText(selectedFile, c.selected);
    writeText(favouritesFile, c.favourites);
    TestFolder logs;
    StdoutCapture capture(logs / "out");
    applscrPrepareNozzleStrings();
    const std::string log = capture.finish();
    CHECK(std::count(log.begin(), log.end(), '\n') == static_cast<long>(c.logged.size()));
    std::size_t at = 0;
    for (const std::string& part : c.logged) {
      CAPTURE(part);
      at = log.find(part, at);
      CHECK(at != std::string::npos);
    }
    CHECK(applscrSelectedNozzle().lineCount() == 1);
    CHECK(applscrFavoriteNozzles().lineCount() == 5);
    if (c.selectedAfter.empty()) {
      CHECK(applscrSelectedNozzle().getString(0) == "LD110-04");
      CHECK(applscrFavoriteNozzles().getString(0) == "XR80-025");
      applscrResetState();  // the strings' writes are behind them once they are gone
      CHECK(readText(selectedFile) == c.selected);
      CHECK(readText(favouritesFile) == c.favourites);
      continue;
    }
    applscrResetState();
    CHECK(readText(selectedFile) == c.selectedAfter);
    CHECK(readText(favouritesFile) == c.favouritesAfter);
  }
}

TEST_CASE("the version text has six characters") {
  CHECK(applscrVersionTextOf(221, 'a') == " 2.21a");
  CHECK(applscrVersionTextOf(1405, 'c') == "14.05c");
  CHECK(applscrVersionText().size() == 6);
}

TEST_CASE("VT input: numeric values reach their row while held keys without a code and other messages do nothing") {
  TAppRig rig;
  auto& ardmoor = controller();
  TIsoCommand number;
  number.functionCode = kApplscrNumericValue;
  number.vtChangeNumericValue.objectId = 21056;
  number.vtChangeNumericValue.value = 95;
  applscrVtInputHandler(number);
  CHECK(ardmoor.waitFor(request32(Msg::setMaxDutyCycle, 950)));

  TIsoCommand held;
  held.functionCode = kApplscrSoftKey;
  held.keyActivation.objectId = 5001;
  held.keyActivation.activationCode = 2;
  held.keyActivation.parentObjectId = 1002;
  held.keyActivation.keyNumber = 0;
  CHECK(applscrVtInputHandler(held) == 0);

  TIsoCommand other;
  other.functionCode = 9;
  CHECK(applscrVtInputHandler(other) == 0);
  CHECK(rig.link().commands.empty());
}

TEST_CASE("the start completion runs on completed transmissions only once the screens are up and Ardmoor is ready") {
  TAppRig rig;
  auto& ardmoor = controller();
  TApplscrState& s = applscrState();
  auto txDone = [] { applscrPoolTxDoneHook(0, 0, 0, 0xE700, 8, nullptr); };

  finalizeInit(true, false);  // the first step, as the screens' set-up runs it
  txDone();                   // before the screens are up
  s.screensReady = true;
  s.finalizePending = true;
  txDone();                   // Ardmoor not ready yet
  CHECK_FALSE(s.startDone);
  s.finalizePending = false;
  for (int step = 0; step < 40 && !s.startDone; ++step) txDone();  // one step per report
  CHECK(s.startDone);
  CHECK(ardmoor.waitFor("1188 01"));
  const auto events = rig.pump();
  CHECK(std::count(events.begin(), events.end(), std::make_pair<uint32_t, uint32_t>(EV_IsoVtConnectedAndReady, 0)) == 1);
  ardmoor.clear();
  txDone();  // done: nothing more
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CHECK(ardmoor.requests(Msg::setGuiReady).empty());
}

TEST_CASE("the loss of the pool puts the application in its safe state and every value is sent again") {
  TAppRig rig;
  auto& ardmoor = controller();
  TApplscrState& s = applscrState();
  s.screensReady = true;
  s.startDone = true;
  s.mainScreenShown = true;
  dataupdtSingleDataSet(4);
  applscrPoolDeleted();
  CHECK(ardmoor.waitFor("1188 00"));
  CHECK_FALSE(s.screensReady);
  CHECK_FALSE(s.startDone);
  CHECK_FALSE(s.mainScreenShown);
  rig.link().commands.clear();
  dataupdtSingleDataSet(4);
  CHECK(rig.link().commands.size() == 8);
}

}  // TEST_SUITE
