// The drawing language of the description's pictures and its rasteriser.
#include "apps/corrimal/pool/compiler/poolPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace PoolCompiler {
namespace {

// 5 x 7 glyphs, row by row, '#' set.
const std::map<char, const char*>& glyphs() {
  static const std::map<char, const char*> table = {
      {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
      {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
      {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "#####.....####.....#....##...#.###."},
      {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
      {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
      {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
      {'C', ".###.#...##....#....#....#...#.###."}, {'D', "###..#..#.#...##...##...##..#.###.."},
      {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
      {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
      {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....##..#..##..."},
      {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
      {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...##...###..##.#.##..###...##...#"},
      {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
      {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
      {'S', ".####.....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
      {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
      {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
      {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
      {'%', "##...##..#...#...#...#...#..##...##"}, {'+', ".......#....#..#####..#....#......."},
      {'-', "...............#####..............."}, {'.', "..............................##..."},
      {'/', "....#....#...#...#...#...#....#...."}, {':', ".......##...##.........##...##....."},
      {'?', ".###.#...#....#...#...#.........#.."}, {'!', "..#....#....#....#....#.........#.."},
      {'<', "...#...#...#...#.....#.....#.....#."}, {'>', ".#.....#.....#.....#...#...#...#..."},
      {'=', "..........#####.....#####.........."}, {' ', "..................................."},
  };
  return table;
}

class Canvas {
public:
  Canvas(int w, int h) : mRaster{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h), 1)} {}
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < mRaster.width && y < mRaster.height)
      mRaster.pixels[static_cast<size_t>(y) * static_cast<size_t>(mRaster.width) + static_cast<size_t>(x)] = mPen;
  }
  void pen(uint8_t colour) { mPen = colour; }
  void fill() { std::fill(mRaster.pixels.begin(), mRaster.pixels.end(), mPen); }
  void box(int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) set(i, j);
  }
  void rect(int x, int y, int w, int h) {
    box(x, y, w, 1);
    box(x, y + h - 1, w, 1);
    box(x, y, 1, h);
    box(x + w - 1, y, 1, h);
  }
  void line(int x1, int y1, int x2, int y2, int width) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    const int lo = -(width - 1) / 2, hi = width / 2;
    for (;;) {
      for (int a = lo; a <= hi; ++a)
        for (int b = lo; b <= hi; ++b) set(x1 + a, y1 + b);
      if (x1 == x2 && y1 == y2) break;
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x1 += sx; }
      if (e2 <= dx) { err += dx; y1 += sy; }
    }
  }
  void circle(int cx, int cy, int r, bool filled) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) {
        const int d = x * x + y * y;
        if (filled ? d <= r * r + r : (d <= r * r + r && d >= r * r - r)) set(cx + x, cy + y);
      }
  }
  // Even-odd fill at pixel centres.
  void poly(const std::vector<std::pair<int, int>>& p) {
    for (int y = 0; y < mRaster.height; ++y) {
      const double sy = y + 0.5;
      std::vector<double> xs;
      for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        if ((a.second <= sy) != (b.second <= sy))
          xs.push_back(a.first + (sy - a.second) * (b.first - a.first) / static_cast<double>(b.second - a.second));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x) set(x, y);
    }
  }
  bool text(int x, int y, const std::string& words, int scale) {
    for (char c : words) {
      auto it = glyphs().find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
      if (it == glyphs().end()) return false;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (it->second[row * 5 + col] == '#') box(x + col * scale, y + row * scale, scale, scale);
      x += 6 * scale;
    }
    return true;
  }
  Raster take() { return std::move(mRaster); }

private:
  Raster mRaster;
  uint8_t mPen = 0;
};

}  // namespace

Raster drawPicture(int width, int height, const std::string& drawing, const SourcePos& where) {
  Canvas canvas(width, height);
  std::istringstream lines(drawing);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& message) {
    throw DescriptionError{SourcePos{where.file, where.line + lineNo}, "drawing: " + message + ": \"" + line + "\""};
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    std::string command = hash == std::string::npos ? line : line.substr(0, hash);
    std::istringstream words(command);
    std::string verb;
    if (!(words >> verb)) continue;
    std::vector<int> n;
    auto numbers = [&](size_t min, size_t max) {
      int v = 0;
      while (words >> v) n.push_back(v);
      if (n.size() < min || n.size() > max) fail("wrong number of values");
    };
    if (verb == "pen") {
      std::string colour;
      words >> colour;
      const int c = colourByName(colour);
      if (c < 0) fail("unknown colour");
      canvas.pen(static_cast<uint8_t>(c));
    } else if (verb == "fill") {
      canvas.fill();
    } else if (verb == "rect" || verb == "box") {
      numbers(4, 4);
      verb == "rect" ? canvas.rect(n[0], n[1], n[2], n[3]) : canvas.box(n[0], n[1], n[2], n[3]);
    } else if (verb == "line") {
      numbers(4, 5);
      canvas.line(n[0], n[1], n[2], n[3], n.size() > 4 ? n[4] : 1);
    } else if (verb == "circle" || verb == "disc") {
      numbers(3, 3);
      canvas.circle(n[0], n[1], n[2], verb == "disc");
    } else if (verb == "poly") {
      numbers(6, 64);
      if (n.size() % 2) fail("odd number of coordinates");
      std::vector<std::pair<int, int>> points;
      for (size_t i = 0; i < n.size(); i += 2) points.emplace_back(n[i], n[i + 1]);
      canvas.poly(points);
    } else if (verb == "arrow") {
      numbers(4, 5);
      const int head = n.size() > 4 ? n[4] : 5;
      const double dx = n[2] - n[0], dy = n[3] - n[1];
      const double len = std::sqrt(dx * dx + dy * dy);
      if (len < 1) fail("arrow of no length");
      const double ux = dx / len, uy = dy / len;
      const int bx = static_cast<int>(std::lround(n[2] - ux * head * 1.5));
      const int by = static_cast<int>(std::lround(n[3] - uy * head * 1.5));
      canvas.line(n[0], n[1], bx, by, 3);
      canvas.poly({{n[2], n[3]},
                   {static_cast<int>(std::lround(bx - uy * head)), static_cast<int>(std::lround(by + ux * head))},
                   {static_cast<int>(std::lround(bx + uy * head)), static_cast<int>(std::lround(by - ux * head))}});
    } else if (verb == "text" || verb == "bigtext") {
      int x = 0, y = 0, scale = 1;
      if (!(words >> x >> y)) fail("text needs x and y");
      if (verb == "bigtext" && (!(words >> scale) || scale < 1 || scale > 8)) fail("bigtext needs a scale of 1 to 8");
      std::string rest;
      std::getline(words, rest);
      const size_t start = rest.find_first_not_of(' ');
      if (start == std::string::npos) fail("text without words");
      if (!canvas.text(x, y, rest.substr(start), scale)) fail("a character the picture font lacks");
    } else if (verb == "bitmap") {
      numbers(2, 2);
      const int x = n[0];
      int y = n[1];
      std::string row;
      bool ended = false;
      while (std::getline(lines, row)) {
        ++lineNo;
        const size_t start = row.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        row = row.substr(start);
        if (row == "end") { ended = true; break; }
        for (size_t i = 0; i < row.size(); ++i) {
          if (row[i] == '#') canvas.set(x + static_cast<int>(i), y);
          else if (row[i] != '.') fail("bitmap rows hold '#' and '.' only");
        }
        ++y;
      }
      if (!ended) fail("bitmap without end");
    } else {
      fail("unknown command");
    }
  }
  return canvas.take();
}

std::vector<uint8_t> packMonochrome(const Raster& raster) {
  const size_t rowBytes = (static_cast<size_t>(raster.width) + 7) / 8;
  std::vector<uint8_t> out(rowBytes * static_cast<size_t>(raster.height), 0);
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x)
      if (raster.pixels[static_cast<size_t>(y) * static_cast<size_t>(raster.width) + static_cast<size_t>(x)] != 0)
        out[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return out;
}

}  // namespace PoolCompiler
