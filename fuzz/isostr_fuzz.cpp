// Fuzz target: the ISO string conversions in every code page and the wide form.
//
// Input: one byte that chooses the font type (0 to 8 and 65534), one that chooses the size of
// the destinations, then the text. Every conversion writes into buffers of exactly the chosen
// size, so a write beyond them stops the run; 8-bit texts of font type 0 must come back
// unchanged through the wide form, and those of the other code pages wherever a byte has a
// character of its own.
// link: objpool base linuxbase rtkernel
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

namespace {

using fuzzsupport::expect;

const uint32_t kFontTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, kIsoWideFontType};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t fontType = kFontTypes[data[0] % (sizeof kFontTypes / sizeof kFontTypes[0])];
  const size_t room = data[1];
  const uint8_t* body = data + 2;
  const size_t length = size - 2;

  // UTF-8 into the font type, and into the best one for VTs of every version.
  const std::string utf8(reinterpret_cast<const char*>(body), length);
  uint32_t misses = 0;
  const std::string converted = isostrFromUtf8(utf8, fontType, &misses);
  expect(misses <= converted.size(), "more misses than characters");
  for (uint32_t version = 2; version <= 4; ++version) {
    std::string best;
    const int chosen = isostrFromUtf8Best(best, utf8, version, 0);
    expect(chosen != kIsoNoFontType, "no font type for a VT");
    expect(isostrIsFontTypeSupported(static_cast<uint32_t>(chosen), version, 0), "an unsupported font type chosen");
  }

  // The body as a text through the wide form and back: an 8-bit text up to its first zero
  // byte, or (starting with 0xFF 0xFE) a wide one. Three zero bytes end it in either form, as
  // in the program's text buffers.
  std::vector<uint8_t> text(body, body + length);
  text.insert(text.end(), {0, 0, 0});
  std::vector<uint16_t> units(room);
  const bool fit = isostrToWide(units.data(), units.size(), text.data(), fontType);
  std::vector<uint8_t> back(room);
  if (room > 0) {
    const bool whole = isostrFromWide(back.data(), back.size(), units.data(), fontType, false);
    const size_t textLength = std::strlen(reinterpret_cast<const char*>(text.data()));
    if (fit && whole && !isostrIsWide(text.data())) {
      expect(std::strlen(reinterpret_cast<const char*>(back.data())) == textLength, "a text changed its length");
      const bool table = isostrCodePage(fontType) != nullptr;
      for (size_t i = 0; i < textLength; ++i)
        if (!table || text[i] < 0x80 || text[i] >= 0xA0) expect(back[i] == text[i], "a byte did not come back");
    }
    std::vector<uint8_t> wide(room);
    isostrFromWide(wide.data(), wide.size(), units.data(), fontType, true);
  }

  // The body as the units of a wide text, measured and converted with bounds.
  std::vector<uint8_t> wideText{0xFF, 0xFE};
  wideText.insert(wideText.end(), body, body + (length & ~size_t{1}));
  wideText.insert(wideText.end(), {0, 0});
  uint16_t pairs = 0;
  const uint16_t characters = isostrLength(wideText.data(), &pairs);
  expect(pairs <= characters, "more pairs than characters");
  size_t measured = 0;
  if (isostrSizeWithin(wideText.data(), wideText.size(), measured))
    expect(measured == isostrSize(wideText.data(), true), "the bounded size differs");
  std::vector<uint16_t> wideUnits(room);
  isostrToWide(wideUnits.data(), wideUnits.size(), wideText.data(), fontType);
  std::vector<uint8_t> partial(body, body + length);
  isostrSizeWithin(partial.data(), partial.size(), measured);
  return 0;
}
