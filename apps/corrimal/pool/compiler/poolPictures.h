// Pictures drawn from text at build time: a small drawing language rasterised into monochrome picture data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/corrimal/pool/compiler/poolModel.h"

namespace PoolCompiler {

// A picture of palette indices, row by row.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Runs the drawing (one command a line, '#' starts a comment) on a white picture of the size.
// Commands: pen COLOUR | fill | rect X Y W H | box X Y W H | line X1 Y1 X2 Y2 [WIDTH] |
// circle CX CY R | disc CX CY R | poly X1 Y1 X2 Y2 ... | arrow X1 Y1 X2 Y2 [HEAD] |
// text X Y WORDS (5 x 7 capitals, digits and a few signs) | bigtext X Y SCALE WORDS | bitmap X Y followed by rows of
// '#' (pen) and '.' (unchanged) up to "end". Throws DescriptionError at the command's line.
Raster drawPicture(int width, int height, const std::string& drawing, const SourcePos& where);

// Packs a raster as ISO 11783-6 picture data: format 0 (1 bit, 1 = white), rows padded to whole bytes.
std::vector<uint8_t> packMonochrome(const Raster& raster);

}  // namespace PoolCompiler
