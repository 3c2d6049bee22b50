// A nozzle series' picture drawn from the catalogue: the spray pattern of the series' kind, as wide as its spray angle, under a standard or an air induction body.
//
// The picture is laid out on a square of 32 units (the size of the favourites' pictures on the
// 200-pixel design) and scaled to the size asked for. The spray is a sector of the angle, seen
// from the front, from the orifice down to the picture's lower edge: filled for a fine flat fan,
// outlined with coarse drops for low drift, drops alone for air induction; twin fans split the
// angle in two; an even fan ends in a straight edge over the band it sprays; cones end in their
// ring or disc; the boom-end nozzle sprays to one side.
#include "implment/pulsara/src/catalogue/seriesPictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "implment/pulsara/src/catalogue/nozzleCatalogueData.h"

namespace Pulsara {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnits = 32;
constexpr double kSprayEnd = 30.5;  // the spray reaches down to here
constexpr double kCentre = 16;

using TPoint = std::pair<double, double>;

// Drawing words on the square, in units scaled to its pixels.
class TWords {
public:
  explicit TWords(int size) : m_scale(size / kUnits) {}

  void pen(const char* name) {
    if (m_pen != name) m_out << "pen " << name << "\n";
    m_pen = name;
  }
  void box(double x, double y, double w, double h) {
    const int x0 = px(x), y0 = px(y);
    m_out << "box " << x0 << ' ' << y0 << ' ' << std::max(1, px(x + w) - x0) << ' ' << std::max(1, px(y + h) - y0) << "\n";
  }
  void poly(const std::vector<TPoint>& points) {
    m_out << "poly";
    for (const TPoint& p : points) m_out << ' ' << px(p.first) << ' ' << px(p.second);
    m_out << "\n";
  }
  void line(TPoint a, TPoint b, double width) {
    m_out << "line " << px(a.first) << ' ' << px(a.second) << ' ' << px(b.first) << ' ' << px(b.second) << ' '
          << std::max(1, static_cast<int>(std::lround(width * m_scale))) << "\n";
  }
  void polyline(const std::vector<TPoint>& points, double width) {
    for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1], points[i], width);
  }
  void disc(TPoint c, double r) {
    m_out << "disc " << px(c.first) << ' ' << px(c.second) << ' ' << std::max(1, static_cast<int>(std::lround(r * m_scale)))
          << "\n";
  }
  std::string text() const { return m_out.str(); }

private:
  int px(double units) const { return static_cast<int>(std::lround(units * m_scale)); }

  double m_scale;
  std::string m_pen;
  std::ostringstream m_out;
};

// A point at the distance from the orifice, the angle in degrees from straight down (positive to
// the right), kept inside the square.
TPoint along(TPoint orifice, double distance, double degrees) {
  const double a = degrees * kPi / 180;
  const double x = std::clamp(orifice.first + distance * std::sin(a), 0.5, kUnits - 0.5);
  return {x, orifice.second + distance * std::cos(a)};
}

// The points of the sector's arc from one angle to the other.
std::vector<TPoint> arc(TPoint orifice, double radius, double from, double to) {
  std::vector<TPoint> points;
  const int steps = 8;
  for (int i = 0; i <= steps; ++i) points.push_back(along(orifice, radius, from + (to - from) * i / steps));
  return points;
}

void sector(TWords& w, TPoint orifice, double radius, double from, double to) {
  std::vector<TPoint> points{orifice};
  const std::vector<TPoint> edge = arc(orifice, radius, from, to);
  points.insert(points.end(), edge.begin(), edge.end());
  w.poly(points);
}

// The body the spray leaves, short so that the spray has room; the orifice below it.
TPoint body(TWords& w, const TSeriesLook& look, const TSeriesPens& pens) {
  const bool air = look.family == TSprayFamily::AirInduction || look.family == TSprayFamily::AirInductionTwin;
  w.pen(pens.nozzle);
  double bottom = 10;
  if (air) {
    bottom = look.longBody ? 14 : 11;
    w.box(11, 0.5, 10, 3.5);
    w.box(12.5, 4, 7, bottom - 4);
  } else {
    w.box(11, 1, 10, 4);
    w.box(13, 5, 6, bottom - 5);
  }
  w.poly({{13, bottom}, {19, bottom}, {17.5, bottom + 2.5}, {14.5, bottom + 2.5}});
  if (air) {
    // The air inlets, cut into both sides of the body.
    w.pen(pens.inlet);
    w.box(12.5, 6, 1.5, 3);
    w.box(18, 6, 1.5, 3);
  }
  return {kCentre, bottom + 3};
}

// The spray's drops at the given distances (share of the radius) and angles.
void drops(TWords& w, TPoint orifice, double radius, const std::vector<TPoint>& at, double size) {
  for (const TPoint& d : at) w.disc(along(orifice, radius * d.first, d.second), size);
}

}  // namespace

TSeriesLook seriesLook(uint32_t series) {
  TSeriesLook look;
  const TNozzleSeries* s = nozzleSeries(series);
  if (s == nullptr) return look;
  // The code ends in the spray angle: "XR110", "SF65", "HAIX110".
  std::string digits;
  for (const char* c = s->code; *c != '\0'; ++c) digits = std::isdigit(static_cast<unsigned char>(*c)) ? digits + *c : "";
  if (!digits.empty()) look.angle = static_cast<uint32_t>(std::stoul(digits));
  switch (s->kind) {
    case TKind::ext:
    case TKind::ext80:
    case TKind::flat:
    case TKind::flat80:
    case TKind::flat65:
    case TKind::wide:
    case TKind::wide140: look.family = TSprayFamily::FlatFan; break;
    case TKind::lowdrift:
    case TKind::lowdrift80:
    case TKind::preorifice: look.family = TSprayFamily::LowDrift; break;
    case TKind::ail:
    case TKind::ail80: look.longBody = true; [[fallthrough]];
    case TKind::aic:
    case TKind::aic80: look.family = TSprayFamily::AirInduction; break;
    case TKind::ait: look.family = TSprayFamily::AirInductionTwin; break;
    case TKind::twin:
    case TKind::twin60:
    case TKind::turbotwin:
    case TKind::dual: look.family = TSprayFamily::TwinFan; break;
    case TKind::even:
    case TKind::even95: look.family = TSprayFamily::EvenFan; break;
    case TKind::hollow: look.family = TSprayFamily::HollowCone; break;
    case TKind::fullcone: look.family = TSprayFamily::FullCone; break;
    case TKind::offcentre: look.family = TSprayFamily::OffCentre; break;
  }
  return look;
}

std::string seriesDesign(const TSeriesLook& look, int size, const TSeriesPens& pens) {
  TWords w(size);
  const TPoint o = body(w, look, pens);
  const double radius = kSprayEnd - o.second;
  const double half = std::min(170.0, static_cast<double>(look.angle)) / 2;
  w.pen(pens.spray);
  switch (look.family) {
    case TSprayFamily::FlatFan: sector(w, o, radius, -half, half); break;
    case TSprayFamily::LowDrift: {
      const std::vector<TPoint> edge = arc(o, radius, -half, half);
      w.line(o, edge.front(), 2);
      w.line(o, edge.back(), 2);
      w.polyline(edge, 2);
      drops(w, o, radius, {{0.62, -half / 2}, {0.62, 0}, {0.62, half / 2}}, 1.6);
      break;
    }
    case TSprayFamily::AirInduction: {
      const double inner = std::max(half / 2, 24.0);
      drops(w, o, radius, {{0.42, -inner}, {0.42, inner}, {0.84, -half * 2 / 3}, {0.84, 0}, {0.84, half * 2 / 3}}, 2.0);
      break;
    }
    case TSprayFamily::AirInductionTwin:
      for (double side : {-1.0, 1.0}) {
        const double c = side * half * 0.62;
        drops(w, o, radius, {{0.45, c}, {0.86, c - half / 6}, {0.86, c + half / 6}}, 2.0);
      }
      break;
    case TSprayFamily::TwinFan:
      sector(w, {o.first - 1, o.second}, radius, -half, -half / 6);
      sector(w, {o.first + 1, o.second}, radius, half / 6, half);
      break;
    case TSprayFamily::EvenFan: {
      const double base = 27.5, reach = std::min(14.5, (base - o.second) * std::tan(half * kPi / 180));
      w.poly({o, {kCentre + reach, base}, {kCentre - reach, base}});
      w.box(kCentre - reach, 29, 2 * reach, 2);
      break;
    }
    case TSprayFamily::HollowCone:
    case TSprayFamily::FullCone: {
      const double base = 26.5, reach = std::min(13.5, (base - o.second) * std::tan(half * kPi / 180)), depth = 3.5;
      std::vector<TPoint> ring;
      for (int i = 0; i <= 16; ++i) {
        const double a = i * kPi / 8;
        ring.emplace_back(kCentre + reach * std::cos(a), base + depth * std::sin(a));
      }
      if (look.family == TSprayFamily::FullCone) {
        // Solid, with its rim drawn across it.
        w.poly({o, {kCentre + reach, base}, {kCentre - reach, base}});
        std::vector<TPoint> disc = ring;
        disc.pop_back();
        w.poly(disc);
        w.pen(pens.inlet);
        std::vector<TPoint> rim;
        for (int i = 0; i <= 8; ++i) {
          const double a = kPi + i * kPi / 8;
          rim.emplace_back(kCentre + (reach - 2) * std::cos(a), base + (depth - 1) * std::sin(a));
        }
        w.polyline(rim, 1);
      } else {
        w.line(o, {kCentre - reach, base}, 2);
        w.line(o, {kCentre + reach, base}, 2);
        w.polyline(ring, 1.5);
      }
      break;
    }
    case TSprayFamily::OffCentre: sector(w, o, radius, -half * 0.15, std::min(100.0, half * 1.7)); break;
  }
  return w.text();
}

}  // namespace Pulsara
