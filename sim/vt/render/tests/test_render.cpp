// Pictures of small pools checked by their pixels: fills and borders, text inside its box and justified, hidden objects absent, the selected input framed, soft keys, colour reduction and colour maps, loops of pointers, the every-type sample; the text helpers by tables.
#include <doctest/doctest.h>

#include <fstream>
#include <set>

#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"
#include "sim/vt/pool/tests/vtPoolBuilder.h"
#include "sim/vt/pool/vtPoolCheck.h"
#include "sim/vt/render/vtPalette.h"
#include "sim/vt/render/vtRender.h"
#include "sim/vt/render/vtText.h"
#include "tests/support/testFolder.h"

using namespace SimVt;
using namespace vtbuild;
using P = TSmallPool;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

TObjectPool poolOf(const std::vector<Bytes>& records, bool strict = true) {
  TCheckOptions options;
  options.strictChildren = strict;
  const Bytes stream = join(records, false);
  TObjectPool pool;
  const TPoolVerdict v = loadPool(stream.data(), stream.size(), options, pool);
  REQUIRE_MESSAGE(v.ok(), verdictText(v));
  return pool;
}

TImage draw(const TObjectPool& pool, TScreen screen = TScreen(), TShownState shown = TShownState()) {
  TImage image;
  std::string error;
  REQUIRE_MESSAGE(renderScreen(pool, screen, shown, image, error), error);
  return image;
}

// Pixels of the mask area (x, y from the mask's corner), with counts of those unlike a colour.
struct TArea {
  const TImage& image;
  uint32_t at(int x, int y) const { return image.at(image.layout.maskX + x, image.layout.maskY + y); }
  int countNot(uint32_t colour, int x, int y, int w, int h) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += at(i, j) != colour ? 1 : 0;
    return n;
  }
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("a filled rectangle with its border and text inside its box and a hidden container absent until shown") {
  TObjectPool pool = poolOf(P().records());
  const TImage image = draw(pool);
  const TArea a{image};
  CHECK(image.width == 4 + 480 + 4 + 60 + 4);
  // Rectangle 200 at 10,10, 100x50: a black 1-pixel border around red fill, white mask around it.
  CHECK(a.at(10, 10) == kBlack);
  CHECK(a.at(109, 59) == kBlack);
  CHECK(a.at(60, 35) == kRed);
  CHECK(a.countNot(kRed, 11, 11, 98, 48) == 0);
  CHECK(a.at(9, 9) == kWhite);
  CHECK(a.at(110, 60) == kWhite);
  // "Hello" (font 8x12) in the 120x20 box at 10,100: ink inside its first five cells, none after.
  CHECK(a.countNot(kWhite, 10, 100, 40, 12) > 20);
  CHECK(a.countNot(kWhite, 50, 100, 80, 20) == 0);
  CHECK(a.countNot(kWhite, 0, 121, 200, 25) == 0);
  // The hidden container at 200,200 with "secret" in it: nothing there until it is shown.
  CHECK(a.countNot(kWhite, 200, 200, 50, 50) == 0);
  pool.find(P::kHidden)->set("hidden", 0);
  CHECK(TArea{draw(pool)}.countNot(kWhite, 200, 200, 50, 20) > 20);
}

TEST_CASE("an open arc drawn after a text starts at the arc, not where the text ended") {
  std::vector<Bytes> records = P().records();
  constexpr uint16_t kArc = 250;
  records[1] = dataMask(P::kMask, P::kSoftKeys, 1, {{P::kText, 10, 100}, {kArc, 300, 300}});
  // Ellipse type 1 (an open arc) from 0 to 90 degrees.
  records.push_back(pooltest::Rec(kArc, 15).u16(P::kLine).u16(20).u16(20).u8(1).u8(0).u8(45).u16(0xFFFF).u8(0));
  const TArea a{draw(poolOf(records))};
  CHECK(a.countNot(kWhite, 300, 300, 20, 20) > 0);
  CHECK(a.countNot(kWhite, 100, 125, 190, 170) == 0);
}

TEST_CASE("justification: right and bottom put the text in the box's far corner") {
  std::vector<Bytes> records = P().records();
  records[4] = outputString(P::kText, 120, 40, P::kFont, "Hello", 1, 0, 2 | 2 << 2);
  const TArea a{draw(poolOf(records))};
  CHECK(a.countNot(kWhite, 10, 100, 80, 40) == 0);
  CHECK(a.countNot(kWhite, 90, 128, 40, 12) > 20);
  CHECK(a.countNot(kWhite, 10, 100, 120, 28) == 0);
}

TEST_CASE("the selected input is framed and the soft keys and the designator show their objects") {
  const TObjectPool pool = poolOf(P().records());
  TShownState shown;
  const TImage plain = draw(pool, TScreen(), shown);
  shown.selectedInput = P::kInput;
  const TImage selected = draw(pool, TScreen(), shown);
  // Input number 203 at 10,200, 80x20: a frame just outside it.
  CHECK(TArea{plain}.at(8, 210) == kWhite);
  CHECK(TArea{selected}.at(8, 210) == kRed);
  CHECK(TArea{selected}.at(50, 198) == kRed);
  CHECK(TArea{selected}.at(50, 222) == kWhite);
  // Key 502 (background 4) in the second slot; the first slot's key shows the text at its top.
  const TScreenLayout& l = plain.layout;
  CHECK(plain.at(l.keysX + 30, l.firstKeyY + l.keyStep + 16) == 0x990000);
  CHECK(plain.at(l.keysX + 30, l.firstKeyY + 28) == 0x009999);
  // Empty slots show the soft-key mask's background (7).
  CHECK(plain.at(l.keysX + 30, l.firstKeyY + 5 * l.keyStep + 16) == 0xCCCCCC);
  int ink = 0;
  for (int y = l.designatorY; y < l.designatorY + 12; ++y)
    for (int x = l.designatorX; x < l.designatorX + 40; ++x) ink += plain.at(x, y) != kWhite ? 1 : 0;
  CHECK(ink > 20);
}

TEST_CASE("a screen of a given size holds the mask at its left and the keys in columns at its right edge") {
  std::vector<Bytes> records = P().records();
  // Twelve key slots: the two keys of the sample first, the second one again last.
  records[10] = softKeyMask(P::kSoftKeys, {P::kKey, P::kKey2, P::kKey, P::kKey, P::kKey, P::kKey, P::kKey, P::kKey,
                                          P::kKey, P::kKey, P::kKey, P::kKey2});
  const TObjectPool pool = poolOf(records);
  TScreen screen;
  screen.softKeyWidth = screen.softKeyHeight = 80;
  screen.physicalSoftKeys = 12;
  screen.screenWidth = 800;
  screen.screenHeight = 480;
  const TImage image = draw(pool, screen);
  const TScreenLayout& l = image.layout;
  CHECK(image.width == 800);
  CHECK(image.height == 480);
  CHECK(l.maskX == 0);
  CHECK(l.maskY == 0);
  // Two columns of six keys, the last one ending at the screen's edge; the designator between the
  // mask and the keys.
  CHECK(l.keysPerColumn == 6);
  CHECK(l.keyX(0) == 800 - 80 - 4 - 80);
  CHECK(l.keyX(11) + 80 == 800);
  CHECK(l.keyY(5) + 80 == 480);
  CHECK(l.keyY(6) == l.keyY(0));
  CHECK(l.designatorX >= 480);
  CHECK(l.designatorX + 80 <= l.keyX(0));
  // Key 502 (background 4) in the second slot of the first column and the last slot of the second.
  CHECK(image.at(l.keyX(1) + 40, l.keyY(1) + 40) == 0x990000);
  CHECK(image.at(l.keyX(11) + 40, l.keyY(11) + 40) == 0x990000);
  CHECK(image.at(l.keyX(6) + 40, l.keyY(6) + 40) != 0x990000);
  CHECK(TArea{image}.at(240, 470) == kWhite);  // the mask fills the screen's height

  std::string error;
  TImage refused;
  screen.screenWidth = 600;  // no room for two columns and the designator beside the mask
  CHECK_FALSE(renderScreen(pool, screen, TShownState(), refused, error));
  CHECK(error.find("cannot hold") != std::string::npos);
}

TEST_CASE("colours are reduced to the VT's graphic type and a colour map changes indexes") {
  const TObjectPool pool = poolOf(P().records());
  for (uint8_t type : {0, 1}) {
    CAPTURE(int(type));
    TScreen screen;
    screen.graphicType = type;
    const TImage image = draw(pool, screen);
    std::set<uint32_t> allowed;
    for (int i = 0; i < (type == 0 ? 2 : 16); ++i) allowed.insert(type == 0 ? (i ? kWhite : kBlack) : paletteColour(static_cast<uint8_t>(i)));
    size_t foreign = 0;
    for (uint32_t p : image.pixels) foreign += allowed.count(p) ? 0 : 1;
    CHECK(foreign == 0);
  }
  TScreen mono;
  mono.graphicType = 0;
  CHECK(TArea{draw(pool, mono)}.at(60, 35) == kBlack);  // red is dark

  std::vector<Bytes> records = P().records();
  Bytes map(16);
  for (uint8_t i = 0; i < 16; ++i) map[i] = i == 12 ? 10 : i;
  records.push_back(Rec(600, 39).u16(16).raw(map));
  TShownState shown;
  shown.colourMap = 600;
  CHECK(TArea{draw(poolOf(records), TScreen(), shown)}.at(60, 35) == 0x00FF00);
}

TEST_CASE("pictures: raw and run-length data scaled to their width with transparency showing the mask") {
  std::vector<Bytes> records = P().records();
  records[1] = dataMask(P::kMask, P::kSoftKeys, 1, {{900, 0, 0}, {901, 100, 0}});
  // 4x2 at 8 bits drawn 8 wide: red and blue halves; run-length 4x2 of colour 9 then 12 with 12 transparent.
  records.push_back(picture(900, 8, 4, 2, 2, 0, {12, 12, 9, 9, 12, 12, 9, 9}));
  records.push_back(Rec(901, 20).u16(4).u16(4).u16(2).u8(2).u8(0x05).u8(12).u32(4).u8(0).raw({4, 9, 4, 12}));
  const TArea a{draw(poolOf(records))};
  CHECK(a.at(0, 0) == kRed);
  CHECK(a.at(3, 3) == kRed);
  CHECK(a.at(4, 0) == 0x0000FF);
  CHECK(a.at(7, 3) == 0x0000FF);
  CHECK(a.at(0, 4) == kWhite);  // two rows drawn twice as high, then the mask
  CHECK(a.at(100, 0) == 0x0000FF);
  CHECK(a.at(100, 1) == kWhite);  // the transparent second row
}

TEST_CASE("an object pointer that leads back into its own container is drawn once and ends") {
  std::vector<Bytes> records = P().records();
  records[7] = container(P::kHidden, 50, 50, false, {{P::kHiddenText, 0, 0}, {P::kPointer, 0, 20}});
  TObjectPool pool = poolOf(records, false);
  pool.find(P::kPointer)->set("value", P::kHidden);
  const TArea a{draw(pool)};
  CHECK(a.countNot(kWhite, 200, 200, 50, 12) > 20);
}

TEST_CASE("every object type of the object-pool library's sample draws") {
  const std::vector<Bytes> all = pooltest::everyTypeRecords(100);
  std::vector<Bytes> records;
  for (const Bytes& r : all) {
    const uint16_t id = static_cast<uint16_t>(r[0] | r[1] << 8);
    if (id != 125 && id != 126) records.push_back(r);  // its Colour Map and Graphics Context
  }
  const TObjectPool pool = poolOf(records, false);
  const TImage image = draw(pool);
  std::set<uint32_t> colours(image.pixels.begin(), image.pixels.end());
  CHECK(colours.size() > 3);
  TestFolder folder;
  std::string error;
  REQUIRE(writePng(image, folder.file("sample.png"), error));
  std::ifstream in(folder.file("sample.png"), std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  CHECK(std::string(signature + 1, 3) == "PNG");
}

TEST_CASE("no mask or a mask id that is no mask gives a reason instead of a picture") {
  const TObjectPool pool = poolOf(P().records());
  TShownState shown;
  shown.mask = P::kRect;
  TImage image;
  std::string error;
  CHECK_FALSE(renderScreen(pool, TScreen(), shown, image, error));
  CHECK(error.find("200") != std::string::npos);
}

TEST_CASE("numbers are formatted by offset and scale and decimals and the options") {
  struct Case {
    uint32_t value;
    int32_t offset;
    float scale;
    uint8_t decimals, format, options;
    int chars;
    char symbol;
    const char* shown;
  };
  const Case cases[] = {
      {1234, 0, 1, 0, 0, 0, 8, '.', "1234"},
      {1234, -1000, 0.1f, 1, 0, 0, 8, ',', "23,4"},
      {5, -10, 1, 0, 0, 0, 8, '.', "-5"},
      {5, 0, 1, 0, 0, 0x02, 4, '.', "0005"},
      {5, -10, 1, 0, 0, 0x02, 4, '.', "-005"},
      {0, 0, 1, 2, 0, 0x04, 8, '.', ""},
      {0, 0, 1, 2, 0, 0, 8, '.', "0.00"},
      {1999, 0, 0.001f, 1, 0, 0, 8, '.', "2.0"},
      {1999, 0, 0.001f, 1, 0, 0x08, 8, '.', "1.9"},
      {1500, 0, 1, 2, 1, 0, 8, '.', "1.50e+03"},
  };
  for (const Case& c : cases) {
    TNumberFormat f;
    f.offset = c.offset;
    f.scale = c.scale;
    f.decimals = c.decimals;
    f.format = c.format;
    f.options = c.options;
    f.fieldChars = c.chars;
    f.decimalSymbol = c.symbol;
    CAPTURE(c.shown);
    CHECK(formatNumber(c.value, f) == c.shown);
  }
}

TEST_CASE("texts: code pages and wide text and line breaks") {
  CHECK(decodeText("\xA4", 0) == U"\u00A4");
  CHECK(decodeText("\xA4", 1) == U"\u20AC");
  CHECK(decodeText("\xB0", 5) == U"\u0410");
  CHECK(decodeText("\xC1", 7) == U"\u0391");
  CHECK(decodeText(std::string("\xFF\xFE" "A\0\x3D\xD8\x00\xDE", 8), 0) == U"A\U0001F600");
  CHECK(toUtf8(U"\u20AC") == "\xE2\x82\xAC");
  using Lines = std::vector<std::u32string>;
  CHECK(breakLines(U"one\r\ntwo\nthree", 20, false, false) == Lines{U"one", U"two", U"three"});
  CHECK(breakLines(U"the quick brown fox", 10, true, false) == Lines{U"the quick", U"brown fox"});
  CHECK(breakLines(U"abcdefghijkl", 5, true, false) == Lines{U"abcde", U"fghij", U"kl"});
  CHECK(breakLines(U"left-right", 6, true, true) == Lines{U"left-", U"right"});
  CHECK(breakLines(U"the quick brown fox", 10, false, false) == Lines{U"the quick brown fox"});
}

}  // TEST_SUITE
