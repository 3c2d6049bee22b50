// ISO strings: the wide and 8-bit text forms, their lengths and sizes, and the conversions between them and from UTF-8.
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

bool isSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Reads unit i of a host-order unit array that may lie on any address.
uint16_t hostUnit(const uint16_t* units, size_t i) {
  uint16_t unit;
  std::memcpy(&unit, reinterpret_cast<const uint8_t*>(units) + 2 * i, sizeof unit);
  return unit;
}
// Unit i of the little-endian units of a wide text.
uint16_t leUnit(const uint8_t* bytes, size_t i) {
  return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

struct WideCount {
  uint32_t characters = 0;
  uint32_t pairs = 0;
  size_t unitsSeen = 0;     // units looked at, the zero unit included when it was reached
  bool terminated = false;  // the zero unit was reached (not an unpaired surrogate or the limit)
};

// The character count of units read by unitAt, from index 0 up to the zero unit, looking at
// no unit at or beyond limit.
template <typename UnitAt>
WideCount countWide(UnitAt unitAt, size_t limit) {
  WideCount count;
  size_t i = 0;
  if (limit > 0 && unitAt(0) == kIsoByteOrderMark) i = 1;
  while (i < limit) {
    const uint16_t unit = unitAt(i);
    if (unit == 0) {
      count.terminated = true;
      ++i;
      break;
    }
    if (!isSurrogate(unit)) {
      ++count.characters;
      ++i;
      continue;
    }
    if (i + 1 >= limit) {
      i = limit;
      break;
    }
    if (!isSurrogate(unitAt(i + 1))) {
      // An unpaired surrogate ends the text here.
      count.terminated = true;
      ++i;
      break;
    }
    ++count.characters;
    ++count.pairs;
    i += 2;
  }
  count.unitsSeen = i;
  return count;
}

uint16_t saturate16(uint64_t value) {
  return static_cast<uint16_t>(std::min<uint64_t>(value, std::numeric_limits<uint16_t>::max()));
}

const size_t kUnbounded = std::numeric_limits<size_t>::max() / 4;

// The byte of one code point in the font type's code page; false (and "~") when there is none.
bool codePageByte(uint32_t codePoint, const TIsoReverseCodePage& reverse, uint8_t& byte) {
  const uint32_t limit = reverse.empty() ? 0xFF : 0x7F;
  if (codePoint <= limit) {
    byte = static_cast<uint8_t>(codePoint);
    return true;
  }
  if (codePoint <= 0xFFFF) {
    const auto found = reverse.find(static_cast<uint16_t>(codePoint));
    if (found != reverse.end()) {
      byte = found->second;
      return true;
    }
  }
  byte = '~';
  return false;
}

void putUnit(std::string& out, uint32_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

}  // namespace

bool isostrIsWide(const uint8_t* text) { return text != nullptr && text[0] == 0xFF && text[1] == 0xFE; }

uint16_t isostrWideLength(const uint16_t* units, uint16_t* pairs) {
  WideCount count;
  if (units != nullptr) count = countWide([units](size_t i) { return hostUnit(units, i); }, kUnbounded);
  if (pairs != nullptr) *pairs = saturate16(count.pairs);
  return saturate16(count.characters);
}

uint16_t isostrLength(const uint8_t* text, uint16_t* pairs) {
  if (pairs != nullptr) *pairs = 0;
  if (text == nullptr) return 0;
  if (!isostrIsWide(text)) return saturate16(std::strlen(reinterpret_cast<const char*>(text)));
  const uint8_t* units = text + 2;
  const WideCount count = countWide([units](size_t i) { return leUnit(units, i); }, kUnbounded);
  if (pairs != nullptr) *pairs = saturate16(count.pairs);
  return saturate16(count.characters);
}

uint16_t isostrSize(const uint8_t* text, bool withTerminator) {
  if (text == nullptr) return withTerminator ? 1 : 0;
  if (!isostrIsWide(text)) return saturate16(std::strlen(reinterpret_cast<const char*>(text)) + (withTerminator ? 1 : 0));
  uint16_t pairs = 0;
  const uint16_t length = isostrLength(text, &pairs);
  return saturate16(2ull * (static_cast<uint64_t>(length) + pairs + 1) + (withTerminator ? 2 : 0));
}

bool isostrSizeWithin(const uint8_t* text, size_t available, size_t& size) {
  size = 0;
  if (text == nullptr || available == 0) return false;
  if (available < 2 || !isostrIsWide(text)) {
    const void* zero = std::memchr(text, 0, available);
    if (zero == nullptr) {
      size = available;
      return false;
    }
    size = static_cast<size_t>(static_cast<const uint8_t*>(zero) - text) + 1;
    return true;
  }
  const uint8_t* units = text + 2;
  const WideCount count = countWide([units](size_t i) { return leUnit(units, i); }, (available - 2) / 2);
  if (!count.terminated) {
    size = available;
    return false;
  }
  // As isostrSize measures it: the marker, the counted units and the terminator.
  size = 2 * (static_cast<size_t>(count.characters) + count.pairs + 1) + 2;
  return size <= available;
}

bool isostrFromWide(uint8_t* dest, size_t destSize, const uint16_t* units, uint32_t fontType, bool keepWide) {
  if (dest == nullptr) return false;
  size_t i = 0;
  bool reachedEnd = units == nullptr;
  if (keepWide) {
    if (destSize < 2) return false;
    const size_t room = destSize / 2 - 1;
    size_t written = 0;
    auto put = [dest](size_t at, uint16_t unit) {
      dest[2 * at] = static_cast<uint8_t>(unit & 0xFF);
      dest[2 * at + 1] = static_cast<uint8_t>(unit >> 8);
    };
    const bool hasMark = units != nullptr && hostUnit(units, 0) == kIsoByteOrderMark;
    if (!hasMark && written < room) put(written++, kIsoByteOrderMark);
    while (units != nullptr) {
      const uint16_t unit = hostUnit(units, i);
      if (unit == 0) {
        reachedEnd = true;
        break;
      }
      if (written >= room) break;
      put(written++, unit);
      ++i;
    }
    put(written, 0);
    return reachedEnd;
  }
  if (destSize < 1) return false;
  const TIsoReverseCodePage& reverse = isostrReverseCodePage(fontType);
  const size_t room = destSize - 1;
  size_t written = 0;
  while (units != nullptr) {
    const uint16_t unit = hostUnit(units, i);
    if (unit == 0) {
      reachedEnd = true;
      break;
    }
    if (unit != kIsoByteOrderMark) {
      if (written >= room) break;
      codePageByte(unit, reverse, dest[written++]);
    }
    ++i;
  }
  dest[written] = 0;
  return reachedEnd;
}

bool isostrToWide(uint16_t* dest, size_t destUnits, const uint8_t* text, uint32_t fontType) {
  if (dest == nullptr || destUnits == 0) return false;
  auto put = [dest](size_t at, uint16_t unit) { std::memcpy(reinterpret_cast<uint8_t*>(dest) + 2 * at, &unit, 2); };
  const size_t room = destUnits - 1;
  if (text == nullptr) {
    put(0, 0);
    return true;
  }
  if (isostrIsWide(text)) {
    uint16_t pairs = 0;
    const size_t units = static_cast<size_t>(isostrLength(text, &pairs)) + pairs;
    // The units counted, after the marker and a byte-order mark that may follow it.
    const uint8_t* first = text + 2;
    if (leUnit(first, 0) == kIsoByteOrderMark) first += 2;
    const size_t copied = std::min(units, room);
    for (size_t i = 0; i < copied; ++i) put(i, leUnit(first, i));
    put(copied, 0);
    return copied == units;
  }
  const uint16_t* table = isostrCodePage(fontType);
  size_t i = 0;
  for (; text[i] != 0; ++i) {
    if (i >= room) {
      put(room, 0);
      return false;
    }
    const uint8_t byte = text[i];
    put(i, table != nullptr && byte >= 0xA0 ? table[byte - 0xA0] : byte);
  }
  put(i, 0);
  return true;
}

std::string isostrFromUtf8(const char* utf8, uint32_t fontType, uint32_t* misses) {
  std::string out;
  uint32_t missCount = 0;
  const bool wide = fontType == kIsoWideFontType;
  if (wide) out.append("\xFF\xFE", 2);
  const TIsoReverseCodePage& reverse = isostrReverseCodePage(fontType);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8 != nullptr ? utf8 : "");
  while (*p != 0) {
    const uint8_t lead = *p;
    uint32_t codePoint;
    if (lead < 0x80) {
      codePoint = lead;
      ++p;
    } else {
      // The 1 bits after the top bit give the number of continuation bytes.
      uint32_t n = 0;
      while (n < 7 && (lead & (0x40u >> n)) != 0) ++n;
      if (n == 0 || n > 3) break;
      codePoint = lead & ((1u << (6 - n)) - 1);
      bool complete = true;
      for (uint32_t k = 1; k <= n; ++k) {
        if ((p[k] & 0xC0) != 0x80) {  // also stops at the terminator
          complete = false;
          break;
        }
        codePoint = (codePoint << 6) | (p[k] & 0x3F);
      }
      if (!complete) break;
      p += n + 1;
    }
    if (wide) {
      if (codePoint < 0x10000) {
        putUnit(out, codePoint);
      } else {
        putUnit(out, 0xD800 + ((codePoint - 0x10000) >> 10));
        putUnit(out, 0xDC00 + (codePoint & 0x3FF));
      }
      continue;
    }
    if (codePoint == kIsoByteOrderMark) continue;
    uint8_t byte = 0;
    if (!codePageByte(codePoint, reverse, byte)) ++missCount;
    out.push_back(static_cast<char>(byte));
  }
  if (misses != nullptr) *misses = missCount;
  return out;
}

int isostrFromUtf8Best(std::string& out, const char* utf8, uint32_t vtVersion, uint64_t vtName) {
  static const uint32_t kCandidates[] = {0, 2, 4, 1, 5, 7, kIsoWideFontType};
  int best = kIsoNoFontType;
  uint64_t bestMisses = std::numeric_limits<uint64_t>::max();
  std::string bestText;
  for (const uint32_t fontType : kCandidates) {
    if (!isostrIsFontTypeSupported(fontType, vtVersion, vtName)) continue;
    uint32_t misses = 0;
    std::string converted = isostrFromUtf8(utf8, fontType, &misses);
    if (misses < bestMisses) {
      bestMisses = misses;
      best = static_cast<int>(fontType);
      bestText = std::move(converted);
    }
    if (misses == 0) break;
  }
  if (best != kIsoNoFontType) out = std::move(bestText);
  return best;
}
