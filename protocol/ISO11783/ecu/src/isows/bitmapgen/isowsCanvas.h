// A small raster of palette indices to draw the built-in bitmaps on, and the packing of a raster into Picture Graphic data.
#pragma once

#include <cstdint>
#include <vector>

struct TIsowsPoint {
  double x;
  double y;
};

// Coordinates in pixels, (0, 0) the top-left corner of the top-left pixel; a pixel belongs to a
// shape when its centre does. Everything is clipped to the raster.
class TIsowsCanvas {
public:
  TIsowsCanvas(int width, int height, uint8_t background);

  int width() const { return m_width; }
  int height() const { return m_height; }
  const std::vector<uint8_t>& pixels() const { return m_pixels; }
  uint8_t at(int x, int y) const;
  void set(int x, int y, uint8_t colour);

  void fillRect(double x, double y, double w, double h, uint8_t colour);
  // Even-odd rule.
  void polygon(const std::vector<TIsowsPoint>& points, uint8_t colour);
  // A stroke with round ends.
  void line(TIsowsPoint from, TIsowsPoint to, double thickness, uint8_t colour);
  void disc(TIsowsPoint centre, double radius, uint8_t colour);
  // The band between radius - thickness and radius, from angle fromDeg to toDeg (degrees,
  // clockwise from the positive x axis, since y grows downwards).
  void ring(TIsowsPoint centre, double radius, double thickness, uint8_t colour, double fromDeg = 0.0,
            double toDeg = 360.0);

private:
  int m_width;
  int m_height;
  std::vector<uint8_t> m_pixels;
};

// Picture Graphic rows of the raster: format 0 one bit per pixel (colour 1 sets the bit, every
// other colour clears it), 1 four bits, 2 eight bits; most significant bits first, each row on a
// byte boundary.
std::vector<uint8_t> isowsPackRaster(const TIsowsCanvas& canvas, uint8_t format);
// The run-length form of picture data: (count 1 to 255, byte) pairs, running on across rows.
std::vector<uint8_t> isowsRunLengthEncode(const std::vector<uint8_t>& bytes);
