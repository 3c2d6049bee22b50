// The list operations that the rate and PWM profiles share: look-ups by nozzle, appending, cutting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pulsara {

// An ordered list of segments over nozzle numbers (from 1). Segment provides getFirst, getLast,
// isValid, contains, moveTo and splitAt. The profiles keep the list gap-free and starting at 1
// through their own setters; these operations never reorder it.
template <typename Segment>
class TSegmentList {
public:
  bool hasSegments() const { return !m_segments.empty(); }
  uint32_t getSegmentCount() const { return static_cast<uint32_t>(m_segments.size()); }
  uint16_t getFirstNozzle() const { return m_segments.empty() ? 0 : m_segments.front().getFirst(); }
  uint16_t getLastNozzle() const { return m_segments.empty() ? 0 : m_segments.back().getLast(); }
  bool containsNozzle(uint16_t nozzle) const {
    return !m_segments.empty() && getFirstNozzle() <= nozzle && nozzle <= getLastNozzle();
  }
  // A copy of the segment at the index; the empty segment beyond the end.
  Segment getSegment(std::size_t index) const { return index < m_segments.size() ? m_segments[index] : Segment(); }
  // The first segment whose last nozzle is at or after the nozzle; the empty segment when none.
  Segment getSegmentAt(uint16_t nozzle) const {
    for (const Segment& segment : m_segments)
      if (segment.getLast() >= nozzle) return segment;
    return Segment();
  }
  const std::vector<Segment>& segments() const { return m_segments; }
  void clear() { m_segments.clear(); }

  // Appends a valid segment moved to start right after the last nozzle, its length kept.
  bool appendSegment(const Segment& segment) {
    if (!segment.isValid()) return false;
    const uint16_t last = getLastNozzle();
    m_segments.push_back(segment);
    m_segments.back().moveTo(static_cast<uint16_t>(last + 1));
    return true;
  }

  // Cuts the segments at the listed nozzles (ascending); returns the segment count afterwards.
  // A nozzle that does not lie after the first nozzle of the segment under the cursor is skipped.
  uint32_t splitAtNozzles(const std::vector<uint16_t>& nozzles) {
    std::size_t cursor = 0;
    for (const uint16_t nozzle : nozzles) {
      while (cursor < m_segments.size() && nozzle > m_segments[cursor].getLast()) ++cursor;
      if (cursor == m_segments.size()) break;
      if (nozzle > m_segments[cursor].getFirst()) {
        const Segment tail = m_segments[cursor].splitAt(nozzle);
        m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(cursor) + 1, tail);
        ++cursor;
      }
    }
    return getSegmentCount();
  }

  std::vector<uint16_t> getSegmentStarts() const {
    std::vector<uint16_t> starts;
    starts.reserve(m_segments.size());
    for (const Segment& segment : m_segments) starts.push_back(segment.getFirst());
    return starts;
  }

protected:
  // The tail constructors: moves the source's nozzles from `nozzle` on into this list (renumbered
  // from 1); the source keeps 1 .. nozzle - 1. Nothing moves unless the source holds the nozzle
  // after its first one.
  void takeTailFrom(TSegmentList& source, uint16_t nozzle) {
    if (!source.containsNozzle(nozzle) || nozzle <= source.getFirstNozzle()) return;
    for (Segment& segment : source.m_segments) {
      if (segment.getFirst() >= nozzle) appendSegment(segment);
      else if (segment.contains(nozzle)) appendSegment(segment.splitAt(nozzle));
    }
    while (!source.m_segments.empty() && source.m_segments.back().getFirst() >= nozzle) source.m_segments.pop_back();
  }

  std::vector<Segment> m_segments;
};

}  // namespace Pulsara
