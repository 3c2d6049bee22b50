// The drawing raster of the built-in bitmaps: filled shapes tested at pixel centres, and the packing into picture rows.
#include "protocol/ISO11783/ecu/src/isows/bitmapgen/isowsCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double segmentDistance(double px, double py, TIsowsPoint a, TIsowsPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0.0 ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

TIsowsCanvas::TIsowsCanvas(int width, int height, uint8_t background)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), background) {}

uint8_t TIsowsCanvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

void TIsowsCanvas::set(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = colour;
}

void TIsowsCanvas::fillRect(double x, double y, double w, double h, uint8_t colour) {
  for (int py = 0; py < m_height; ++py)
    for (int px = 0; px < m_width; ++px) {
      const double cx = px + 0.5, cy = py + 0.5;
      if (cx >= x && cx < x + w && cy >= y && cy < y + h) set(px, py, colour);
    }
}

void TIsowsCanvas::polygon(const std::vector<TIsowsPoint>& points, uint8_t colour) {
  if (points.size() < 3) return;
  for (int py = 0; py < m_height; ++py)
    for (int px = 0; px < m_width; ++px) {
      const double cx = px + 0.5, cy = py + 0.5;
      bool inside = false;
      for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const TIsowsPoint& a = points[i];
        const TIsowsPoint& b = points[j];
        if ((a.y > cy) != (b.y > cy) && cx < (b.x - a.x) * (cy - a.y) / (b.y - a.y) + a.x) inside = !inside;
      }
      if (inside) set(px, py, colour);
    }
}

void TIsowsCanvas::line(TIsowsPoint from, TIsowsPoint to, double thickness, uint8_t colour) {
  const double half = thickness / 2.0;
  for (int py = 0; py < m_height; ++py)
    for (int px = 0; px < m_width; ++px)
      if (segmentDistance(px + 0.5, py + 0.5, from, to) <= half) set(px, py, colour);
}

void TIsowsCanvas::disc(TIsowsPoint centre, double radius, uint8_t colour) {
  for (int py = 0; py < m_height; ++py)
    for (int px = 0; px < m_width; ++px) {
      const double dx = px + 0.5 - centre.x, dy = py + 0.5 - centre.y;
      if (dx * dx + dy * dy <= radius * radius) set(px, py, colour);
    }
}

void TIsowsCanvas::ring(TIsowsPoint centre, double radius, double thickness, uint8_t colour, double fromDeg,
                        double toDeg) {
  const double inner = radius - thickness;
  for (int py = 0; py < m_height; ++py)
    for (int px = 0; px < m_width; ++px) {
      const double dx = px + 0.5 - centre.x, dy = py + 0.5 - centre.y;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d > radius || d < inner) continue;
      double angle = std::atan2(dy, dx) * 180.0 / kPi;
      if (angle < 0.0) angle += 360.0;
      const bool within = fromDeg <= toDeg ? angle >= fromDeg && angle <= toDeg : angle >= fromDeg || angle <= toDeg;
      if (within) set(px, py, colour);
    }
}

std::vector<uint8_t> isowsPackRaster(const TIsowsCanvas& canvas, uint8_t format) {
  const int bits = format == 0 ? 1 : format == 1 ? 4 : 8;
  const size_t rowBytes = (static_cast<size_t>(canvas.width()) * bits + 7) / 8;
  std::vector<uint8_t> out(rowBytes * static_cast<size_t>(canvas.height()), 0);
  for (int y = 0; y < canvas.height(); ++y) {
    uint8_t* row = out.data() + rowBytes * static_cast<size_t>(y);
    for (int x = 0; x < canvas.width(); ++x) {
      const uint8_t p = canvas.at(x, y);
      if (bits == 8) {
        row[x] = p;
      } else if (bits == 4) {
        row[x / 2] = static_cast<uint8_t>(row[x / 2] | (p & 0x0F) << (x % 2 == 0 ? 4 : 0));
      } else if (p == 1) {
        row[x / 8] = static_cast<uint8_t>(row[x / 8] | 0x80 >> (x % 8));
      }
    }
  }
  return out;
}

std::vector<uint8_t> isowsRunLengthEncode(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bytes.size();) {
    size_t run = 1;
    while (i + run < bytes.size() && run < 255 && bytes[i + run] == bytes[i]) ++run;
    out.push_back(static_cast<uint8_t>(run));
    out.push_back(bytes[i]);
    i += run;
  }
  return out;
}
