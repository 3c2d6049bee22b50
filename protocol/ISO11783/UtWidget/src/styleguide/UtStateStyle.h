// The frame and corner descriptions that the style guide hands to rectangle widgets: lines per side and per corner, and one corner shape per entry.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

namespace UtObjPool {

// One line of a frame: a width in pixels (only the low 8 bits reach a Line Attributes object)
// and a colour.
struct TStateStyleLine {
  uint16_t width = 0;
  ISO_COLOUR colour = 0;

  TStateStyleLine() = default;
  TStateStyleLine(uint16_t w, ISO_COLOUR c) : width(w), colour(c) {}
};

// A frame: eight lists of lines, one per position bit, each from the outer edge inwards.
class TStateStyle {
public:
  // Position bits.
  enum : uint8_t {
    kTop = 1,
    kBottom = 2,
    kLeft = 4,
    kRight = 8,
    kTopLeft = 16,
    kTopRight = 32,
    kBottomLeft = 64,
    kBottomRight = 128,
    kAll = 255,
  };

  // kind 0 flat; 1 and 2 the three-dimensional frames (1: light top and left lines, 2: dark).
  explicit TStateStyle(uint32_t kind = 0) : m_kind(kind) {}
  TStateStyle(uint32_t kind, uint8_t mask, uint16_t width, ISO_COLOUR colour) : m_kind(kind) {
    add(mask, TStateStyleLine(width, colour));
  }

  // Appends the line to the list of every bit of the mask; a line of width 0 changes nothing.
  void add(uint8_t mask, const TStateStyleLine& line);
  void add(uint8_t mask, uint16_t width, ISO_COLOUR colour) { add(mask, TStateStyleLine(width, colour)); }
  // Kind 0, every list empty, the widths 0; uniform keeps its value.
  void reset();

  // The list of one bit; any other value gives one shared empty list.
  const std::vector<TStateStyleLine>& getLines(uint32_t bit) const;
  // A line of a list; past its end one shared zero line.
  const TStateStyleLine& getLine(uint32_t bit, size_t index) const;
  uint32_t getTopWidth() const { return m_widths[0]; }
  uint32_t getBottomWidth() const { return m_widths[1]; }
  uint32_t getLeftWidth() const { return m_widths[2]; }
  uint32_t getRightWidth() const { return m_widths[3]; }
  uint32_t getKind() const { return m_kind; }
  void setKind(uint32_t kind) { m_kind = kind; }
  bool kindIs(uint32_t kind) const { return m_kind == kind; }
  // Every line so far went to all eight positions.
  bool isUniform() const { return m_uniform != 0; }
  bool isPlain() const { return m_uniform != 0 && m_kind == 0; }

private:
  static int indexOf(uint32_t bit);

  uint32_t m_kind;
  std::vector<TStateStyleLine> m_lines[8];
  uint32_t m_widths[4] = {0, 0, 0, 0};  // top, bottom, left, right
  uint8_t m_uniform = 1;
};

// One corner shape: the corners it applies to (bits 16, 32, 64, 128; 255 all four), its kind
// (0 square, 1 round, 2 chamfered; another value draws nothing there) and its size (the radius
// of a round corner, the two legs of a chamfer).
struct TStateStyleEntry {
  enum : uint32_t { kSquare = 0, kRound = 1, kChamfer = 2 };

  uint32_t mask = TStateStyle::kAll;
  uint32_t kind = kSquare;
  TIsoSize size;

  TStateStyleEntry() = default;
  TStateStyleEntry(uint32_t m, uint32_t k, const TIsoSize& s) : mask(m), kind(k), size(s) {}
  // A corner that is drawn as a shape of its own (the style guide's "enabled" corners are round).
  bool isEnabled() const { return kind != kSquare; }
};

using TCornerList = std::vector<TStateStyleEntry>;

}  // namespace UtObjPool
