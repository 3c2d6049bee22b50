// The built-in pieces of the frame builders: chart-frame corners and tick ends, and the 12 x 12 panel corners, drawn from their edge colours by the build-time generator.
//
// A corner continues the frame's edge lines round a quarter circle: each edge is a list of line
// colours from the outside in, exactly as the builders draw the straight edges, and a pixel takes
// the colour of the band its distance from the corner's centre falls in, from the edge that it
// faces. Everything outside the rim and inside the bands is the piece's transparent colour.
#include <array>
#include <cmath>
#include <vector>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmaps.h"
#include "protocol/ISO11783/ecu/src/isows/bitmapgen/isowsCanvas.h"

namespace {

using TBands = std::vector<uint8_t>;

enum class TCorner : uint8_t { BottomLeft, BottomRight, TopLeft, TopRight };

struct TEdges {
  TBands top, bottom, left, right;
};

// The chart frame's edges (the builder's straight lines, outside first) and its variant's.
const TEdges kChartEdges{{1, 189, 189, 102, 103, 8, 146},
                         {146, 8, 103, 102, 189, 189, 189, 1},
                         {1, 189, 189, 146, 102, 8, 146, 146},
                         {146, 8, 103, 102, 103, 189, 189, 189, 1}};
const TEdges kChartAltEdges{{1, 189, 189, 189, 102, 8, 146, 146},
                            {8, 189, 189, 1, 146},
                            {102, 1, 189, 189, 146, 102, 8, 146, 146},
                            {102, 189, 189, 189, 1, 146}};
// The panels: sunken (A, C), raised (B), sunken with a second shade (D).
const TEdges kSunkenEdges{{8, 8, 0}, {1, 146}, {8, 8, 0}, {1, 146}};
const TEdges kRaisedEdges{{1, 1}, {8, 8, 0, 0}, {1, 1}, {8, 8, 0, 0}};
const TEdges kDeepEdges{{8, 8, 0}, {1, 146, 8}, {8, 8, 0}, {1, 146, 8}};

TIsowsCanvas corner(int w, int h, TCorner which, const TEdges& edges, uint8_t transparent) {
  TIsowsCanvas c(w, h, transparent);
  const bool top = which == TCorner::TopLeft || which == TCorner::TopRight;
  const bool left = which == TCorner::TopLeft || which == TCorner::BottomLeft;
  // The centre lies on the piece's inner corner; the rim reaches the piece's outer edges.
  const double cx = left ? w : 0.0, cy = top ? h : 0.0;
  const double rim = (w > h ? w : h) + 0.5;
  const TBands& vertical = top ? edges.top : edges.bottom;
  const TBands& horizontal = left ? edges.left : edges.right;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double depth = rim - std::sqrt(dx * dx + dy * dy);
      if (depth < 0.0) continue;
      const TBands& bands = std::fabs(dy) >= std::fabs(dx) ? vertical : horizontal;
      const size_t band = static_cast<size_t>(depth);
      if (band < bands.size()) c.set(x, y, bands[band]);
    }
  return c;
}

// A tick end: the groove's four columns with two rounded corners, at the top or the bottom.
TIsowsCanvas tickEnd(int h, bool roundTop, uint8_t transparent) {
  static const uint8_t kColumns[4] = {146, 59, 102, 1};
  TIsowsCanvas c(4, h, transparent);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 4; ++x) c.set(x, y, kColumns[x]);
  const int edge = roundTop ? 0 : h - 1;
  c.set(0, edge, transparent);
  c.set(3, edge, transparent);
  return c;
}

struct TPiece {
  TIsowsCanvas canvas;
  bool runLength;
};

struct TTable {
  std::vector<std::vector<uint8_t>> data;
  std::vector<TIsoBitmapRecord> records;

  explicit TTable(std::vector<TPiece> pieces) {
    data.reserve(pieces.size());
    records.reserve(pieces.size());
    for (const TPiece& p : pieces) {
      std::vector<uint8_t> rows = isowsPackRaster(p.canvas, 2);
      data.push_back(p.runLength ? isowsRunLengthEncode(rows) : std::move(rows));
      records.push_back(TIsoBitmapRecord{static_cast<uint16_t>(p.canvas.width()),
                                         static_cast<uint16_t>(p.canvas.height()), 2, p.runLength,
                                         static_cast<uint32_t>(data.back().size()), data.back().data()});
    }
  }
};

const TTable& frames() {
  static const TTable table([] {
    std::vector<TPiece> p;
    p.push_back({corner(10, 11, TCorner::BottomLeft, kChartEdges, 189), true});
    p.push_back({corner(11, 11, TCorner::BottomRight, kChartEdges, 189), false});
    p.push_back({corner(10, 11, TCorner::TopLeft, kChartEdges, 189), true});
    p.push_back({corner(11, 11, TCorner::TopRight, kChartEdges, 189), false});
    p.push_back({tickEnd(8, true, 189), false});
    p.push_back({corner(10, 6, TCorner::BottomLeft, kChartAltEdges, 189), true});
    p.push_back({corner(7, 6, TCorner::BottomRight, kChartAltEdges, 189), false});
    p.push_back({corner(11, 13, TCorner::TopLeft, kChartAltEdges, 189), false});
    p.push_back({corner(7, 6, TCorner::TopRight, kChartAltEdges, 189), true});
    p.push_back({tickEnd(5, false, 12), true});
    p.push_back({tickEnd(8, true, 12), false});
    return p;
  }());
  return table;
}

const TTable& symbols() {
  static const TTable table([] {
    // Groups of four by corner (bottom left, bottom right, top left, top right), within each
    // group the panels B, C, A, D with their transparent colours; 8 and 9 are spare.
    struct TVariant {
      const TEdges* edges;
      uint8_t transparent;
    };
    const TVariant variants[4] = {{&kRaisedEdges, 147}, {&kSunkenEdges, 160}, {&kSunkenEdges, 7}, {&kDeepEdges, 189}};
    std::vector<TPiece> p;
    auto group = [&](TCorner which) {
      for (const TVariant& v : variants) p.push_back({corner(12, 12, which, *v.edges, v.transparent), true});
    };
    group(TCorner::BottomLeft);
    group(TCorner::BottomRight);
    for (int spare = 0; spare < 2; ++spare) {
      TIsowsCanvas blank(12, 12, 189);
      blank.disc({6.0, 6.0}, 2.0, 8);
      p.push_back({blank, true});
    }
    group(TCorner::TopLeft);
    group(TCorner::TopRight);
    return p;
  }());
  return table;
}

}  // namespace

const TIsoBitmapRecord* isowsGetFrameBitmap(uint32_t index) {
  return index < kIsowsFrameBitmapCount ? &frames().records[index] : nullptr;
}

const TIsoBitmapRecord* isowsGetSymbolBitmap(uint32_t index) {
  return index < kIsowsSymbolBitmapCount ? &symbols().records[index] : nullptr;
}
