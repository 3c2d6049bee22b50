// A screen of the test VT drawn from a pool: the shown data or alarm mask, beside it the working-set designator and the soft-key mask's keys (one column, or where a VT of a given screen size puts them), in the VT's colours; as pixels and as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/vt/pool/vtObjectPool.h"

namespace SimVt {

// What the VT's screen is like.
struct TScreen {
  uint16_t maskWidth = 480;
  uint16_t maskHeight = 480;
  uint8_t softKeyWidth = 60;
  uint8_t softKeyHeight = 32;
  uint8_t physicalSoftKeys = 6;
  uint8_t graphicType = 2;  // 0 monochrome, 1 16 colours, 2 256 colours
  uint8_t version = 4;
  char decimalSymbol = '.';
  // The whole screen, as a terminal of that size shows it: the mask at its left edge, the keys in
  // columns of as many as fit its height at its right edge, the designator between them. 0 x 0:
  // a picture just large enough for the mask beside one column of keys.
  uint16_t screenWidth = 0;
  uint16_t screenHeight = 0;
};

// What is shown at the moment of the picture.
struct TShownState {
  uint16_t mask = 0xFFFF;           // 0xFFFF: the Working Set's active mask
  uint16_t selectedInput = 0xFFFF;  // framed
  bool inputOpen = false;           // framed twice as thick
  uint16_t colourMap = 0xFFFF;      // a Colour Map object selected with Select Colour Map
  uint16_t pressed = 0xFFFF;        // a key or button held down by the operator
};

// Where the parts of the picture lie.
struct TScreenLayout {
  int maskX = 0, maskY = 0;
  int designatorX = 0, designatorY = 0;  // the working-set designator, a soft key's size
  // Soft key i at keyX(i), keyY(i): down the first column (at keysX) from firstKeyY, keyStep apart,
  // then down the next, columnStep to the right.
  int keysX = 0;
  int firstKeyY = 0;
  int keyStep = 0;
  int keysPerColumn = 1;
  int columnStep = 0;
  int keyX(int i) const { return keysX + i / keysPerColumn * columnStep; }
  int keyY(int i) const { return firstKeyY + i % keysPerColumn * keyStep; }
};

struct TImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
  TScreenLayout layout;
  uint32_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0xFFFFFFFFu : pixels[static_cast<size_t>(y) * width + x];
  }
};

// Draws the screen; false (with the reason) when the pool has no such mask. Objects the renderer
// does not draw (window masks, key groups, auxiliary objects, animations, external pointers,
// version 6 graphics) leave their area empty.
bool renderScreen(const TObjectPool& pool, const TScreen& screen, const TShownState& shown, TImage& image,
                  std::string& error);

bool writePng(const TImage& image, const std::string& path, std::string& error);

}  // namespace SimVt
