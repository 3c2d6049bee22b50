// The VT's standard colour palette.
#include "protocol/ISO11783/objpool/src/helpers/isoColourPalette.h"

#include <array>

namespace {

std::array<uint32_t, 256> buildPalette() {
  std::array<uint32_t, 256> palette{};
  const uint32_t named[16] = {0x000000, 0xFFFFFF, 0x009900, 0x009999, 0x990000, 0x990099, 0x999900, 0xCCCCCC,
                              0x999999, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000099};
  for (uint32_t i = 0; i < 16; ++i) palette[i] = named[i];
  for (uint32_t i = 16; i < 232; ++i) {
    const uint32_t cube = i - 16;
    palette[i] = (cube / 36) * 0x33 << 16 | ((cube / 6) % 6) * 0x33 << 8 | (cube % 6) * 0x33;
  }
  return palette;
}

}  // namespace

const uint32_t* isoColourPalette() {
  static const std::array<uint32_t, 256> palette = buildPalette();
  return palette.data();
}

uint32_t isoColourRgb(uint32_t index) { return index < 256 ? isoColourPalette()[index] : 0; }
uint8_t isoColourRed(uint32_t index) { return static_cast<uint8_t>(isoColourRgb(index) >> 16); }
uint8_t isoColourGreen(uint32_t index) { return static_cast<uint8_t>(isoColourRgb(index) >> 8); }
uint8_t isoColourBlue(uint32_t index) { return static_cast<uint8_t>(isoColourRgb(index)); }
