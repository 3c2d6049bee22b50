// The built-in icon set: what each of the 87 entries shows, at its size and format, and the drawing of each symbol.
//
// Symbols are described in a unit square (0 to 1, y downwards) and drawn into the middle of the
// entry, so one description serves every size from 10 x 10 keys to 64 x 64 ones; the large
// banner pictures and the tall ones stretch their description to the whole entry. Monochrome
// entries draw in black on white; colour entries in palette colours on white, or on colour 147
// where the icon selection shows them with that colour transparent. The entries that only the
// second icon set uses are drawn inside a key outline, so the two sets can be told apart.
#include <array>
#include <vector>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmaps.h"
#include "protocol/ISO11783/ecu/src/isows/bitmapgen/isowsCanvas.h"

namespace {

enum class TSymbol : uint8_t {
  Neutral, Home, Engage, Run, Logo, Unlocked, Locked, Accept, Cancel, Attention, Up, Down, Enter, Back, Banner,
};

// Colours of the standard palette.
namespace Colour {
constexpr uint8_t Black = 0, White = 1, Green = 2, Grey = 8, Blue = 9, Red = 12, Navy = 15;
constexpr uint8_t KeyTransparent = 147;  // the pale ground of the pictures shown with colour 147 transparent
constexpr uint8_t DarkGrey = 59, Orange = 208, SkyBlue = 111;
}  // namespace Colour

struct TIconDescription {
  uint16_t width = 32;
  uint16_t height = 32;
  uint8_t format = 0;
  bool runLength = false;
  TSymbol symbol = TSymbol::Neutral;
  uint8_t ground = Colour::White;
  bool secondSet = false;  // only the second icon set shows it: drawn inside a key outline
};

// Entries by index. Entries that no selection names hold a plain neutral icon.
std::array<TIconDescription, kIsowsIconBitmapCount> descriptions() {
  std::array<TIconDescription, kIsowsIconBitmapCount> d{};
  auto set = [&](std::initializer_list<uint32_t> entries, uint16_t w, uint16_t h, uint8_t format, bool rle,
                 TSymbol symbol, uint8_t ground = Colour::White) {
    for (uint32_t i : entries) d[i] = TIconDescription{w, h, format, rle, symbol, ground};
  };
  const uint8_t pale = Colour::KeyTransparent;
  // Home (icon 0) and the engage key (icon 3) share the small monochrome house.
  set({25, 30}, 64, 64, 2, true, TSymbol::Home);
  set({29}, 60, 32, 2, true, TSymbol::Home);
  set({24}, 32, 32, 0, false, TSymbol::Home);
  set({31}, 60, 32, 0, false, TSymbol::Home);
  set({26, 28}, 64, 64, 2, true, TSymbol::Engage);
  set({27}, 60, 32, 2, true, TSymbol::Engage);
  // Run (icon 1).
  set({82, 85}, 64, 64, 2, true, TSymbol::Run, pale);
  set({84}, 60, 32, 2, true, TSymbol::Run, pale);
  set({81}, 32, 32, 0, false, TSymbol::Run);
  set({83}, 68, 68, 0, false, TSymbol::Run);
  set({86}, 60, 32, 0, false, TSymbol::Run);
  // The product's boom (icon 2).
  set({74}, 64, 64, 2, true, TSymbol::Logo);
  set({72}, 32, 29, 0, false, TSymbol::Logo);
  set({73}, 58, 53, 0, false, TSymbol::Logo);
  // Padlocks (icons 4 and 5).
  set({57}, 64, 64, 2, true, TSymbol::Unlocked);
  set({56}, 24, 24, 2, true, TSymbol::Unlocked);
  set({55}, 10, 10, 2, true, TSymbol::Unlocked);
  set({54}, 10, 10, 0, false, TSymbol::Unlocked);
  set({53}, 64, 64, 2, true, TSymbol::Locked);
  set({52}, 24, 24, 2, true, TSymbol::Locked);
  set({51}, 10, 10, 2, true, TSymbol::Locked);
  set({50}, 10, 10, 0, false, TSymbol::Locked);
  // Accept and escape (icons 6 and 7).
  set({3}, 64, 64, 2, true, TSymbol::Accept, pale);
  set({2}, 60, 32, 2, true, TSymbol::Accept, pale);
  set({4}, 60, 32, 0, false, TSymbol::Accept);
  set({1}, 23, 23, 0, false, TSymbol::Accept);
  set({0}, 18, 18, 0, false, TSymbol::Accept);
  set({16}, 64, 64, 2, true, TSymbol::Cancel, pale);
  set({15}, 60, 32, 2, true, TSymbol::Cancel, pale);
  set({17}, 60, 32, 0, false, TSymbol::Cancel);
  set({14}, 23, 23, 0, false, TSymbol::Cancel);
  // Attention (icon 8), tall.
  set({61}, 36, 49, 2, true, TSymbol::Attention);
  set({60}, 15, 28, 0, false, TSymbol::Attention);
  // Up, down, enter and back (icons 9 to 12).
  set({44, 76}, 64, 64, 2, true, TSymbol::Up);
  set({75}, 60, 32, 2, true, TSymbol::Up);
  set({43}, 32, 32, 0, false, TSymbol::Up);
  set({77}, 60, 32, 0, false, TSymbol::Up);
  set({38, 20}, 64, 64, 2, true, TSymbol::Down);
  set({19}, 60, 32, 2, true, TSymbol::Down);
  set({37}, 32, 32, 0, false, TSymbol::Down);
  set({21}, 60, 32, 0, false, TSymbol::Down);
  set({40, 35}, 64, 64, 2, true, TSymbol::Enter);
  set({34}, 60, 32, 2, true, TSymbol::Enter);
  set({39}, 32, 32, 0, true, TSymbol::Enter);
  set({36}, 60, 32, 0, false, TSymbol::Enter);
  set({42, 12}, 64, 64, 2, true, TSymbol::Back);
  set({11}, 60, 32, 2, true, TSymbol::Back);
  set({41}, 32, 32, 0, true, TSymbol::Back);
  set({13}, 60, 32, 0, false, TSymbol::Back);
  // The start banner (icon 13) and the designator picture (icon 14).
  set({70}, 395, 143, 2, true, TSymbol::Banner);
  set({69}, 395, 143, 0, true, TSymbol::Banner);
  set({68}, 180, 64, 0, false, TSymbol::Banner);
  set({32}, 60, 37, 0, false, TSymbol::Logo);
  for (uint32_t i : {2, 3, 4, 11, 12, 13, 15, 16, 17, 19, 20, 21, 27, 28, 29, 30, 34, 35, 36, 75, 76, 77, 84, 85, 86})
    d[i].secondSet = true;
  return d;
}

// Maps the unit square onto the entry: centred and square, or stretched over the whole entry.
class TPen {
public:
  TPen(TIsowsCanvas& canvas, bool stretch) : c(canvas) {
    const double w = canvas.width(), h = canvas.height();
    if (stretch) {
      sx = w;
      sy = h;
    } else {
      sx = sy = w < h ? w : h;
    }
    ox = (w - sx) / 2.0;
    oy = (h - sy) / 2.0;
  }
  TIsowsPoint p(double x, double y) const { return {ox + x * sx, oy + y * sy}; }
  // A stroke width of the unit square, never thinner than a pixel.
  double t(double unit) const {
    const double v = unit * (sx < sy ? sx : sy);
    return v < 1.0 ? 1.0 : v;
  }
  void rect(double x, double y, double w, double h, uint8_t colour) { c.fillRect(ox + x * sx, oy + y * sy, w * sx, h * sy, colour); }
  void poly(std::initializer_list<TIsowsPoint> unit, uint8_t colour) {
    std::vector<TIsowsPoint> points;
    for (const TIsowsPoint& u : unit) points.push_back(p(u.x, u.y));
    c.polygon(points, colour);
  }
  void line(double x0, double y0, double x1, double y1, double width, uint8_t colour) {
    c.line(p(x0, y0), p(x1, y1), t(width), colour);
  }
  void disc(double x, double y, double r, uint8_t colour) { c.disc(p(x, y), r * (sx < sy ? sx : sy), colour); }
  void ring(double x, double y, double r, double width, uint8_t colour, double from, double to) {
    c.ring(p(x, y), r * (sx < sy ? sx : sy), t(width), colour, from, to);
  }

  TIsowsCanvas& c;

private:
  double sx, sy, ox, oy;
};

struct TInks {
  uint8_t main, accent, shade;
};

void drawHouse(TPen& pen, const TInks& ink, uint8_t ground) {
  pen.poly({{0.08, 0.52}, {0.5, 0.1}, {0.92, 0.52}}, ink.main);
  pen.rect(0.2, 0.5, 0.6, 0.4, ink.main);
  pen.rect(0.42, 0.64, 0.16, 0.26, ground);  // the door
}

void drawPadlock(TPen& pen, const TInks& ink, bool locked) {
  // The shackle stands over the body; opened, it swings up and to the right.
  const double shift = locked ? 0.0 : 0.16;
  pen.ring(0.5 + shift, 0.42 - shift / 2, 0.27, 0.12, ink.shade, 180.0, 360.0);
  pen.line(0.23 + shift, 0.42 - shift / 2, 0.23 + shift, 0.5 - shift / 2, 0.12, ink.shade);
  pen.line(0.77 + shift, 0.42 - shift / 2, 0.77 + shift, locked ? 0.5 : 0.42, 0.12, ink.shade);
  pen.rect(0.14, 0.46, 0.72, 0.48, ink.main);
}

void drawSymbol(TIsowsCanvas& canvas, const TIconDescription& d) {
  const bool mono = d.format == 0;
  const uint8_t ground = mono ? Colour::White : d.ground;
  auto inks = [&](uint8_t main, uint8_t accent, uint8_t shade) {
    return mono ? TInks{Colour::Black, Colour::Black, Colour::Black} : TInks{main, accent, shade};
  };
  const bool stretch = d.symbol == TSymbol::Banner || d.symbol == TSymbol::Attention;
  TPen pen(canvas, stretch);
  switch (d.symbol) {
    case TSymbol::Home:
      drawHouse(pen, inks(Colour::Navy, Colour::Navy, Colour::Navy), ground);
      break;
    case TSymbol::Engage: {
      const TInks ink = inks(Colour::Green, Colour::White, Colour::Green);
      drawHouse(pen, ink, ground);
      pen.line(0.34, 0.7, 0.46, 0.82, 0.07, ink.accent);
      pen.line(0.46, 0.82, 0.68, 0.56, 0.07, ink.accent);
      break;
    }
    case TSymbol::Run:
      pen.poly({{0.28, 0.16}, {0.84, 0.5}, {0.28, 0.84}}, inks(Colour::Green, 0, 0).main);
      break;
    case TSymbol::Logo: {
      // A spray boom with four nozzles and their fans.
      const TInks ink = inks(Colour::Blue, Colour::SkyBlue, Colour::DarkGrey);
      pen.rect(0.06, 0.3, 0.88, 0.1, ink.shade);
      for (int n = 0; n < 4; ++n) {
        const double x = 0.17 + 0.22 * n;
        pen.rect(x - 0.03, 0.4, 0.06, 0.1, ink.main);
        pen.poly({{x, 0.5}, {x - 0.09, 0.84}, {x + 0.09, 0.84}}, ink.accent);
      }
      break;
    }
    case TSymbol::Unlocked:
      drawPadlock(pen, inks(Colour::Green, Colour::Green, Colour::Grey), false);
      break;
    case TSymbol::Locked:
      drawPadlock(pen, inks(Colour::Red, Colour::Red, Colour::Grey), true);
      break;
    case TSymbol::Accept: {
      const uint8_t c = inks(Colour::Green, 0, 0).main;
      pen.line(0.14, 0.52, 0.4, 0.78, 0.14, c);
      pen.line(0.4, 0.78, 0.88, 0.22, 0.14, c);
      break;
    }
    case TSymbol::Cancel: {
      const uint8_t c = inks(Colour::Red, 0, 0).main;
      pen.line(0.2, 0.2, 0.8, 0.8, 0.14, c);
      pen.line(0.8, 0.2, 0.2, 0.8, 0.14, c);
      break;
    }
    case TSymbol::Attention: {
      const uint8_t c = inks(Colour::Orange, 0, 0).main;
      pen.line(0.5, 0.1, 0.5, 0.62, 0.2, c);
      pen.disc(0.5, 0.84, 0.1, c);
      break;
    }
    case TSymbol::Up:
    case TSymbol::Down: {
      const uint8_t c = inks(Colour::Navy, 0, 0).main;
      const bool up = d.symbol == TSymbol::Up;
      auto y = [up](double v) { return up ? v : 1.0 - v; };
      pen.poly({{0.5, y(0.1)}, {0.86, y(0.5)}, {0.14, y(0.5)}}, c);
      pen.rect(0.38, up ? 0.48 : 0.1, 0.24, 0.42, c);
      break;
    }
    case TSymbol::Enter: {
      const uint8_t c = inks(Colour::Navy, 0, 0).main;
      pen.line(0.8, 0.16, 0.8, 0.62, 0.14, c);
      pen.line(0.8, 0.62, 0.36, 0.62, 0.14, c);
      pen.poly({{0.12, 0.62}, {0.4, 0.36}, {0.4, 0.88}}, c);
      break;
    }
    case TSymbol::Back: {
      const uint8_t c = inks(Colour::Navy, 0, 0).main;
      pen.ring(0.55, 0.55, 0.32, 0.13, c, 270.0, 90.0);
      pen.line(0.55, 0.87 - 0.065, 0.3, 0.87 - 0.065, 0.13, c);
      pen.poly({{0.08, 0.3}, {0.42, 0.06}, {0.42, 0.52}}, c);
      break;
    }
    case TSymbol::Banner: {
      // The start banner: the boom over a field, framed.
      const TInks ink = inks(Colour::Blue, Colour::Green, Colour::DarkGrey);
      pen.rect(0.0, 0.0, 1.0, 0.03, ink.shade);
      pen.rect(0.0, 0.97, 1.0, 0.03, ink.shade);
      pen.rect(0.0, 0.0, 0.015, 1.0, ink.shade);
      pen.rect(0.985, 0.0, 0.015, 1.0, ink.shade);
      pen.rect(0.05, 0.78, 0.9, 0.12, ink.accent);
      pen.rect(0.08, 0.2, 0.84, 0.08, ink.main);
      for (int n = 0; n < 8; ++n) {
        const double x = 0.13 + 0.106 * n;
        pen.poly({{x, 0.28}, {x - 0.04, 0.7}, {x + 0.04, 0.7}}, mono ? Colour::Black : Colour::SkyBlue);
      }
      break;
    }
    case TSymbol::Neutral:
      pen.ring(0.5, 0.5, 0.3, 0.08, inks(Colour::Grey, 0, 0).main, 0.0, 360.0);
      break;
  }
  if (d.secondSet) {
    // The outline of a key, one pixel inside the entry's edge.
    const uint8_t c = inks(Colour::DarkGrey, 0, 0).main;
    const double w = canvas.width(), h = canvas.height();
    canvas.fillRect(1, 1, w - 2, 1, c);
    canvas.fillRect(1, h - 2, w - 2, 1, c);
    canvas.fillRect(1, 1, 1, h - 2, c);
    canvas.fillRect(w - 2, 1, 1, h - 2, c);
  }
}

struct TIconStore {
  std::array<std::vector<uint8_t>, kIsowsIconBitmapCount> data;
  std::array<TIsoBitmapRecord, kIsowsIconBitmapCount> records;
};

const TIconStore& store() {
  static const TIconStore icons = [] {
    TIconStore s;
    const auto all = descriptions();
    for (uint32_t i = 0; i < kIsowsIconBitmapCount; ++i) {
      const TIconDescription& d = all[i];
      TIsowsCanvas canvas(d.width, d.height, d.format == 0 ? Colour::White : d.ground);
      drawSymbol(canvas, d);
      std::vector<uint8_t> rows = isowsPackRaster(canvas, d.format);
      s.data[i] = d.runLength ? isowsRunLengthEncode(rows) : std::move(rows);
      s.records[i] = TIsoBitmapRecord{d.width, d.height, d.format, d.runLength,
                                      static_cast<uint32_t>(s.data[i].size()), s.data[i].data()};
    }
    return s;
  }();
  return icons;
}

}  // namespace

const TIsoBitmapRecord* isowsGetIconBitmap(uint32_t index) {
  return index < kIsowsIconBitmapCount ? &store().records[index] : nullptr;
}
