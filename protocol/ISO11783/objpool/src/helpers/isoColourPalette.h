// The VT's standard 256-colour palette: each colour index as 0xRRGGBB and its components.
#pragma once

#include <cstdint>

// The 256 entries: 0 to 15 the standard's named colours, 16 to 231 the 6 x 6 x 6 colour cube
// (red, then green, then blue, each 0x00 to 0xFF in steps of 0x33), 232 to 255 black.
const uint32_t* isoColourPalette();
// 0 for an index above 255.
uint32_t isoColourRgb(uint32_t index);
uint8_t isoColourRed(uint32_t index);
uint8_t isoColourGreen(uint32_t index);
uint8_t isoColourBlue(uint32_t index);
