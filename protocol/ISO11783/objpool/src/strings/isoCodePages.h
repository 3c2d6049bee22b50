// The VT's ISO 8859 code pages: the table of each font type and the map from Unicode back to its bytes.
#pragma once

#include <cstdint>
#include <unordered_map>

// A code point to the byte (0xA0 to 0xFF) of one code page whose table entry it is.
using TIsoReverseCodePage = std::unordered_map<uint16_t, uint8_t>;

// The 96 code points of the bytes 0xA0 to 0xFF for the font types 1 (ISO 8859-15), 2 (-2),
// 4 (-4), 5 (-5) and 7 (-7); null for 0 (Latin 1: bytes are their code points), for the
// reserved 3 and 6 and for every other value.
const uint16_t* isostrCodePage(uint32_t fontType);

// The reverse map of font types 1, 2, 4, 5 and 7; every other font type gets one empty map.
const TIsoReverseCodePage& isostrReverseCodePage(uint32_t fontType);
