// Draws an icon's steps into a picture of palette indices at one size, without smoothing (each pixel takes the colour of the last step that covers its centre).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/icons/generator/iconModel.h"

namespace icongen {

struct TPicture {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;  // rows from the top, width bytes each
};

// The picture of the steps at width x height; false with a message for a text character that
// the built-in font lacks.
bool drawPicture(const std::vector<TStep>& steps, uint16_t width, uint16_t height, TPicture& out, std::string& error);

}  // namespace icongen
