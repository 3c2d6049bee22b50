// The pictures an operator tells keys and nozzle series apart by, and the size of the alarm masks'
// keys, on the pools the terminal makes for each VT (the gallery's pools: scaled, paged and
// finalised), drawn by the test VT.
#include <doctest/doctest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/tests/corrimalGallery.h"
#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"
#include "implment/pulsara/src/catalogue/seriesPictures.h"
#include "sim/vt/pool/vtPicture.h"
#include "sim/vt/render/vtPalette.h"

namespace {

using corrimaltest::TLook;
using corrimaltest::galleryPool;

const TLook kLooks[] = {
    {"monochrome 200, 60 x 32 keys", 0, 200, 60, 32, 6, false},
    {"256 colours 200, 60 x 32 keys", 2, 200, 60, 32, 6, false},
    {"256 colours 480, 60 x 32 keys", 2, 480, 60, 32, 6, true},
    {"256 colours 480, 64 x 64 keys", 2, 480, 64, 64, 10, true},
    {"256 colours 480, 80 x 80 keys", 2, 480, 80, 80, 12, true},
};

// The key's pictures as the VT draws them (its texts moved off the key): the pixels of its
// designator, shown as the first key of About's soft-key mask 4003.
std::vector<uint32_t> keyFace(SimVt::TObjectPool& pool, const TLook& look, uint16_t key) {
  SimVt::TPoolObject* keys = pool.find(4003);
  REQUIRE(keys != nullptr);
  uint8_t* first = keys->element("keys", 0);
  REQUIRE(first != nullptr);
  first[0] = static_cast<uint8_t>(key);
  first[1] = static_cast<uint8_t>(key >> 8);
  SimVt::TPoolObject* object = pool.find(key);
  REQUIRE(object != nullptr);
  for (uint32_t i = 0; i < object->listCount("children"); ++i) {
    uint8_t* child = object->element("children", i);
    const SimVt::TPoolObject* shown = pool.find(static_cast<uint16_t>(child[0] | child[1] << 8));
    if (shown != nullptr && shown->type() == 20) continue;
    child[2] = 0xFF;  // x 32767: off the key
    child[3] = 0x7F;
  }
  const SimVt::TImage image = corrimaltest::drawMask(pool, look, 1004);
  std::vector<uint32_t> face;
  for (int y = 0; y < look.keyHeight; ++y)
    for (int x = 0; x < look.keyWidth; ++x) face.push_back(image.at(image.layout.keyX(0) + x, image.layout.keyY(0) + y));
  return face;
}

// The symbol drawn on a key face, whatever its colours: the pixels inside the plate's rim (a key
// of 64 x 64 or more shows the large pictures centred) that are neither the face's commonest
// colour (its plate or background) nor the colour of its corner.
std::vector<bool> ink(const std::vector<uint32_t>& face, int width) {
  std::map<uint32_t, size_t> counts;
  for (uint32_t c : face) ++counts[c];
  uint32_t common = face.front();
  for (const auto& [colour, count] : counts)
    if (count > counts[common]) common = colour;
  const int height = static_cast<int>(face.size()) / width;
  std::vector<bool> drawn(face.size(), false);
  const bool large = width >= 64 && height >= 64;
  const int mx = large ? (width - 64) / 2 + 3 : 3, my = large ? (height - 64) / 2 + 3 : 3;
  for (int y = my; y < height - my; ++y)
    for (int x = mx; x < width - mx; ++x) {
      const uint32_t c = face[static_cast<size_t>(y * width + x)];
      drawn[static_cast<size_t>(y * width + x)] = c != common && c != face.front();
    }
  return drawn;
}

// How far two symbols differ, forgiving a shift of two pixels: the share of their drawn pixels
// that have nothing drawn near them in the other.
double apart(const std::vector<bool>& a, const std::vector<bool>& b, int width) {
  REQUIRE(a.size() == b.size());
  const int height = static_cast<int>(a.size()) / width, reach = 2;
  const auto near = [&](const std::vector<bool>& drawn, int x, int y) {
    for (int v = std::max(0, y - reach); v <= std::min(height - 1, y + reach); ++v)
      for (int u = std::max(0, x - reach); u <= std::min(width - 1, x + reach); ++u)
        if (drawn[static_cast<size_t>(v * width + u)]) return true;
    return false;
  };
  size_t drawn = 0, alone = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y * width + x);
      drawn += (a[i] ? 1 : 0) + (b[i] ? 1 : 0);
      alone += (a[i] && !near(b, x, y) ? 1 : 0) + (b[i] && !near(a, x, y) ? 1 : 0);
    }
  return drawn == 0 ? 0.0 : static_cast<double>(alone) / static_cast<double>(drawn);
}

// The share of the pixels in which two pictures of one size differ.
template <typename T>
double unlike(const std::vector<T>& a, const std::vector<T>& b) {
  REQUIRE(a.size() == b.size());
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i] ? 1 : 0;
  return a.empty() ? 0.0 : static_cast<double>(differ) / static_cast<double>(a.size());
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the gallery's pool is finalised for its VT: the keys the program draws carry their symbols, in the VT's colours") {
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    SimVt::TObjectPool pool = galleryPool(look);
    // Home, Alarms and Back are designed blank: their symbols come with the finalisation.
    for (uint16_t key : {5007, 5009, 5015}) {
      CAPTURE(key);
      const std::vector<bool> drawn = ink(keyFace(pool, look, key), look.keyWidth);
      CHECK(std::count(drawn.begin(), drawn.end(), true) > 20);
    }
    // The key pictures of a 256-colour VT are its own colour drawings.
    const std::vector<uint32_t> more = keyFace(pool, look, 5019);
    const std::set<uint32_t> colours(more.begin(), more.end());
    CHECK((colours.size() > 3) == (look.graphic == 2));
  }
}

TEST_CASE("keys that do different things do not look alike on any VT") {
  struct TPair {
    uint16_t a;
    uint16_t b;
    const char* what;
  };
  const TPair pairs[] = {
      {5020, 5007, "Engage (Disengaged screen) and Home, in the same place"},
      {5033, 5019, "Reset (System Overview) and More"},
      {5034, 5031, "next driver and next module (System Overview)"},
  };
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    SimVt::TObjectPool pool = galleryPool(look);
    for (const TPair& p : pairs) {
      CAPTURE(p.what);
      const double share =
          apart(ink(keyFace(pool, look, p.a), look.keyWidth), ink(keyFace(pool, look, p.b), look.keyWidth), look.keyWidth);
      // Alike keys share all but a few of their strokes (a house and a house: none; a box and an
      // arrow beside a box with a dot and an arrow: a sixth); keys drawn apart, a third and more.
      CHECK(share > 0.25);
    }
  }
}

TEST_CASE("the alarm masks' keys span their slot as the other keys of a 256-colour VT do") {
  // Where a key's face differs from the key's background on the alarm mask that shows it: its
  // width and height.
  const auto extent = [](SimVt::TObjectPool& pool, const TLook& look, uint16_t mask, uint16_t key) {
    const SimVt::TImage image = corrimaltest::drawMask(pool, look, mask);
    const SimVt::TPoolObject* object = pool.find(key);
    REQUIRE(object != nullptr);
    REQUIRE(object->has("background"));
    const uint32_t index = object->get("background");
    const uint32_t background = SimVt::paletteColour(static_cast<uint8_t>(index));
    int left = look.keyWidth, right = -1, top = look.keyHeight, bottom = -1;
    for (int y = 0; y < look.keyHeight; ++y)
      for (int x = 0; x < look.keyWidth; ++x)
        if (image.at(image.layout.keyX(0) + x, image.layout.keyY(0) + y) != background) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return std::make_pair(right - left + 1, bottom - top + 1);
  };
  for (const TLook& look : kLooks) {
    if (look.graphic != 2) continue;
    const std::string name = look.name;
    CAPTURE(name);
    SimVt::TObjectPool pool = galleryPool(look);
    // The System Overview's key of the solenoid alarms, a key picture of the look's key size.
    const auto overview = extent(pool, look, 2007, 5028);
    // The acknowledge key of the alarms without a key of their own, the run screen's, the
    // service mode's.
    for (const auto& [mask, key] : {std::pair<uint16_t, uint16_t>{2028, 5001}, {2020, 5009}, {2017, 5040}}) {
      CAPTURE(key);
      const auto face = extent(pool, look, mask, key);
      CHECK(face.first * 4 >= overview.first * 3);
      CHECK(face.second * 4 >= overview.second * 3);
    }
  }
}

TEST_CASE("each nozzle series shows its kind and spray angle: the lists of one look share a picture, other looks differ") {
  const uint32_t lists = 23;
  std::vector<Pulsara::TSeriesLook> series;
  for (uint32_t list = 0; list < lists; ++list) {
    const std::vector<TNozzleListRow>& rows = applscrNozzleLists(list, false);
    REQUIRE(!rows.empty());
    const Pulsara::TNozzleCatalogueEntry& entry =
        Pulsara::nozzleCatalogueGet(Pulsara::nozzleCatalogueFindByName(rows[0].name));
    series.push_back(Pulsara::seriesLook(entry.series));
  }
  for (const TLook& look : {kLooks[0], kLooks[3]}) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = galleryPool(look);
    // The heading (P - 10), the favourite (P), the selected favourite (P + 10), without touch (P + 20).
    for (int16_t offset : {-10, 0, 10, 20}) {
      CAPTURE(offset);
      std::vector<SimVt::TPicturePixels> pictures;
      for (uint32_t list = 0; list < lists; ++list) {
        const SimVt::TPoolObject* picture = pool.find(static_cast<uint16_t>(nozzleListPictureGroup(list) + offset));
        REQUIRE(picture != nullptr);
        SimVt::TPicturePixels pixels;
        REQUIRE(SimVt::decodePicture(*picture, pixels));
        pictures.push_back(pixels);
      }
      for (uint32_t i = 0; i < lists; ++i)
        for (uint32_t j = i + 1; j < lists; ++j) {
          const std::string which = std::to_string(static_cast<int>(series[i].family)) + "/" +
                                    std::to_string(series[i].angle) + " and " +
                                    std::to_string(static_cast<int>(series[j].family)) + "/" +
                                    std::to_string(series[j].angle);
          CAPTURE(i);
          CAPTURE(j);
          CAPTURE(which);
          const bool same = series[i].family == series[j].family && series[i].angle == series[j].angle &&
                            series[i].longBody == series[j].longBody;
          const double share = pictures[i].width == pictures[j].width && pictures[i].height == pictures[j].height
                                   ? unlike(pictures[i].index, pictures[j].index)
                                   : 1.0;
          // One family at another angle: a fan a little wider or narrower.
          if (same) CHECK(share == 0.0);
          else CHECK(share > (series[i].family == series[j].family ? 0.01 : 0.04));
        }
    }
  }
}

}  // TEST_SUITE
