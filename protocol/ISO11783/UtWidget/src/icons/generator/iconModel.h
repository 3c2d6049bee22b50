// The icon generator's model of the icon set: size rows, icons with their transparency, and the drawing steps of each picture, as read from the text description.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace icongen {

struct TSize {
  uint16_t width = 0;
  uint16_t height = 0;
  bool operator==(const TSize& o) const { return width == o.width && height == o.height; }
  bool operator!=(const TSize& o) const { return !(*this == o); }
};

constexpr int kVariants = 5;

// The five sizes of an icon, variant 0 (smallest) to 4.
struct TSizeRow {
  TSize variant[kVariants];
  bool operator==(const TSizeRow& o) const {
    for (int i = 0; i < kVariants; ++i)
      if (variant[i] != o.variant[i]) return false;
    return true;
  }
};

// One drawing step. Coordinates are percent of the picture's width (x) and height (y); radii and
// line widths are percent of the smaller of the two, so that round shapes stay round on wide icons.
struct TStep {
  enum Kind { kFill, kRect, kRoundRect, kFrame, kCircle, kRing, kArc, kLine, kPath, kPolygon, kText };
  Kind kind = kFill;
  uint8_t colour = 0;
  std::vector<double> values;  // the numbers of the step, in the order the description gives them
  std::string text;            // kText only
  int line = 0;                // where the description says it (for messages)
};

struct TIcon {
  uint32_t id = 0;
  std::string name;      // the enumerator's name without its prefix
  int line = 0;
  std::vector<TStep> steps;  // glyphs already expanded
  // Set from the size and transparency sections.
  bool hasSize = false;
  TSizeRow sizes;
  bool transparent = false;
  uint32_t transparencyColour = 0;
  bool hasTransparency = false;  // named in a transparent or opaque section
};

struct TDescription {
  std::string file;
  std::map<std::string, uint8_t> colours;
  std::map<uint32_t, TIcon> icons;  // by id
};

// Reads the description; false with a message naming file and line on the first fault.
bool readDescription(const std::string& path, TDescription& out, std::string& error);

}  // namespace icongen
