// The working-set menu, frames, pictures and icons end to end: sim-vtclient with the built-in pool on sim-vt over the simulated bus, driven by the VT's operator input.
//
// With NOZZLE_E2E_PICTURES set to a folder, the screens the test draws are kept there.
#include <doctest/doctest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "protocol/ISO11783/ecu/tests/isowsTestSupport.h"
#include "protocol/ISO11783/ecu/tests/simVtRig.h"
#include "protocol/ISO11783/ecu/tests/vtcProbeProcess.h"

using namespace simvtrig;
using vtctest::TProbeProcess;

namespace {

constexpr uint8_t kVtAddress = 0x26;

size_t occurrences(const std::string& all, const std::string& text) {
  size_t n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

// The menu's state as the probe prints it after each input it took.
struct TMenuState {
  uint32_t menu = 0, entry = 0, mode = 0;
  int row = -1, last = -1, popup = -1;
  std::vector<uint16_t> buttons;
  uint16_t codeInput = 0, codePopup = 0;
};

bool parseMenu(const std::string& line, TMenuState& s) {
  std::istringstream in(line);
  std::string w, rows, buttons;
  if (!(in >> w) || w != "menu") return false;
  in >> s.menu >> w >> s.entry >> w >> s.row >> w >> s.last >> w >> s.mode >> w >> s.popup >> w >> rows >> w >>
      buttons >> w >> s.codeInput >> w >> s.codePopup;
  s.buttons.clear();
  std::istringstream list(buttons);
  for (std::string b; std::getline(list, b, ',');) s.buttons.push_back(static_cast<uint16_t>(std::stoul(b)));
  return !in.fail();
}

struct TMenuRig {
  TVtRig rig{false};
  std::unique_ptr<TSimVtProcess> vt;
  std::unique_ptr<TProbeProcess> probe;
  std::string pictures;

  explicit TMenuRig(std::vector<std::string> vtOptions = {}, std::vector<std::string> probeOptions = {}) {
    vtOptions.insert(vtOptions.end(), {"--versions", rig.folder.file("versions")});
    vt = rig.startVt(1, kVtAddress, vtOptions);
    probeOptions.insert(probeOptions.end(), {"--state", rig.folder.file("state"), "--port",
                                             std::to_string(rig.terminal.port())});
    probe.reset(new TProbeProcess(probeOptions, rig.folder.file("probe.out"), rig.folder.file("probe.home")));
    REQUIRE(probe->waitOutput("vtclient: connected\n"));
    REQUIRE(probe->waitOutput("vtclient: menu set up ok\n", 30000));
    REQUIRE(probe->waitOutput("vtclient: event pool-uploaded\n", 30000));
    const char* keep = std::getenv("NOZZLE_E2E_PICTURES");
    pictures = keep != nullptr ? keep : rig.folder.path();
    std::filesystem::create_directories(pictures);
  }
  std::string vtLog() const { return vt->output(); }
  // The menu's newest state line, once one after the mark satisfies the check.
  template <typename F>
  bool waitMenu(size_t mark, F check, TMenuState& out, int timeoutMs = 5000) {
    return waitUntil(
        [&] {
          const std::string all = probe->output();
          if (all.size() <= mark) return false;
          std::istringstream in(all.substr(mark));
          bool found = false;
          for (std::string line; std::getline(in, line);) {
            TMenuState s;
            // After each input the menu took, and as the answer of "menu status".
            if (line.rfind("vtclient: ", 0) == 0) line = line.substr(10);
            if (parseMenu(line, s) && check(s)) {
              out = s;
              found = true;
            }
          }
          return found;
        },
        timeoutMs);
  }
  size_t mark() const { return probe->output().size(); }
  // Operator input on the VT, and the menu's state after it.
  TMenuState input(const std::string& line) {
    INFO("operator input: " << line);
    size_t at = mark();
    REQUIRE(vt->command(line));
    // A key's press is taken without effect: the state that counts is the one after its release.
    if (line.rfind("softkey ", 0) == 0) {
      const std::string released = "input soft-key " + line.substr(8) + " code 0 ";
      REQUIRE(waitUntil([&] { return probe->output().find(released, at) != std::string::npos; }, 5000));
      at = probe->output().find(released, at);
    }
    // A value's state comes after its own input line: the VT's answers to what the menu sent
    // before (a focus moved, a button let go) can still arrive in between.
    if (line.rfind("number ", 0) == 0) {
      const std::string value = "input number " + line.substr(7, line.find(' ', 7) - 7) + " ";
      REQUIRE(waitUntil([&] { return probe->output().find(value, at) != std::string::npos; }, 5000));
      at = probe->output().find(value, at);
    }
    TMenuState s;
    REQUIRE(waitMenu(at, [](const TMenuState&) { return true; }, s));
    return s;
  }
  TMenuState status() {
    const size_t at = mark();
    REQUIRE(probe->command("menu status"));
    TMenuState s;
    REQUIRE(waitMenu(at, [](const TMenuState&) { return true; }, s));
    return s;
  }
  bool vtShows(uint16_t mask) {
    return waitUntil(
        [&] {
          if (!vt->command("status")) return false;
          const std::string all = vtLog();
          return all.rfind(" mask " + std::to_string(mask) + " ") != std::string::npos &&
                 all.rfind(" mask " + std::to_string(mask) + " ") > all.rfind("sim-vt: status\n");
        },
        8000);
  }
  // The VT got a command (its log line holds the text) after the mark.
  bool vtGot(size_t vtMark, const std::string& text) {
    return waitUntil([&] { return vtLog().find(text, vtMark) != std::string::npos; }, 8000);
  }
  void picture(const std::string& name) {
    const std::string file = pictures + "/" + name;
    REQUIRE(vt->command("png " + file));
    CHECK(std::filesystem::file_size(file) > 1000);
  }
  // Waits for the next sub pool's acceptance on the VT.
  bool subPoolAccepted(size_t vtMark) {
    return waitUntil([&] { return occurrences(vtLog().substr(vtMark), "): accepted") >= 1; }, 10000);
  }
};

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("the working-set menu on the VT: soft keys, Help and back, the access code, touches and the home key") {
    TMenuRig c({}, {"--access-code", "4711"});
    size_t vtMark = c.vtLog().size();
    REQUIRE(c.probe->command("menu open"));
    REQUIRE(c.vtShows(1008));
    TMenuState s = c.status();
    REQUIRE(c.vtGot(vtMark, "fc=162 Select Input Object object=" + std::to_string(s.buttons[0])));
    CHECK(s.menu == 13);
    CHECK(s.entry == 0);
    CHECK(s.last == 4);
    CHECK(s.mode == 0);
    c.picture("menu-main.png");

    // Down, and up round the top to the last row; the VT's focus follows the selection.
    s = c.input("softkey 5013");
    CHECK(s.row == 1);
    CHECK(c.vt->waitOutput("fc=162 Select Input Object object=" + std::to_string(s.buttons[1])));
    c.input("softkey 5018");
    s = c.input("softkey 5018");
    CHECK(s.row == 4);
    CHECK(s.entry == 4);

    // Help, and back to Main with Help selected.
    vtMark = c.vtLog().size();
    s = c.input("softkey 5014");
    CHECK(s.menu == 14);
    CHECK(s.entry == 5);
    CHECK(s.last == 6);
    REQUIRE(c.vtGot(vtMark, "fc=162 Select Input Object object=" + std::to_string(s.buttons[0])));
    c.picture("menu-help.png");
    s = c.input("softkey 5015");
    CHECK(s.menu == 13);
    CHECK(s.row == 4);

    // "OEM Settings" asks for its code: a wrong one closes the pop-up, the right one opens it.
    s = c.input("softkey 5018");
    REQUIRE(s.entry == 3);
    vtMark = c.vtLog().size();
    s = c.input("softkey 5014");
    CHECK(s.popup == 1);
    const std::string popupShown = "fc=160 Hide/Show Object object=" + std::to_string(s.codePopup) + " show=1";
    REQUIRE(c.vtGot(vtMark, popupShown));
    c.picture("menu-code.png");
    vtMark = c.vtLog().size();
    s = c.input("number " + std::to_string(s.codeInput) + " 1111");
    CHECK(s.popup == 0);
    CHECK(c.status().menu == 13);
    // The menu's keys are back on the VT once it hid the pop-up (the soft-key mask goes first).
    REQUIRE(c.vtGot(vtMark, "fc=160 Hide/Show Object object=" + std::to_string(s.codePopup) + " show=0"));
    vtMark = c.vtLog().size();
    s = c.input("softkey 5014");
    REQUIRE(s.popup == 1);
    REQUIRE(c.vtGot(vtMark, popupShown));
    vtMark = c.vtLog().size();
    c.input("number " + std::to_string(s.codeInput) + " 4711");
    CHECK(c.vtShows(1009));
    CHECK(c.vtLog().find("mask=1009", vtMark) != std::string::npos);
    // The code never shows in the probe's output.
    const std::string out = c.probe->output();
    CHECK(out.find("input number " + std::to_string(s.codeInput) + " ****") != std::string::npos);
    // (As a word: a pool digest in the output may hold the same digits.)
    CHECK(out.find(" 1111") == std::string::npos);
    CHECK(out.find(" 4711") == std::string::npos);

    // Back from the entry's mask to its row, now open.
    REQUIRE(c.probe->command("back"));
    REQUIRE(c.vtShows(1008));
    s = c.status();
    CHECK(s.entry == 3);
    CHECK(s.row == 3);

    // A touch on the first row: the click, then the entry's mask. The pool is drawn for 200 dots,
    // the VT has 480: the middle of row 0 lies at (16 + 90, 20 + 8) design units.
    const size_t beforeTouch = c.vtLog().size();
    REQUIRE(c.vt->command("point 254 67"));
    REQUIRE(c.vtShows(1003));
    const std::string touched = c.vtLog().substr(beforeTouch);
    CHECK(touched.find("fc=163 Control Audio Signal") != std::string::npos);
    CHECK(touched.find("mask=1003") != std::string::npos);

    // The home key on the entry's mask leads home.
    REQUIRE(c.vt->command("softkey 5007"));
    CHECK(c.vtShows(1002));
    CHECK(c.probe->stop());
  }

  TEST_CASE("the maker's own VT of version 3 gets the touch menu: buttons in the rows, blank navigation keys") {
    TMenuRig c({"--version", "3"});
    const size_t vtMark = c.vtLog().size();
    REQUIRE(c.probe->command("menu open"));
    REQUIRE(c.vtShows(1008));
    TMenuState s = c.status();
    CHECK(s.mode == 1);
    REQUIRE(s.buttons.size() == 5);
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(vtMark), "value=5006") >= 3; }, 8000));
    // The page's selection, the mode's layer and, after the mask change, the selection again.
    REQUIRE(waitUntil([&] { return occurrences(c.vtLog().substr(vtMark), "fc=180 Change Child Position") >= 3; }, 8000));
    c.picture("menu-touch.png");
    // A row's button acts at once.
    REQUIRE(c.vt->command("button " + std::to_string(s.buttons[2])));
    CHECK(c.vtShows(1014));
    CHECK(c.probe->stop());
  }

  TEST_CASE("frames, a picture from a BMP file and an icon made on the VT's pool go out as sub pools") {
    TMenuRig c;
    REQUIRE(c.probe->command("mask 1002"));
    REQUIRE(c.vtShows(1002));
    size_t vtMark = c.vtLog().size();
    REQUIRE(c.probe->command("frame b 3004 250,500,750 500"));
    REQUIRE(c.subPoolAccepted(vtMark));
    vtMark = c.vtLog().size();
    REQUIRE(c.probe->command("frame chart 3078 200,400,600,800 250,500,750"));
    REQUIRE(c.subPoolAccepted(vtMark));

    // A picture of our own: an 8-bit BMP of four colour bands.
    isowstest::TBmp bmp;
    bmp.width = 64;
    bmp.height = 32;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) bmp.pixels.push_back(static_cast<uint8_t>(x < 16 ? 12 : x < 32 ? 14 : x < 48 ? 2 : 9));
    const std::string file = c.rig.folder.file("bands.bmp");
    isowstest::writeBytes(file, bmp.bytes());
    vtMark = c.vtLog().size();
    REQUIRE(c.probe->command("picture " + file + " 3004 65535 65535 128"));
    REQUIRE(c.subPoolAccepted(vtMark));
    vtMark = c.vtLog().size();
    REQUIRE(c.probe->command("icon 5007 0"));
    REQUIRE(c.subPoolAccepted(vtMark));
    c.picture("home-graphics.png");
    // Each made what it should: the panel's and the chart's lines, rectangle and corners, one
    // picture, one icon.
    CHECK(c.probe->waitOutput("made 1 objects for 3004"));
    CHECK(c.probe->waitOutput("made 1 objects for 5007"));
    CHECK(c.probe->stop());
  }
}
