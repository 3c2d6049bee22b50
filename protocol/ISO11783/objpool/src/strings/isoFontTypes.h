// Which ISO 8859 font types (and wide text) a VT can show, from its version and its NAME.
#pragma once

#include <cstdint>

// VT version 2 or lower: font types 0 and 1 only; version 3 likewise when the NAME is not set or
// carries the configured manufacturer code (a VT known to lack the other code pages); else 0 to
// 7 and 65534 (wide text). Types 3 and 6 are reserved and never supported.
bool isostrIsFontTypeSupported(uint32_t fontType, uint32_t vtVersion, uint64_t vtName);

// The manufacturer code (11 bits of the NAME) whose version-3 VTs get only font types 0 and 1;
// none is configured at start (a value above 2047 matches no NAME).
void isostrSetRestrictedVtManufacturer(uint32_t manufacturerCode);
uint32_t isostrRestrictedVtManufacturer();

// The manufacturer code field of an ISO 11783-5 NAME.
inline uint32_t isoNameManufacturerCode(uint64_t name) { return static_cast<uint32_t>((name >> 21) & 0x7FFu); }

// The font types a VT supports (bit n = font type n, for 0 to 31) and whether it takes wide texts.
struct TIsoFontSupport {
  uint32_t fontTypes = 0x3;  // font types 0 and 1, which every VT has
  bool wideText = false;

  bool Supports(uint32_t fontType) const { return fontType < 32 && ((fontTypes >> fontType) & 1u) != 0; }
};
