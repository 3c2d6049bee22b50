// A small 8-bit raster to draw the built-in pictures on: filled shapes in palette colours.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Pulsara {

// Colour indexes of the ISO 11783-6 standard palette used by the pictures.
namespace Palette {
constexpr uint8_t Black = 0;
constexpr uint8_t White = 1;
constexpr uint8_t Green = 2;
constexpr uint8_t Silver = 7;
constexpr uint8_t Grey = 8;
constexpr uint8_t Blue = 9;
constexpr uint8_t Red = 12;
constexpr uint8_t Magenta = 13;  // the alarm symbol's transparent colour
constexpr uint8_t Yellow = 14;
constexpr uint8_t Navy = 15;
// The transparent colour of the key and status pictures (a pale green of the colour cube).
constexpr uint8_t KeyTransparent = 147;
constexpr uint8_t DarkGrey = 59;   // cube (1, 1, 1)
constexpr uint8_t SkyBlue = 111;   // cube (2, 3, 5)
constexpr uint8_t Orange = 208;    // cube (5, 2, 0)
// A colour of the 6 x 6 x 6 cube (each component 0..5).
constexpr uint8_t cube(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint8_t>(16 + 36 * r + 6 * g + b); }
}  // namespace Palette

class TPictureCanvas {
public:
  TPictureCanvas(uint16_t width, uint16_t height, uint8_t background);

  uint16_t width() const { return m_width; }
  uint16_t height() const { return m_height; }
  const std::vector<uint8_t>& pixels() const { return m_pixels; }

  // Coordinates in pixels, (0, 0) top left; everything is clipped to the canvas.
  void fillRect(int x, int y, int w, int h, uint8_t colour);
  void frame(int x, int y, int w, int h, int thickness, uint8_t colour);
  void fillRoundedRect(int x, int y, int w, int h, int radius, uint8_t colour);
  void fillCircle(double cx, double cy, double r, uint8_t colour);
  void ring(double cx, double cy, double r, double thickness, uint8_t colour);
  // The part of a ring from fromDeg clockwise over sweepDeg (degrees counter-clockwise from
  // 3 o'clock, as a dial counts them).
  void arc(double cx, double cy, double r, double thickness, double fromDeg, double sweepDeg, uint8_t colour);
  // Every pixel of colour from inside the rectangle becomes colour to.
  void recolour(int x, int y, int w, int h, uint8_t from, uint8_t to);
  // A filled convex or concave polygon (even-odd rule at pixel centres).
  void fillPolygon(const std::vector<std::pair<double, double>>& points, uint8_t colour);
  void line(double x0, double y0, double x1, double y1, double thickness, uint8_t colour);
  // A digit 0..9 of a 5 x 7 font, each font pixel scale x scale pixels, top left at (x, y).
  void digit(int x, int y, int value, int scale, uint8_t colour);
  // A short word of the same font, characters 6 font pixels apart: digits and the signs the
  // pictures spell (A to I, K to P, R to Z but Q and J, % and /, and the h, k and m of "km/h");
  // any other character leaves a gap.
  void word(int x, int y, const char* text, int scale, uint8_t colour);
  // The width in pixels that word() covers for text at the scale.
  static int wordWidth(const char* text, int scale);

private:
  void set(int x, int y, uint8_t colour);

  uint16_t m_width;
  uint16_t m_height;
  std::vector<uint8_t> m_pixels;
};

}  // namespace Pulsara
