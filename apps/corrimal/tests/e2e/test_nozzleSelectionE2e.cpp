// Nozzle selection over sim-vt: a favourite edited by series and size, then made the active
// nozzle; Ardmoor's end hears the nozzle's limits and window, and both survive a restart.
#include <doctest/doctest.h>

#include <filesystem>
#include <string>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

const std::string kPictures = std::string(NOZZLE_BUILD_DIR) + "/e2e-pictures";

// A soft key released on the data mask, as the VT reports it (the key need not be shown: the
// favourites' next and edit keys belong to the soft-key mask of VTs without touch screen).
bool releaseKey(TRoad& road, uint16_t key, uint16_t mask, uint8_t keyNumber) {
  const uint8_t target = road.corrimalAddress();
  if (target == 0xFE) return false;
  std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open("can0");
  if (!socket) return false;
  can_frame frame{};
  frame.can_id = CAN_EFF_FLAG | (5u << 26) | (0xE6u << 16) | (static_cast<uint32_t>(target) << 8) | corrimale2e::kVtAddress;
  frame.can_dlc = 8;
  const uint8_t data[8] = {0,    0, static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(mask & 0xFF),
                           static_cast<uint8_t>(mask >> 8), keyNumber, 0xFF};
  std::memcpy(frame.data, data, 8);
  return socket->write(frame) == libbase::TCanResult::Ok;
}

// The content of the persistent string file of that name below the home folder; "<none>" without one.
std::string persistent(const std::string& home, const std::string& name) {
  std::error_code e;
  for (auto it = std::filesystem::recursive_directory_iterator(home, e); it != std::filesystem::end(it); it.increment(e))
    if (it->path().filename() == "PersistentString" + name) return readText(it->path());
  return "<none>";
}

// A text of the VT's shadow without the blanks that pad it to its variable's length.
std::string shown(TRoad& road, uint16_t id) {
  std::string text = road.vtText(id);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Home as this corrimal shows it once its start is complete: the VT has told this corrimal it is
// ready (its output starts afresh with each start), and Home follows the start screen. An alarm
// mask on the way is acknowledged (key 5001) as an operator would. A key pressed before that lands
// on the start screen, or with the corrimal of before a restart, whose Home the VT may still show.
bool homeOfThisStart(TRoad& road) {
  if (!road.waitOut("VT connected and ready", 120000)) return false;
  return waitUntil(
      [&] {
        const uint32_t shown = road.shownMask();
        if (shown >= 2000 && shown < 3000) road.vtDo("softkey 5001 click");
        return shown == corrimale2e::kHomeMask;
      },
      60000);
}

// sim-dunmere for two runs of corrimal: the ready push once the first has connected, and again
// (a few times, until the second has connected) after the first said goodbye with 1150.
void startControllerForTwoRuns(TRoad& road) {
  std::string script = "push\n";
  for (int i = 0; i < 20; ++i) script += "wait 1150 1\n";
  for (int i = 0; i < 15; ++i) script += "sleep 2000\npush\n";
  writeText(road.folder / "dunmere.script", script);
  road.dunmere.reset(new corrimale2e::TProgram(
      "sim-dunmere",
      {"--port", std::to_string(road.controllerPort), "--record", road.folder / "dunmere.record", "--script",
       road.folder / "dunmere.script", "--exit-after", "400000"},
      road.folder / "dunmere", road.folder / "dunmere.out"));
  REQUIRE(road.dunmere->waitOutput("sim-dunmere: port "));
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("nozzle selection over sim-vt stores a favourite and the active nozzle that survive a restart of corrimal") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  startControllerForTwoRuns(road);
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 60000));
  REQUIRE(homeOfThisStart(road));

  // Edit favourite 1 (soft key 5102 of Nozzle Favourites): Nozzle Selection opens.
  REQUIRE(releaseKey(road, 5102, 1018, 2));
  REQUIRE(waitUntil([&] { return road.shownMask() == 1019; }, 20000));
  // The extended-range 80 series (second list item): its first size at once, then the fourth.
  REQUIRE(road.vtDo("number 10020 2"));
  CHECK(waitUntil([&] { return shown(road, 22356) == "XR80-01"; }, 20000));
  REQUIRE(road.vtDo("number 10005 3"));
  CHECK(waitUntil([&] { return shown(road, 22356) == "XR80-025"; }, 20000));
  // Beyond the eight sizes of the series: the VT is shown size 3 again, nothing is stored.
  REQUIRE(road.vtDo("number 10005 9"));
  CHECK(road.waitOut("Nozzle selection: row 9 of list 2 (8 rows) names no nozzle", 20000));
  CHECK(waitUntil([&] { return road.vtValue(21072) == 3; }, 20000));
  // What the operator sees now, kept beside the other pictures.
  std::error_code e;
  std::filesystem::create_directories(kPictures, e);
  CHECK(road.vtDo("png " + kPictures + "/200x200-mono-nozzle-selection.png"));

  // The next favourite (5013) is slot 1: it becomes the active nozzle; Ardmoor's end gets its
  // pressure limits (1184, 1 and 4 bar) and its reference flow (1127: 0.946 l/min is 15766).
  REQUIRE(releaseKey(road, 5013, 1018, 3));
  CHECK(road.waitRequest("1184 E8030000A00F0000"));
  CHECK(waitUntil([&] { return road.requests().find("\n1127 963D0000") != std::string::npos; }, 20000));
  CHECK(waitUntil([&] { return road.requests().find("\n1114 ") != std::string::npos; }, 20000));

  // Stopped in order, both strings are on disk; after a restart the favourite is there again.
  REQUIRE(road.corrimal->stop() == 0);
  const std::string home = road.corrimalHome;
  CHECK(persistent(home, "Applscr_SelectedNozzle").find("XR80-025") == 0);
  const std::string favourites = persistent(home, "Applscr_FavoriteNozzles");
  CHECK(favourites.find("XR110-03\nXR80-025\nXR110-03\n") == 0);

  road.startCorrimal();
  REQUIRE(waitUntil([&] { return road.out().find("processInit DONE") != std::string::npos; }, 60000));
  REQUIRE(homeOfThisStart(road));
  REQUIRE(releaseKey(road, 5102, 1018, 2));
  REQUIRE(waitUntil([&] { return road.shownMask() == 1019; }, 20000));
  CHECK(waitUntil([&] { return shown(road, 22356) == "XR80-025"; }, 20000));
  CHECK(road.vtValue(21071) == 2);
  CHECK(road.vtValue(21072) == 3);
}

}  // TEST_SUITE
