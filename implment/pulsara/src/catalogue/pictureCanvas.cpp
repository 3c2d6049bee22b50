// A small 8-bit raster to draw the built-in pictures on: filled shapes in palette colours.
#include "implment/pulsara/src/catalogue/pictureCanvas.h"

#include <algorithm>
#include <cmath>

namespace Pulsara {

namespace {
// 5 x 7 digits, one row per byte, bit 4 the leftmost column.
constexpr uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
// The capitals the pictures spell and the small letters of "km/h", in the digits' 5 x 7 font.
struct TLetter {
  char letter;
  uint8_t rows[7];
};
constexpr TLetter kLetters[] = {
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}}, {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}}, {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x15, 0x15}},
};
constexpr double kPi = 3.14159265358979323846;
}  // namespace

TPictureCanvas::TPictureCanvas(uint16_t width, uint16_t height, uint8_t background)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height, background) {}

void TPictureCanvas::set(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_pixels[static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x)] = colour;
}

void TPictureCanvas::fillRect(int x, int y, int w, int h, uint8_t colour) {
  for (int row = std::max(0, y); row < std::min<int>(m_height, y + h); ++row)
    for (int column = std::max(0, x); column < std::min<int>(m_width, x + w); ++column) set(column, row, colour);
}

void TPictureCanvas::frame(int x, int y, int w, int h, int thickness, uint8_t colour) {
  fillRect(x, y, w, thickness, colour);
  fillRect(x, y + h - thickness, w, thickness, colour);
  fillRect(x, y, thickness, h, colour);
  fillRect(x + w - thickness, y, thickness, h, colour);
}

void TPictureCanvas::fillRoundedRect(int x, int y, int w, int h, int radius, uint8_t colour) {
  fillRect(x + radius, y, w - 2 * radius, h, colour);
  fillRect(x, y + radius, w, h - 2 * radius, colour);
  for (const auto& corner : {std::make_pair(x + radius, y + radius), std::make_pair(x + w - 1 - radius, y + radius),
                             std::make_pair(x + radius, y + h - 1 - radius),
                             std::make_pair(x + w - 1 - radius, y + h - 1 - radius)})
    fillCircle(corner.first, corner.second, radius + 0.5, colour);
}

void TPictureCanvas::fillCircle(double cx, double cy, double r, uint8_t colour) {
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, colour);
}

void TPictureCanvas::ring(double cx, double cy, double r, double thickness, uint8_t colour) {
  const double inner = r - thickness;
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d <= r * r && d >= inner * inner) set(x, y, colour);
    }
}

void TPictureCanvas::arc(double cx, double cy, double r, double thickness, double fromDeg, double sweepDeg,
                         uint8_t colour) {
  const double inner = r - thickness;
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d > r * r || d < inner * inner) continue;
      // How far clockwise of the start the pixel lies; the canvas' y axis points down.
      const double deg = std::atan2(cy - y, x - cx) * 180 / kPi;
      const double along = std::fmod(fromDeg - deg + 720.0, 360.0);
      if (along <= sweepDeg) set(x, y, colour);
    }
}

void TPictureCanvas::recolour(int x, int y, int w, int h, uint8_t from, uint8_t to) {
  for (int row = std::max(0, y); row < std::min<int>(m_height, y + h); ++row)
    for (int column = std::max(0, x); column < std::min<int>(m_width, x + w); ++column) {
      uint8_t& pixel = m_pixels[static_cast<std::size_t>(row) * m_width + static_cast<std::size_t>(column)];
      if (pixel == from) pixel = to;
    }
}

void TPictureCanvas::fillPolygon(const std::vector<std::pair<double, double>>& points, uint8_t colour) {
  if (points.size() < 3) return;
  for (int y = 0; y < m_height; ++y) {
    const double py = y + 0.5;
    std::vector<double> crossings;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      if ((a.second <= py && b.second > py) || (b.second <= py && a.second > py))
        crossings.push_back(a.first + (py - a.second) / (b.second - a.second) * (b.first - a.first));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
      for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5)); x + 0.5 < crossings[i + 1]; ++x) set(x, y, colour);
  }
}

void TPictureCanvas::line(double x0, double y0, double x1, double y1, double thickness, uint8_t colour) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  if (length == 0) {
    fillCircle(x0, y0, thickness / 2, colour);
    return;
  }
  const double nx = -(y1 - y0) / length * thickness / 2;
  const double ny = (x1 - x0) / length * thickness / 2;
  fillPolygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, colour);
}

void TPictureCanvas::digit(int x, int y, int value, int scale, uint8_t colour) {
  if (value < 0 || value > 9) return;
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 5; ++column)
      if ((kDigits[value][row] >> (4 - column)) & 1) fillRect(x + column * scale, y + row * scale, scale, scale, colour);
}

void TPictureCanvas::word(int x, int y, const char* text, int scale, uint8_t colour) {
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] >= '0' && text[i] <= '9') digit(x + 6 * i * scale, y, text[i] - '0', scale, colour);
    for (const TLetter& l : kLetters) {
      if (l.letter != text[i]) continue;
      for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
          if ((l.rows[row] >> (4 - column)) & 1)
            fillRect(x + (6 * i + column) * scale, y + row * scale, scale, scale, colour);
    }
  }
}

int TPictureCanvas::wordWidth(const char* text, int scale) {
  int letters = 0;
  while (text[letters] != '\0') ++letters;
  return letters == 0 ? 0 : (6 * letters - 1) * scale;
}

}  // namespace Pulsara
