// The icon generator's drawing: filled and outlined shapes, thick lines and a 5 x 7 text font, each step painted over its own bounding box.
//
// Shapes are tested at pixel centres. Lines, rings and frames never get thinner than one pixel,
// and rectangles never vanish, so that the smallest variants keep every part of a picture.
#include "protocol/ISO11783/UtWidget/src/icons/generator/iconRaster.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace icongen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The characters of the text step, 7 rows of 5 columns ('#' set).
const std::map<char, const char*>& font() {
  static const std::map<char, const char*> glyphs = {
      {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
      {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
      {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
      {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
      {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
      {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
      {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
      {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
      {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
      {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
      {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
      {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
      {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
      {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
      {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
      {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
      {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
      {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
      {' ', "..................................."}, {'.', "..........................##...##.."},
      {'-', "................###................"}, {'+', ".......#....#..#####..#....#......."},
      {'/', "....#....#...#...#...#...#....#...."}, {'%', "##...##..#...#...#...#...#..##...##"},
      {'!', "..#....#....#....#....#.........#.."}, {'?', ".###.#...#....#...#...#.........#.."},
      {':', ".......##...##........##...##......"}, {'=', "..........#####.....#####.........."},
  };
  return glyphs;
}

class TCanvas {
public:
  TCanvas(TPicture& picture) : p(picture), w(picture.width), h(picture.height), s(std::min(w, h) / 100.0) {}

  double X(double x) const { return x * w / 100.0; }
  double Y(double y) const { return y * h / 100.0; }
  double S(double v) const { return v * s; }
  // Half a line width, never less than half a pixel.
  double half(double width) const { return std::max(S(width) / 2.0, 0.5); }

  void set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) p.pixels[static_cast<size_t>(y) * w + x] = c;
  }
  // Calls inside(cx, cy) for every pixel centre of the box (clipped) and paints it when true.
  template <typename F>
  void paint(double x0, double y0, double x1, double y1, uint8_t c, F inside) {
    const int a = std::max(0, static_cast<int>(std::floor(std::min(x0, x1))) - 1);
    const int b = std::min(w - 1, static_cast<int>(std::ceil(std::max(x0, x1))) + 1);
    const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1))) - 1);
    const int bottom = std::min(h - 1, static_cast<int>(std::ceil(std::max(y0, y1))) + 1);
    for (int y = top; y <= bottom; ++y)
      for (int x = a; x <= b; ++x)
        if (inside(x + 0.5, y + 0.5)) set(x, y, c);
  }
  // A rectangle snapped to whole pixels, at least one pixel in each direction.
  void snapped(double x0, double y0, double x1, double y1, int& a, int& b, int& top, int& bottom) const {
    a = static_cast<int>(std::lround(X(std::min(x0, x1))));
    b = static_cast<int>(std::lround(X(std::max(x0, x1))));
    top = static_cast<int>(std::lround(Y(std::min(y0, y1))));
    bottom = static_cast<int>(std::lround(Y(std::max(y0, y1))));
    if (b <= a) b = a + 1;
    if (bottom <= top) bottom = top + 1;
  }

  TPicture& p;
  const int w;
  const int h;
  const double s;
};

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
  t = std::max(0.0, std::min(1.0, t));
  const double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Even-odd rule.
bool insidePolygon(double px, double py, const std::vector<double>& xy) {
  bool inside = false;
  const size_t n = xy.size() / 2;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// Angle of a point around a centre in degrees, 0 to the right, counter-clockwise as seen.
double angleOf(double px, double py, double cx, double cy) {
  double a = std::atan2(cy - py, px - cx) * 180.0 / kPi;
  if (a < 0) a += 360.0;
  return a;
}

bool withinAngles(double a, double from, double to) {
  auto norm = [](double v) {
    v = std::fmod(v, 360.0);
    return v < 0 ? v + 360.0 : v;
  };
  from = norm(from);
  to = norm(to);
  return from <= to ? a >= from && a <= to : a >= from || a <= to;
}

void drawRoundRect(TCanvas& c, const TStep& st) {
  int a, b, top, bottom;
  c.snapped(st.values[0], st.values[1], st.values[2], st.values[3], a, b, top, bottom);
  const double r = std::min({c.S(st.values[4]), (b - a) / 2.0, (bottom - top) / 2.0});
  c.paint(a, top, b, bottom, st.colour, [&](double px, double py) {
    if (px < a || px > b || py < top || py > bottom) return false;
    const double cx = std::min(std::max(px, a + r), b - r);
    const double cy = std::min(std::max(py, top + r), bottom - r);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
  });
}

bool drawText(TCanvas& c, const TStep& st, std::string& error) {
  const double height = std::max(c.Y(st.values[2]), 1.0);
  const double cell = height / 7.0;  // one font pixel
  const double advance = cell * 6.0;
  const double width = advance * st.text.size() - cell;
  const double left = c.X(st.values[0]) - width / 2.0;
  const double top = c.Y(st.values[1]) - height / 2.0;
  std::vector<const char*> rows;
  for (char ch : st.text) {
    const auto glyph = font().find(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    if (glyph == font().end()) {
      error = std::string("line ") + std::to_string(st.line) + ": the icon font has no '" + ch + "'";
      return false;
    }
    rows.push_back(glyph->second);
  }
  c.paint(left, top, left + width, top + height, st.colour, [&](double px, double py) {
    const double fx = (px - left) / cell, fy = (py - top) / cell;
    if (fx < 0 || fy < 0 || fy >= 7) return false;
    const int character = static_cast<int>(fx / 6.0);
    const int column = static_cast<int>(fx) - character * 6;
    if (character >= static_cast<int>(rows.size()) || column >= 5) return false;
    return rows[static_cast<size_t>(character)][static_cast<int>(fy) * 5 + column] == '#';
  });
  return true;
}

}  // namespace

bool drawPicture(const std::vector<TStep>& steps, uint16_t width, uint16_t height, TPicture& out, std::string& error) {
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<size_t>(width) * height, 0);
  TCanvas c(out);
  for (const TStep& st : steps) {
    const std::vector<double>& v = st.values;
    switch (st.kind) {
      case TStep::kFill:
        std::fill(out.pixels.begin(), out.pixels.end(), st.colour);
        break;
      case TStep::kRect: {
        int a, b, top, bottom;
        c.snapped(v[0], v[1], v[2], v[3], a, b, top, bottom);
        for (int y = top; y < bottom; ++y)
          for (int x = a; x < b; ++x) c.set(x, y, st.colour);
        break;
      }
      case TStep::kRoundRect:
        drawRoundRect(c, st);
        break;
      case TStep::kFrame: {
        int a, b, top, bottom;
        c.snapped(v[0], v[1], v[2], v[3], a, b, top, bottom);
        const int t = std::max(1, static_cast<int>(std::lround(c.S(v[4]))));
        for (int y = top; y < bottom; ++y)
          for (int x = a; x < b; ++x)
            if (x < a + t || x >= b - t || y < top + t || y >= bottom - t) c.set(x, y, st.colour);
        break;
      }
      case TStep::kCircle: {
        const double cx = c.X(v[0]), cy = c.Y(v[1]), r = std::max(c.S(v[2]), 0.5);
        c.paint(cx - r, cy - r, cx + r, cy + r, st.colour,
                [&](double px, double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; });
        break;
      }
      case TStep::kRing:
      case TStep::kArc: {
        const double cx = c.X(v[0]), cy = c.Y(v[1]), r = c.S(v[2]), t = c.half(v[3]);
        const bool arc = st.kind == TStep::kArc;
        c.paint(cx - r - t, cy - r - t, cx + r + t, cy + r + t, st.colour, [&](double px, double py) {
          const double d = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
          if (d < r - t || d > r + t) return false;
          return !arc || withinAngles(angleOf(px, py, cx, cy), v[4], v[5]);
        });
        break;
      }
      case TStep::kLine:
      case TStep::kPath: {
        const double t = c.half(v[0]);
        std::vector<double> xy;
        for (size_t i = 1; i + 1 < v.size(); i += 2) {
          xy.push_back(c.X(v[i]));
          xy.push_back(c.Y(v[i + 1]));
        }
        for (size_t i = 0; i + 3 < xy.size(); i += 2) {
          const double ax = xy[i], ay = xy[i + 1], bx = xy[i + 2], by = xy[i + 3];
          c.paint(std::min(ax, bx) - t, std::min(ay, by) - t, std::max(ax, bx) + t, std::max(ay, by) + t, st.colour,
                  [&](double px, double py) { return segmentDistance(px, py, ax, ay, bx, by) <= t; });
        }
        break;
      }
      case TStep::kPolygon: {
        std::vector<double> xy;
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
          xy.push_back(c.X(v[i]));
          xy.push_back(c.Y(v[i + 1]));
          x0 = std::min(x0, xy[i]);
          x1 = std::max(x1, xy[i]);
          y0 = std::min(y0, xy[i + 1]);
          y1 = std::max(y1, xy[i + 1]);
        }
        c.paint(x0, y0, x1, y1, st.colour, [&](double px, double py) { return insidePolygon(px, py, xy); });
        break;
      }
      case TStep::kText:
        if (!drawText(c, st, error)) return false;
        break;
    }
  }
  return true;
}

}  // namespace icongen
