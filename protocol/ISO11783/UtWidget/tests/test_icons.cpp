// The built-in icon set and the icon factories: the table as compiled (ids, sizes, transparency, stored data), the choice of the size variant, the icon values handed out, and which factory registers.
#include <doctest/doctest.h>

#include <algorithm>
#include <map>
#include <set>

#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "tests/support/testChild.h"

using namespace UtObjPool;
using icontest::count;
using icontest::designFactory;
using icontest::logOf;

namespace {

struct TSizes {
  uint16_t w[5], h[5];
};

// The icon set's sizes by id (variants 0 to 4), as the set is defined; the ids of one row as ranges.
struct TRowOfIds {
  std::vector<std::pair<uint32_t, uint32_t>> ids;
  TSizes sizes;
};
const std::vector<TRowOfIds>& rowsById() {
  static const std::vector<TRowOfIds> rows = {
      {{{30, 31}}, {{5, 6, 9, 13, 16}, {7, 9, 13, 18, 22}}},
      {{{48, 51}}, {{6, 8, 12, 16, 20}, {6, 8, 12, 16, 20}}},
      {{{109, 120}}, {{7, 8, 12, 17, 21}, {7, 8, 12, 17, 21}}},
      {{{22, 22}, {28, 29}}, {{7, 9, 13, 18, 22}, {10, 12, 18, 24, 30}}},
      {{{32, 39}}, {{8, 10, 15, 21, 26}, {11, 14, 21, 28, 35}}},
      {{{40, 47}}, {{10, 12, 18, 24, 30}, {10, 12, 18, 24, 30}}},
      {{{26, 26}}, {{13, 16, 24, 32, 40}, {10, 12, 18, 24, 30}}},
      {{{191, 191}}, {{14, 17, 25, 34, 42}, {10, 12, 18, 25, 31}}},
      {{{106, 106}}, {{13, 16, 24, 32, 40}, {10, 13, 19, 26, 32}}},
      {{{27, 27}, {121, 147}, {152, 152}}, {{13, 16, 24, 32, 40}, {13, 16, 24, 32, 40}}},
      {{{107, 108}}, {{18, 22, 33, 45, 56}, {10, 13, 19, 26, 32}}},
      {{{65, 68}}, {{20, 24, 36, 48, 60}, {10, 12, 18, 24, 30}}},
      {{{200, 201}}, {{20, 24, 36, 48, 60}, {15, 18, 27, 36, 45}}},
      {{{148, 151}, {153, 185}, {209, 209}, {411, 413}}, {{20, 24, 36, 48, 60}, {20, 24, 36, 48, 60}}},
      {{{13, 14}, {17, 18}}, {{35, 43, 64, 86, 107}, {25, 30, 45, 60, 75}}},
      {{{25, 25}, {202, 208}, {210, 410}, {414, 422}}, {{30, 36, 54, 72, 90}, {30, 36, 54, 72, 90}}},
      {{{69, 105}}, {{33, 40, 60, 80, 100}, {33, 40, 60, 80, 100}}},
      {{{23, 24}}, {{36, 44, 66, 88, 110}, {31, 38, 57, 76, 95}}},
      {{{186, 190}}, {{41, 50, 75, 100, 125}, {41, 50, 75, 100, 125}}},
      {{{15, 16}, {19, 20}}, {{66, 80, 120, 160, 200}, {26, 32, 48, 64, 80}}},
      {{{52, 64}}, {{63, 76, 114, 152, 190}, {33, 40, 60, 80, 100}}},
      {{{21, 21}}, {{186, 224, 336, 448, 560}, {13, 16, 24, 32, 40}}},
      {{{7, 12}}, {{83, 100, 150, 200, 250}, {40, 48, 72, 96, 120}}},
      {{{192, 199}}, {{100, 120, 180, 240, 300}, {54, 65, 97, 130, 162}}},
      {{{423, 424}}, {{75, 90, 135, 180, 225}, {75, 90, 135, 180, 225}}},
      {{{2, 2}, {6, 6}}, {{173, 208, 312, 416, 520}, {43, 52, 78, 104, 130}}},
  };
  return rows;
}

// Transparent icons by transparency colour.
const std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>>& transparentIds() {
  static const std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> ids = {
      {0, {{17, 17}, {19, 19}, {364, 364}}},
      {1, {{13, 13}, {15, 15}, {21, 21}, {69, 104}}},
      {7, {{22, 22}, {59, 64}}},
      {8, {{181, 181}}},
      {9, {{14, 14}, {16, 16}, {18, 18}, {20, 20}}},
      {12, {{26, 26}}},
      {59, {{8, 8}, {32, 45}, {47, 55}, {186, 190}}},
      {102, {{7, 7}, {9, 12}}},
  };
  return ids;
}

size_t variantIndex(const UtIconVariant* group, const UtIconVariant* chosen) {
  return static_cast<size_t>(chosen - group);
}

}  // namespace

TEST_CHILD_BODY(earlyInstance, "icon factory asked before one is constructed") {
  UtIconFactory* early = UtIconFactory::instance();
  UtIconFactoryDesign2020 late;
  const bool baseKept = UtIconFactory::instance() == early && early != &late;
  const UtIcon icon = UtIconFactory::instance()->getIcon(kIconNextPage, 90, 90);
  Cdebug::getInstance().flush();
  return baseKept && !icon.isValid() ? 0 : 1;
}

TEST_CHILD_BODY(secondFactory, "second icon factory constructed") {
  UtIconFactoryDesign2020 first;
  UtIconFactoryDesign2020 second;
  const bool firstKept = UtIconFactory::instance() == &first;
  const bool icons = UtIconFactory::instance()->getIcon(kIconNextPage, 90, 90).isValid();
  Cdebug::getInstance().flush();
  return firstKept && icons ? 0 : 1;
}

TEST_SUITE("widgets") {
  TEST_CASE("the icon table holds every id of the set once in its five sizes and transparency") {
    std::map<uint32_t, uint32_t> transparentColourOf;
    for (const auto& colour : transparentIds())
      for (const auto& range : colour.second)
        for (uint32_t id = range.first; id <= range.second; ++id) transparentColourOf[id] = colour.first;
    std::map<uint32_t, const TSizes*> sizesOf;
    for (const TRowOfIds& row : rowsById())
      for (const auto& range : row.ids)
        for (uint32_t id = range.first; id <= range.second; ++id) sizesOf[id] = &row.sizes;
    REQUIRE(sizesOf.size() == 420);

    std::set<const UtIconVariant*> groups;
    for (uint32_t id = 0; id <= 1000; ++id) {
      CAPTURE(id);
      const UtIconVariant* group = UtIconFactoryDesign2020::group(static_cast<UtIconId>(id));
      const bool inSet = id == 2 || (id >= 6 && id <= 424);
      REQUIRE((group != nullptr) == inSet);
      if (group == nullptr) continue;
      CHECK(groups.insert(group).second);  // no two ids share a group
      const TSizes& expected = *sizesOf.at(id);
      const auto transparent = transparentColourOf.find(id);
      for (size_t v = 0; v < 5; ++v) {
        CAPTURE(v);
        CHECK(group[v].bitmap.width == expected.w[v]);
        CHECK(group[v].bitmap.height == expected.h[v]);
        CHECK(group[v].bitmap.format == 2);
        CHECK(group[v].transparent == (transparent != transparentColourOf.end() ? 1u : 0u));
        if (transparent != transparentColourOf.end()) CHECK(group[v].transparencyColour == transparent->second);
        CHECK(group[v].transparencyColour == group[0].transparencyColour);
      }
    }
    // The opaque icons keep transparency colours too: 0 in most, 8 in 33 and 59 in 2.
    std::map<uint32_t, size_t> opaque;
    for (const UtIconVariant* g : groups)
      if (g->transparent == 0) ++opaque[g->transparencyColour];
    CHECK(opaque == std::map<uint32_t, size_t>{{0, 296}, {8, 33}, {59, 2}});
  }

  TEST_CASE("every stored variant expands to exactly width x height and is coded only where that is shorter") {
    size_t stored = 0, raw = 0;
    std::vector<std::pair<const uint8_t*, const uint8_t*>> ranges;
    for (size_t k = 0; k < kUtIconGroupCount * kUtIconVariantCount; ++k) {
      const TIsoBitmapRecord& b = g_utIconTable[k].bitmap;
      CAPTURE(k);
      const size_t area = static_cast<size_t>(b.width) * b.height;
      const std::vector<uint8_t> pixels = icontest::pixelsOf(b.width, b.height, b.runLength, b.data, b.size);
      REQUIRE(pixels.size() == area);
      // The greedy code of the pixels: one pair per run, a run ending at a colour change or 255.
      size_t pairs = 0;
      for (size_t i = 0; i < area;) {
        size_t run = 1;
        while (i + run < area && pixels[i + run] == pixels[i] && run < 255) ++run;
        i += run;
        ++pairs;
      }
      CHECK(b.runLength == (2 * pairs < area));
      if (b.runLength) CHECK(b.size == 2 * pairs);  // greedy: no zero counts, no split runs
      stored += b.size;
      raw += area;
      ranges.emplace_back(b.data, b.data + b.size);
    }
    // Each record has bytes of its own.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) CHECK(ranges[i - 1].second <= ranges[i].first);
    CHECK(raw == 8272846);
    CHECK(stored < raw / 4);
    MESSAGE("icon set: " << stored << " bytes stored for " << raw << " pixels");
  }

  TEST_CASE("the variant chosen is the largest that fits in both directions") {
    const UtIconVariant* square = UtIconFactoryDesign2020::group(kIconNextPage);  // 30 ... 90
    const UtIconVariant* wide = UtIconFactoryDesign2020::group(kIconLogoLight);   // 173 x 43 ... 520 x 130
    REQUIRE(square != nullptr);
    REQUIRE(wide != nullptr);
    const struct {
      const UtIconVariant* group;
      uint16_t w, h;
      size_t variant;
    } cases[] = {
        {square, 90, 90, 4},       {square, 89, 90, 3},   {square, 90, 89, 3},   {square, 72, 72, 3},
        {square, 71, 72, 2},       {square, 60, 60, 2},   {square, 54, 54, 2},   {square, 53, 90, 1},
        {square, 36, 36, 1},       {square, 35, 36, 0},   {square, 20, 20, 0},   {square, 0, 0, 0},
        {square, 200, 50, 1},      {square, 65535, 65535, 4},
        {wide, 600, 100, 2},       {wide, 520, 129, 3},   {wide, 172, 43, 0},
    };
    for (const auto& c : cases) {
      CAPTURE(c.w);
      CAPTURE(c.h);
      CHECK(variantIndex(c.group, UtIconFactoryDesign2020::selectVariant(c.w, c.h, c.group)) == c.variant);
    }
    for (uint32_t id = 0; id <= kUtIconHighestId; ++id)
      if (const UtIconVariant* group = UtIconFactoryDesign2020::group(static_cast<UtIconId>(id)))
        CHECK(UtIconFactoryDesign2020::selectVariant(65535, 65535, group) == group + 4);
  }

  TEST_CASE("getIcon copies the chosen variant and gives the empty icon for ids outside the set") {
    UtIconFactory& factory = designFactory();
    const UtIconVariant* group = UtIconFactoryDesign2020::group(kIconNextPage);
    UtIcon icon;
    std::string log = logOf([&] { icon = factory.getIcon(kIconNextPage, TIsoSize(40, 40)); });
    CHECK(log.empty());
    REQUIRE(icon.isValid());
    CHECK(icon.getWidth() == 36);
    CHECK(icon.getHeight() == 36);
    CHECK(icon.getFormat() == 2);
    CHECK(icon.isRunLengthEncoded() == group[1].bitmap.runLength);
    REQUIRE(icon.getDataSize() == group[1].bitmap.size);
    CHECK(icon.getData() != group[1].bitmap.data);
    CHECK(std::equal(icon.getData(), icon.getData() + icon.getDataSize(), group[1].bitmap.data));
    const UtIcon transparent = factory.getIcon(static_cast<UtIconId>(181), 0, 0);
    CHECK(transparent.isTransparent());
    CHECK(transparent.getTransparencyColour() == 8);

    // A copy owns its bytes: the source may go.
    UtIcon* source = new UtIcon(icon);
    const UtIcon copy = *source;
    delete source;
    CHECK(std::equal(copy.getData(), copy.getData() + copy.getDataSize(), group[1].bitmap.data));

    log = logOf([&] {
      for (uint32_t id : {0u, 1u, 3u, 4u, 5u, 425u, 60000u})
        CHECK_FALSE(factory.getIcon(static_cast<UtIconId>(id), 90, 90).isValid());
    });
    CHECK(count(log, "Unknown icon id: ") == 6);
    for (const char* id : {"1", "3", "4", "5", "425", "60000"})
      CHECK(log.find(std::string("Unknown icon id: ") + id + "\n") != std::string::npos);

    const UtIcon empty;
    CHECK_FALSE(empty.isValid());
    CHECK(empty.getTransparencyColour() == 0xFFFF);
    CHECK_FALSE(empty.isTransparent());
    CHECK(empty.getData() == nullptr);
    CHECK(TIsoBitmapData(nullptr).data.empty());
    CHECK_FALSE(UtIcon::fromDescriptor(nullptr).isValid());
  }

  TEST_CASE("the first factory registered answers: an early instance call or a second factory change nothing") {
    TestFolder folder;
    const std::string early = folder.file("early.txt");
    CHECK(runTestChildStatus("icon factory asked before one is constructed", early) == 0);
    const std::string earlyLog = readText(early);
    CHECK(count(earlyLog, "instance() called before constructor - design and application specific icons will not "
                          "be available") == 1);
    CHECK(count(earlyLog, "IconFactory has already been instantiated") == 1);
    CHECK(count(earlyLog, "Unknown icon id: 210") == 1);

    const std::string second = folder.file("second.txt");
    CHECK(runTestChildStatus("second icon factory constructed", second) == 0);
    const std::string secondLog = readText(second);
    CHECK(count(secondLog, "IconFactory has already been instantiated") == 1);
    CHECK(count(secondLog, "instance() called before constructor") == 0);
  }
}
