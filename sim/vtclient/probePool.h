// The probe's own pools: a small one (two data masks, an alarm mask, a soft-key mask of eight keys that pages) or one read from a file, each with its descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"

namespace probe {

// Ids of the built-in pool.
namespace pool {
constexpr uint16_t kWorkingSet = 1000;
constexpr uint16_t kHomeMask = 1001;
constexpr uint16_t kSecondMask = 1002;
constexpr uint16_t kAlarmMask = 1003;
constexpr uint16_t kTitle = 1101;
constexpr uint16_t kNumber = 1200;
constexpr uint16_t kBox = 1300;
constexpr uint16_t kHomeKeys = 4001;
constexpr uint16_t kSecondKeys = 4002;
constexpr uint16_t kFirstKey = 5101;  // 5101 to 5108
constexpr uint16_t kMoreKey = 5019;
constexpr uint16_t kFillKey = 5006;
}  // namespace pool

// The bytes of a pool and the descriptor that points into them (keep the object where it is).
struct TProbePool {
  std::vector<uint8_t> bytes;
  TObjPoolDescriptor descriptor{};
};

// The built-in pool, drawn for a 200-dot mask and 60 x 32 soft keys, with the given title on its
// first mask and, for a pool of the size of a real one, extra texts of 40 bytes each on a third
// data mask.
void buildDemoPool(TProbePool& out, const std::string& title = "sim-vtclient", uint32_t extraTexts = 0);

// A packed pool from a file (the leading transfer code 17 is added when missing), drawn for the
// given mask size and soft keys. The soft-key area starts at softKeyArea when it is not 0, else
// at the first Working Set, soft-key mask or key record. False, with the reason, for a file that
// cannot be read or whose records do not walk to its end.
bool loadPoolFile(TProbePool& out, const std::string& path, uint16_t maskSize, uint16_t keyWidth, uint16_t keyHeight,
                  uint32_t softKeyArea, std::string& error);

}  // namespace probe
