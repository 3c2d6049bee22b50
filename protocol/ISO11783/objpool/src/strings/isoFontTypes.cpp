// Which font types a VT can show.
#include "protocol/ISO11783/objpool/src/strings/isoFontTypes.h"

#include <atomic>

namespace {
constexpr uint32_t kNoManufacturer = 0xFFFFu;
std::atomic<uint32_t> restrictedManufacturer{kNoManufacturer};
}  // namespace

void isostrSetRestrictedVtManufacturer(uint32_t manufacturerCode) { restrictedManufacturer = manufacturerCode; }
uint32_t isostrRestrictedVtManufacturer() { return restrictedManufacturer; }

bool isostrIsFontTypeSupported(uint32_t fontType, uint32_t vtVersion, uint64_t vtName) {
  if (fontType == 3 || fontType == 6) return false;
  const bool latinOnly =
      vtVersion <= 2 ||
      (vtVersion == 3 && (vtName == 0 || isoNameManufacturerCode(vtName) == restrictedManufacturer.load()));
  if (latinOnly) return fontType == 0 || fontType == 1;
  return fontType <= 7 || fontType == 65534;
}
