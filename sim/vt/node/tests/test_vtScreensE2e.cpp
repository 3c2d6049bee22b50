// sim-vt's screens and shadow seen from outside while a working set talks to it on the bus: png FILE, a picture per shown mask in --png-dir, dump ID after a command, pool FILE loading again.
#include <doctest/doctest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/vt/node/tests/vtBusPeer.h"
#include "sim/vt/pool/vtPoolCheck.h"

using namespace vtbus;
using P = vtbuild::TSmallPool;

namespace {

constexpr uint8_t kVtAddress = 0x26;

// A pixel of a PNG file (0x00RRGGBB); 0xFFFFFFFF when it cannot be read.
uint32_t pngPixel(const std::string& file, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  uint32_t pixel = 0xFFFFFFFFu;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
      y < cairo_image_surface_get_height(s)) {
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
    pixel = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return pixel;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("sim-vt: png FILE and --png-dir draw the shown mask while dump and pool FILE show the shadow") {
  TVtRig rig;
  const std::string pictures = rig.folder.file("pictures");
  // What an earlier start drew there goes; other files stay.
  std::filesystem::create_directories(pictures);
  std::ofstream(pictures + "/0003-mask-1002.png") << "an earlier start's picture";
  std::ofstream(pictures + "/notes.txt") << "not a picture of sim-vt";
  auto vt = startChosenVt(rig, kVtAddress, {"--versions", rig.folder.file("versions"), "--png-dir", pictures});
  TWsPeer ws(rig);
  uploadAccepted(ws, P().stream());
  // The first picture: the rectangle's red fill at 10,10 + (50, 25) inside the 4-pixel frame.
  const std::string first = pictures + "/0001-mask-100.png";
  REQUIRE(waitUntil([&] { return pngPixel(first, 0, 0) != 0xFFFFFFFFu; }, 3000));
  CHECK(pngPixel(first, 4 + 60, 4 + 35) == 0xFF0000);
  CHECK_FALSE(std::filesystem::exists(pictures + "/0003-mask-1002.png"));
  CHECK(std::filesystem::exists(pictures + "/notes.txt"));

  // Change Size of the rectangle, then the shadow shows it.
  REQUIRE(ws.send({166, 200, 0, 33, 0, 44, 0, 0xFF}));
  // The working-set master takes the responses to change commands itself; the VT's log shows them.
  REQUIRE(vt->waitOutput("pgn=E600 fc=166"));
  REQUIRE(vt->command("dump 200"));
  CHECK(vt->waitOutput("200 Output Rectangle: line attributes=301 width=33 height=44"));
  const std::string now = rig.folder.file("now.png");
  REQUIRE(vt->command("png " + now));
  CHECK(pngPixel(now, 4 + 60, 4 + 35) == 0xFFFFFF);  // outside the smaller rectangle now
  CHECK(pngPixel(now, 4 + 20, 4 + 20) == 0xFF0000);

  // Another mask: the next picture.
  REQUIRE(ws.send({173, 1, 0, 101, 0, 0xFF, 0xFF, 0xFF}));
  REQUIRE(vt->waitOutput("pgn=E600 fc=173"));
  CHECK(waitUntil([&] { return pngPixel(pictures + "/0002-mask-101.png", 0, 0) != 0xFFFFFFFFu; }, 3000));

  const std::string packed = rig.folder.file("shadow.pool");
  REQUIRE(vt->command("pool " + packed));
  std::ifstream in(packed, std::ios::binary);
  const Bytes records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SimVt::TObjectPool pool;
  REQUIRE(SimVt::loadPool(records.data(), records.size(), SimVt::TCheckOptions(), pool).ok());
  REQUIRE(pool.find(200) != nullptr);
  CHECK(pool.find(200)->get("width") == 33);
  CHECK(pool.workingSet()->get("active mask") == 101);
}

}  // TEST_SUITE
