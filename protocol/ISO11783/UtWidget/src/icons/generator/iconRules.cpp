// The icon set's rules as data, and the checks of a description and of every stored variant against them.
#include "protocol/ISO11783/UtWidget/src/icons/generator/iconRules.h"

#include <cmath>
#include <map>
#include <set>

namespace icongen {

namespace {

struct TRowRule {
  TSizeRow row;
  size_t icons;
};

// The 26 size rows of the set, variants 0 to 4, with the number of icons of each.
const std::vector<TRowRule>& rowRules() {
  static const std::vector<TRowRule> rules = {
      {{{{30, 30}, {36, 36}, {54, 54}, {72, 72}, {90, 90}}}, 218},
      {{{{20, 20}, {24, 24}, {36, 36}, {48, 48}, {60, 60}}}, 41},
      {{{{33, 33}, {40, 40}, {60, 60}, {80, 80}, {100, 100}}}, 37},
      {{{{13, 13}, {16, 16}, {24, 24}, {32, 32}, {40, 40}}}, 29},
      {{{{63, 33}, {76, 40}, {114, 60}, {152, 80}, {190, 100}}}, 13},
      {{{{7, 7}, {8, 8}, {12, 12}, {17, 17}, {21, 21}}}, 12},
      {{{{8, 11}, {10, 14}, {15, 21}, {21, 28}, {26, 35}}}, 8},
      {{{{10, 10}, {12, 12}, {18, 18}, {24, 24}, {30, 30}}}, 8},
      {{{{100, 54}, {120, 65}, {180, 97}, {240, 130}, {300, 162}}}, 8},
      {{{{83, 40}, {100, 48}, {150, 72}, {200, 96}, {250, 120}}}, 6},
      {{{{41, 41}, {50, 50}, {75, 75}, {100, 100}, {125, 125}}}, 5},
      {{{{6, 6}, {8, 8}, {12, 12}, {16, 16}, {20, 20}}}, 4},
      {{{{20, 10}, {24, 12}, {36, 18}, {48, 24}, {60, 30}}}, 4},
      {{{{35, 25}, {43, 30}, {64, 45}, {86, 60}, {107, 75}}}, 4},
      {{{{66, 26}, {80, 32}, {120, 48}, {160, 64}, {200, 80}}}, 4},
      {{{{7, 10}, {9, 12}, {13, 18}, {18, 24}, {22, 30}}}, 3},
      {{{{5, 7}, {6, 9}, {9, 13}, {13, 18}, {16, 22}}}, 2},
      {{{{18, 10}, {22, 13}, {33, 19}, {45, 26}, {56, 32}}}, 2},
      {{{{20, 15}, {24, 18}, {36, 27}, {48, 36}, {60, 45}}}, 2},
      {{{{36, 31}, {44, 38}, {66, 57}, {88, 76}, {110, 95}}}, 2},
      {{{{75, 75}, {90, 90}, {135, 135}, {180, 180}, {225, 225}}}, 2},
      {{{{173, 43}, {208, 52}, {312, 78}, {416, 104}, {520, 130}}}, 2},
      {{{{13, 10}, {16, 12}, {24, 18}, {32, 24}, {40, 30}}}, 1},
      {{{{13, 10}, {16, 13}, {24, 19}, {32, 26}, {40, 32}}}, 1},
      {{{{14, 10}, {17, 12}, {25, 18}, {34, 25}, {42, 31}}}, 1},
      {{{{186, 13}, {224, 16}, {336, 24}, {448, 32}, {560, 40}}}, 1},
  };
  return rules;
}

// Transparent icons by their transparency colour, and the transparency colours kept by opaque ones.
const std::map<uint32_t, size_t> kTransparentCounts = {{1, 39}, {59, 29}, {7, 7}, {102, 5},
                                                       {9, 4},  {0, 3},   {12, 1}, {8, 1}};
const std::map<uint32_t, size_t> kOpaqueCounts = {{0, 296}, {8, 33}, {59, 2}};

std::string sizeText(const TSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

std::string rowText(const TSizeRow& r) {
  std::string t;
  for (int v = 0; v < kVariants; ++v) t += (v ? " " : "") + sizeText(r.variant[v]);
  return t;
}

std::string where(uint32_t id, int variant) {
  return "icon " + std::to_string(id) + " variant " + std::to_string(variant) + ": ";
}

}  // namespace

bool isSetId(uint32_t id) { return id == 2 || (id >= 6 && id <= kHighestId); }

std::vector<uint8_t> encodeRunLength(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < pixels.size()) {
    const uint8_t colour = pixels[i];
    size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == colour && run < 255) ++run;
    out.push_back(static_cast<uint8_t>(run));
    out.push_back(colour);
    i += run;
  }
  return out;
}

TStored storePixels(const std::vector<uint8_t>& pixels) {
  TStored stored;
  std::vector<uint8_t> code = encodeRunLength(pixels);
  if (code.size() < pixels.size()) {
    stored.runLength = true;
    stored.bytes = std::move(code);
  } else {
    stored.bytes = pixels;
  }
  return stored;
}

void checkSet(const TDescription& set, std::vector<std::string>& faults) {
  const std::string file = set.file + ": ";
  for (uint32_t id = 0; id <= kHighestId + 1; ++id) {
    const bool described = set.icons.count(id) != 0;
    if (isSetId(id) && !described) faults.push_back(file + "id " + std::to_string(id) + " has no icon");
  }
  for (const auto& entry : set.icons)
    if (!isSetId(entry.first)) faults.push_back(file + "id " + std::to_string(entry.first) + " is not an id of the set");
  if (set.icons.size() != kIconCount)
    faults.push_back(file + std::to_string(set.icons.size()) + " icons instead of " + std::to_string(kIconCount));

  std::vector<size_t> perRow(rowRules().size(), 0);
  std::map<uint32_t, size_t> transparent, opaque;
  for (const auto& entry : set.icons) {
    const TIcon& icon = entry.second;
    const std::string name = file + "icon " + std::to_string(icon.id) + " (" + icon.name + "): ";
    if (!icon.hasSize) {
      faults.push_back(name + "no size row");
    } else {
      size_t match = rowRules().size();
      for (size_t r = 0; r < rowRules().size(); ++r)
        if (rowRules()[r].row == icon.sizes) match = r;
      if (match == rowRules().size()) faults.push_back(name + "sizes " + rowText(icon.sizes) + " are no row of the set");
      else ++perRow[match];
      const TSize& base = icon.sizes.variant[1];
      const double ratio[kVariants] = {5.0 / 6.0, 1.0, 1.5, 2.0, 2.5};
      for (int v = 0; v < kVariants; ++v) {
        const TSize& s = icon.sizes.variant[v];
        if (std::fabs(s.width - base.width * ratio[v]) > 1.0 || std::fabs(s.height - base.height * ratio[v]) > 1.0)
          faults.push_back(name + "variant " + std::to_string(v) + " " + sizeText(s) + " is off the ratio of variant 1");
        if (v > 0 && (s.width < icon.sizes.variant[v - 1].width || s.height < icon.sizes.variant[v - 1].height))
          faults.push_back(name + "variant " + std::to_string(v) + " is smaller than variant " + std::to_string(v - 1));
      }
    }
    (icon.transparent ? transparent : opaque)[icon.transparencyColour]++;
  }
  for (size_t r = 0; r < rowRules().size(); ++r)
    if (perRow[r] != rowRules()[r].icons)
      faults.push_back(file + "size row " + rowText(rowRules()[r].row) + " has " + std::to_string(perRow[r]) +
                       " icons instead of " + std::to_string(rowRules()[r].icons));
  if (transparent != kTransparentCounts)
    faults.push_back(file + "the transparent icons do not have the set's transparency colours and counts");
  if (opaque != kOpaqueCounts)
    faults.push_back(file + "the opaque icons do not keep the set's transparency colours and counts");
}

void checkStored(uint32_t id, int variant, const TSize& size, const std::vector<uint8_t>& pixels,
                 const TStored& stored, std::vector<std::string>& faults) {
  const size_t area = static_cast<size_t>(size.width) * size.height;
  if (pixels.size() != area) {
    faults.push_back(where(id, variant) + "the picture is not width x height pixels");
    return;
  }
  const std::vector<uint8_t> code = encodeRunLength(pixels);
  if (stored.runLength != (code.size() < area))
    faults.push_back(where(id, variant) + "stored run-length coded exactly when that is shorter: not so");
  if (!stored.runLength) {
    if (stored.bytes != pixels) faults.push_back(where(id, variant) + "raw data is not the picture's pixels");
    return;
  }
  if (stored.bytes.size() % 2 != 0) {
    faults.push_back(where(id, variant) + "run-length data of odd length");
    return;
  }
  std::vector<uint8_t> expanded;
  for (size_t i = 0; i < stored.bytes.size(); i += 2) {
    const uint8_t count = stored.bytes[i];
    if (count == 0) faults.push_back(where(id, variant) + "a run of 0 pixels");
    if (i >= 2 && stored.bytes[i + 1] == stored.bytes[i - 1] && stored.bytes[i - 2] != 255)
      faults.push_back(where(id, variant) + "two neighbouring runs of one colour below 255");
    expanded.insert(expanded.end(), count, stored.bytes[i + 1]);
  }
  if (expanded.size() != area)
    faults.push_back(where(id, variant) + "the runs expand to " + std::to_string(expanded.size()) + " pixels, not " +
                     std::to_string(area));
  else if (expanded != pixels)
    faults.push_back(where(id, variant) + "the runs do not expand to the picture");
}

}  // namespace icongen
