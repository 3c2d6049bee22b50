// Nozzle catalogue and stored pictures: the key rules over every record, look-ups and the pictures.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"
#include "implment/pulsara/src/catalogue/storedPictures.h"

using namespace Pulsara;

namespace {

// zlib's CRC-32, bit by bit, as an independent reference.
uint32_t referenceCrc32(const std::string& text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : text) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("every record keeps the catalogue's rules") {
  CHECK(referenceCrc32("123456789") == 0xCBF43926u);
  std::set<std::string> names;
  uint32_t previousSeries = 1;
  uint32_t enabled = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(kNozzleCatalogueSize); ++i) {
    CAPTURE(i);
    const TNozzleCatalogueEntry& entry = nozzleCatalogueGet(i);
    const TNozzleData& data = entry.data;
    CAPTURE(data.getShortName());
    CHECK(entry.series >= previousSeries);  // sorted by series
    CHECK(entry.series >= 1);
    CHECK(entry.series <= kSeriesCount);
    previousSeries = entry.series;
    CHECK(names.insert(data.getShortName()).second);
    CHECK(data.getId() == referenceCrc32(data.getShortName()));
    CHECK(nozzleCatalogueFindById(data.getId()) == i);
    CHECK(nozzleCatalogueFindByName(data.getShortName()) == i);
    CHECK(data.getRatedPressure() == kRatedPressure);
    CHECK(entry.tipColour >= 1);
    CHECK(entry.tipColour < EndTipColors);
    CHECK(data.getMinPressure() < data.getMaxPressure());
    // Flows follow the square-root law from the rating.
    CHECK(data.getMaxFlow() == doctest::Approx(data.getRatedFlow() * std::sqrt(data.getMaxPressure() / kRatedPressure)));
    CHECK(data.getMinFlow() < data.getRatedFlow() * 1.0001f + (data.getMinPressure() > kRatedPressure ? 10 : 0));
    // Boundaries: missing ones are -0.0689, present ones fall from fine to coarse inside the range.
    float previous = data.getMaxPressure();
    bool any = false;
    for (uint32_t b = 1; b <= kDropletBoundaries; ++b) {
      const float boundary = data.getDropletBoundary(b);
      if (boundary < 0) {
        CHECK(boundary == kNoBoundary);
        continue;
      }
      any = true;
      CHECK(boundary < previous);
      CHECK(boundary >= data.getMinPressure());
      previous = boundary;
    }
    CHECK(any);
    enabled += data.isEnabled() ? 1 : 0;
  }
  CHECK(enabled > kNozzleCatalogueSize / 3);
  CHECK(enabled < kNozzleCatalogueSize * 2 / 3);
}

TEST_CASE("series boundaries and look-ups") {
  CHECK(seriesFirstIndex(1) == 0);
  CHECK(seriesCount(1) == 10);
  CHECK(nozzleCatalogueGet(9).series == 1);
  CHECK(nozzleCatalogueGet(10).series == 2);
  uint32_t total = 0;
  for (uint32_t s = 1; s <= kSeriesCount; ++s) {
    CAPTURE(s);
    total += seriesCount(s);
    if (s < kSeriesCount) CHECK(seriesFirstIndex(s) + seriesCount(s) == seriesFirstIndex(s + 1));
    CHECK(seriesName(s) != "Unk");
    CHECK(seriesCode(s) != "Unk");
  }
  CHECK(total == kNozzleCatalogueSize);
  CHECK(seriesHasEnabled(1));
  CHECK_FALSE(seriesHasEnabled(0));
  CHECK_FALSE(seriesHasEnabled(44));
  CHECK(seriesCount(0) == 0);
  CHECK(seriesCount(44) == 0);
  CHECK(seriesFirstIndex(44) == 0);
  CHECK(seriesName(0) == "TipSeriesNone");
  CHECK(seriesCode(44) == "EndTipSeries");
  CHECK(seriesName(45) == "Unk");

  CHECK(&nozzleCatalogueGet(-1) == &nozzleCatalogueGet(0));
  CHECK(&nozzleCatalogueGet(330) == &nozzleCatalogueGet(0));
  const std::string name = nozzleCatalogueGet(5).data.getShortName();
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  CHECK(nozzleCatalogueFindByName(lower) == -1);
  CHECK(nozzleCatalogueFindByName("") == -1);
  CHECK(nozzleCatalogueFindById(0) == -1);
  // A yellow 02 tip is rated at 0.2 US gal/min.
  const int32_t yellow = nozzleCatalogueFindByName("XR110-02");
  REQUIRE(yellow >= 0);
  CHECK(nozzleCatalogueGet(yellow).tipColour == ZincYellow);
  CHECK(nozzleCatalogueGet(yellow).sizeText == "02 Yellow");
  CHECK(nozzleCatalogueGet(yellow).data.getRatedFlow() == doctest::Approx(0.757f));

  CHECK(tipColourName(2) == "ZincYellow");
  CHECK(tipColourName(20) == "Unk");
  CHECK(nozzleSizeColour(0) == TRgb{0, 0, 0});
  CHECK(nozzleSizeColour(19) == TRgb{0, 0, 0});
  CHECK(nozzleSizeColour(17) == TRgb{168, 14, 14});
}

TEST_CASE("stored pictures: sizes for the screens and pixels that decode") {
  CHECK(storedPictureGet(339) != nullptr);
  CHECK(storedPictureGet(340) == nullptr);
  uint32_t encoded = 0;
  uint32_t icons = 0;
  for (uint32_t i = 0; i < kStoredPictureCount; ++i) {
    CAPTURE(i);
    const TStoredPicture& picture = *storedPictureGet(i);
    CHECK(picture.format == 2);
    CHECK(picture.width >= 10);
    CHECK(picture.width <= 480);
    const uint32_t pixels = static_cast<uint32_t>(picture.width) * picture.height;
    std::vector<uint8_t> decoded;
    if (picture.runLength) {
      ++encoded;
      CHECK(pictureRunLengthDecode(picture.data, picture.length, pixels, decoded));
    } else {
      CHECK(picture.length == pixels);
    }
    icons += picture.width >= 50 && picture.width <= 64 && picture.height >= 32 ? 1 : 0;
  }
  CHECK(encoded == 339);
  CHECK(icons > kStoredPictureCount / 2);
  // Soft keys: 60 x 32 small and 64 x 64 large; key 5012's pair the other way round in the table.
  for (const auto& pair : {std::make_pair(309u, 310u), std::make_pair(78u, 77u), std::make_pair(178u, 179u)}) {
    CHECK(storedPictureGet(pair.first)->width == 60);
    CHECK(storedPictureGet(pair.first)->height == 32);
    CHECK(storedPictureGet(pair.second)->height == 64);
  }
  const TStoredPicture& alarm = *alarmPictureGet();
  CHECK(alarm.width == 99);
  CHECK(alarm.height == 96);
  std::vector<uint8_t> pixels;
  REQUIRE(pictureRunLengthDecode(alarm.data, alarm.length, 99 * 96, pixels));
  CHECK(pixels.front() == 13);  // transparent corner
  CHECK(pixels[48 * 99 + 49] != 13);

  // Runs are at most 255 long and continue across rows; broken data does not decode.
  const std::vector<uint8_t> long_run(600, 7);
  CHECK(pictureRunLengthEncode(long_run) == std::vector<uint8_t>{255, 7, 255, 7, 90, 7});
  const uint8_t broken[] = {0, 7, 3, 7};
  CHECK_FALSE(pictureRunLengthDecode(broken, 4, 3, pixels));
  const uint8_t tooMany[] = {5, 7};
  CHECK_FALSE(pictureRunLengthDecode(tooMany, 2, 3, pixels));
}

TEST_CASE("stored pictures: the run and Home screens' own pictures are drawn on their transparent colour") {
  const auto pixelsOf = [](uint32_t index) {
    const TStoredPicture& picture = *storedPictureGet(index);
    std::vector<uint8_t> pixels;
    REQUIRE(pictureRunLengthDecode(picture.data, picture.length, static_cast<uint32_t>(picture.width) * picture.height, pixels));
    return pixels;
  };
  // Pressure, duty cycle and PID, each without and with the touch frame, at both sizes: all
  // different from each other, and the frameless ones transparent (13) in the corner.
  std::set<std::vector<uint8_t>> seen;
  for (uint32_t index : {327u, 326u, 315u, 314u, 323u, 322u, 317u, 316u, 325u, 324u, 329u, 328u}) {
    CAPTURE(index);
    const std::vector<uint8_t> pixels = pixelsOf(index);
    CHECK(seen.insert(pixels).second);
    CHECK(std::count(pixels.begin(), pixels.end(), uint8_t{147}) == 0);
    CHECK(std::count(pixels.begin(), pixels.end(), uint8_t{13}) > 0);
  }
  for (uint32_t index : {327u, 315u}) CHECK(pixelsOf(index).front() == 13);
  // The droplet box's OK, low and outside-range pictures.
  std::set<std::vector<uint8_t>> droplets;
  for (uint32_t index : {86u, 88u, 103u}) {
    CAPTURE(index);
    const std::vector<uint8_t> pixels = pixelsOf(index);
    CHECK(droplets.insert(pixels).second);
    CHECK(pixels.front() == 13);
    CHECK(std::count(pixels.begin(), pixels.end(), uint8_t{8}) == 0);
  }
  // The keys drawn from their pool faces: each its own face, with the plate round it.
  std::set<std::vector<uint8_t>> keys;
  for (uint32_t index : {67u,  185u, 82u,  84u,  33u,  187u, 35u,  37u,  39u,  41u,  43u,  312u, 210u, 193u, 291u, 289u,
                         293u, 128u, 126u, 130u, 199u, 181u, 203u, 238u, 235u, 201u, 319u, 321u, 183u, 191u, 189u}) {
    CAPTURE(index);
    const std::vector<uint8_t> pixels = pixelsOf(index);
    CHECK(keys.insert(pixels).second);
    CHECK(pixels[64 * 32 + 2] == 59);  // the plate's dark rim half-way down the left edge
    CHECK(std::count(pixels.begin(), pixels.end(), uint8_t{8}) == 0);  // none of the neutral icon's grey
  }
  // The droplet classes' labels, plain and crossed out, on the key pictures' transparent colour.
  std::set<std::vector<uint8_t>> labels;
  for (uint32_t index : {124u, 116u, 97u, 101u, 93u, 112u, 120u, 108u, 122u, 114u, 95u, 99u, 91u, 110u, 118u, 106u}) {
    CAPTURE(index);
    const std::vector<uint8_t> pixels = pixelsOf(index);
    CHECK(labels.insert(pixels).second);
    CHECK(pixels.front() == 147);
    CHECK(std::count(pixels.begin(), pixels.end(), uint8_t{8}) == 0);
  }
  // The overview's, favourites' and screens' own pictures: each its own drawing at the size its
  // screen lays out, on the colour the screen makes transparent, none of the neutral icon's grey.
  struct TArt {
    uint32_t index;
    uint16_t width, height;
    uint8_t transparent;
    bool framed = false;
  };
  const TArt art[] = {
      {261, 38, 38, 189},  {262, 58, 58, 189},  {239, 34, 34, 189},  {241, 34, 34, 189},  {243, 34, 34, 189},
      {245, 34, 34, 189},  {247, 34, 34, 189},  {240, 58, 58, 189},  {242, 58, 58, 189},  {244, 58, 58, 189},
      {246, 58, 58, 189},  {248, 58, 58, 189},  {236, 58, 58, 189, true},  {213, 67, 48, 13, true},   {214, 67, 48, 13, true},
      {85, 58, 38, 13, true},    {215, 34, 29, 13, true},   {227, 34, 29, 13, true},   {225, 29, 26, 13},   {226, 24, 38, 189},
      {229, 38, 38, 13},   {231, 24, 38, 13},   {224, 24, 38, 13},   {222, 144, 10, 13},  {230, 29, 29, 13},
      {223, 24, 34, 13},   {28, 200, 20, 147},  {29, 480, 50, 147},  {145, 200, 66, 147}, {146, 480, 156, 147},
      {143, 200, 38, 147}, {144, 260, 101, 147}, {141, 200, 54, 147}, {142, 270, 151, 147}, {220, 380, 330, 59},
      {221, 380, 330, 59},  {177, 64, 33, 147},  {76, 22, 22, 13},    {73, 22, 22, 13},    {75, 24, 24, 13},
      {74, 24, 24, 13}};
  std::set<std::vector<uint8_t>> drawn;
  for (const TArt& a : art) {
    CAPTURE(a.index);
    const TStoredPicture& picture = *storedPictureGet(a.index);
    CHECK(picture.width == a.width);
    CHECK(picture.height == a.height);
    const std::vector<uint8_t> pixels = pixelsOf(a.index);
    CHECK(drawn.insert(pixels).second);
    // Framed drawings reach the corners; the others are see-through there.
    const auto clear = std::count(pixels.begin(), pixels.end(), a.transparent);
    CHECK(clear < static_cast<std::ptrdiff_t>(pixels.size()));
    if (!a.framed) CHECK(pixels.front() == a.transparent);
    CHECK(std::count(pixels.begin(), pixels.end(), uint8_t{8}) == 0);
  }
  // The droplet key's empty class shows nothing.
  const std::vector<uint8_t> blank = pixelsOf(102);
  CHECK(std::count(blank.begin(), blank.end(), uint8_t{147}) == static_cast<std::ptrdiff_t>(blank.size()));

  // The Home picture leaves white (its transparent colour) round the tractor and draws no white.
  const std::vector<uint8_t> home = pixelsOf(134);
  CHECK(home.front() == 1);
  CHECK(std::count(home.begin(), home.end(), uint8_t{1}) < static_cast<std::ptrdiff_t>(home.size() * 9 / 10));
}
}
