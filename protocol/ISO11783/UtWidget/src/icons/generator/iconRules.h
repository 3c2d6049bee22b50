// The fixed rules of the built-in icon set and their checks: which ids exist, the 26 size rows and how many icons each has, the transparency counts, the size ratios of the variants and the stored form of the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/icons/generator/iconModel.h"

namespace icongen {

// The stored form of one picture: run-length pairs (count 1..255, colour) when that is strictly
// shorter than the raw pixels, else the raw pixels.
struct TStored {
  bool runLength = false;
  std::vector<uint8_t> bytes;
};

// Greedy run-length code: one stream over all rows; a new pair only at a colour change or after
// a count of 255.
std::vector<uint8_t> encodeRunLength(const std::vector<uint8_t>& pixels);
TStored storePixels(const std::vector<uint8_t>& pixels);

// The set as described against the rules: every id of the set exactly once and no other; each
// icon's size row one of the 26 with its icon count; the variants growing and in the ratios
// 5:6:9:12:15 to within a pixel; the transparency counts. Every fault is appended as one line.
void checkSet(const TDescription& set, std::vector<std::string>& faults);

// One stored variant against its picture: the run-length pairs expand to exactly width x height
// pixels equal to the picture, follow the greedy rule and are used exactly when shorter; raw data
// is exactly width x height bytes. Faults are appended naming the icon and variant.
void checkStored(uint32_t id, int variant, const TSize& size, const std::vector<uint8_t>& pixels,
                 const TStored& stored, std::vector<std::string>& faults);

// Whether the id is one of the set's (2 and 6 to 424).
bool isSetId(uint32_t id);
constexpr uint32_t kHighestId = 424;
constexpr size_t kIconCount = 420;

}  // namespace icongen
