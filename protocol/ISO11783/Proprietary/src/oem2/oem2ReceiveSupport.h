// What the OEM2 receive handlers share: the field readers of a received message and their log
// line. Nothing is read beyond the data: a field wholly past the end reads 0, and one cut by the
// end is built from the bytes present, most significant first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/base/src/muxclient/isoPg.h"

// A debug line of a receive handler, under the dispatcher's name; the text is built only when the
// category logs at debug level.
#define OEM2_RX_LOG(category, ...)                                                              \
  do {                                                                                          \
    Cdebug& oem2RxLog_ = Cdebug::getInstance();                                                 \
    if (oem2RxLog_.isEnabled((category), LEV_DEBUG))                                            \
      oem2RxLog_.logf(LEV_DEBUG, (category), __LINE__, __FILE__, "receiveMsg", __VA_ARGS__);    \
  } while (0)

namespace IsoFriendly {
namespace Oem2 {

constexpr const char kServerCategory[] = "cIsoFriendlyOem2Server";
constexpr const char kNlsCategory[] = "cIsoFriendlyOem2ServerNLS";
constexpr const char kSpeedCategory[] = "cIsoFriendlyOem2ServerSpeed";

inline uint8_t byteAt(const TIsoPg& pg, std::size_t n) { return n < pg.data.size() ? pg.data[n] : 0; }

inline uint32_t bigEndianAt(const TIsoPg& pg, std::size_t at, std::size_t width) {
  uint32_t value = 0;
  for (std::size_t i = at; i < at + width && i < pg.data.size(); ++i) value = value << 8 | pg.data[i];
  return value;
}

inline uint16_t u16At(const TIsoPg& pg, std::size_t at) { return static_cast<uint16_t>(bigEndianAt(pg, at, 2)); }
inline uint32_t u32At(const TIsoPg& pg, std::size_t at) { return bigEndianAt(pg, at, 4); }

// value x factor, held at 0xFFFFFFFF where the product leaves 32 bits: a huge set-point must not
// come out as a small one.
inline uint32_t saturatedProduct(uint32_t value, uint32_t factor) {
  const uint64_t product = static_cast<uint64_t>(value) * factor;
  return product > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(product);
}

// A nozzle range of 0x1E or 0x1F with its values at both ends, cut to the boom's nozzles 1..N.
struct TBoomRange {
  bool valid = false;
  uint16_t first = 0;
  uint16_t last = 0;
  uint32_t atFirst = 0;
  uint32_t atLast = 0;
};

// A range that starts at 0, ends before it starts or starts beyond the boom is not valid; one that
// ends beyond the boom ends at its last nozzle, with the value the line has there.
inline TBoomRange clampToBoom(uint16_t first, uint16_t last, uint32_t atFirst, uint32_t atLast, uint32_t nozzles) {
  TBoomRange range;
  if (first == 0 || last < first || first > nozzles) return range;
  range.valid = true;
  range.first = first;
  range.last = last;
  range.atFirst = atFirst;
  range.atLast = atLast;
  if (last > nozzles) {
    const double slope = (static_cast<double>(atLast) - atFirst) / (last - first);
    range.last = static_cast<uint16_t>(nozzles);
    range.atLast = static_cast<uint32_t>(atFirst + slope * (range.last - first) + 0.5);
  }
  return range;
}

}  // namespace Oem2
}  // namespace IsoFriendly
