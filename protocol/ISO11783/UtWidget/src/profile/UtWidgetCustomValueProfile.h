// Value profiles drawn as a filled area chart: a fixed set of slope widgets, one per drawable section, moved, shown and hidden at run time; and a double-buffered pair of such charts behind one Object Pointer.
//
// No VT object can be made once the pool is on the VT, so the chart builds its slopes up front
// and simplifies a profile with more sections than it may draw (merging neighbours that agree
// within a tolerance that grows by half each round, from 0.75 %), until it fits or the tolerance
// passes 100 %. Positions map to columns and values to rows by the two ranges; a value outside
// the range is drawn one row outside the widget, never further. A profile with a value that is
// not finite is refused (logged) and changes nothing; so does an empty value or position range.
//
// The swap draws a new profile into the hidden chart, sends that chart's changes, and only then
// points at it, so the VT never shows a half-drawn chart; a hidden chart that could not be sent
// (the VT not ready) leaves the old one shown and the new profile pending for the next refresh.
// A profile the chart refuses is forgotten and the shown chart stays. A profile given while the
// pool is built is drawn into the shown chart and goes up with the pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/src/values/valueProfile.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/UtWidget/src/slope/UtWidgetCustomSlope.h"

namespace UtObjPool {

class UtWidgetCustomValueProfile : public UtWidgetBase {
public:
  // colour 0xFFFF: nothing filled; fillBelow and forceEllipse as for the slopes.
  UtWidgetCustomValueProfile(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                             unsigned short width, unsigned short height, unsigned int segmentCount,
                             unsigned int colour, bool fillBelow, bool forceEllipse);
  ~UtWidgetCustomValueProfile() override = default;

  // Stored for the next showProfile; nothing is redrawn.
  void setValueRange(double minimum, double maximum);
  void setPositionRange(int minimum, int maximum);
  // The most sections drawn, at most the segments built; 0 hides every segment.
  void setMaxSegments(unsigned int n);
  // Draws the profile into the segments; the next sendChanges sends what moved.
  void showProfile(const TValueProfile& profile);
  // The column of a position (0 for an empty range), within the 16-bit range.
  short toPixelX(int position) const { return toPixelX(static_cast<int64_t>(position)); }
  // The row of a value, -1 to height + 1.
  short toPixelY(double value) const;
  TValueProfile& getProfile() { return m_profile; }
  const TValueProfile& getProfile() const { return m_profile; }

  size_t getSegmentCount() const { return m_segments.size(); }
  unsigned int getMaxSegments() const { return m_maxSegments; }
  UtWidgetCustomSlope& getSegment(size_t index) const { return *m_segments.at(index); }
  // The sections drawn by the last showProfile (after any simplification).
  size_t getDrawnCount() const { return m_drawn; }

  void discardChanges() override;
  bool sendChanges() override;

private:
  short toPixelX(int64_t position) const;

  TValueProfile m_profile;
  std::vector<std::unique_ptr<UtWidgetCustomSlope>> m_segments;
  double m_valueMin = 0.0;
  double m_valueMax = 100.0;
  int32_t m_positionMin = 0;
  int32_t m_positionMax = 100;
  unsigned int m_maxSegments;
  size_t m_drawn = 0;
};

class UtWidgetCustomValueProfileSwap : public UtWidgetMutualExclusivePtr {
public:
  UtWidgetCustomValueProfileSwap(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                                 unsigned short width, unsigned short height, unsigned int segmentCount,
                                 unsigned int colour, bool fillBelow, bool forceEllipse);
  ~UtWidgetCustomValueProfileSwap() override = default;

  void setValueRange(double minimum, double maximum);
  void setPositionRange(int minimum, int maximum);
  void setMaxSegments(unsigned int n);
  // Shown at the next sendChanges.
  void setProfile(const TValueProfile& profile) { m_pending = profile; }
  const TValueProfile& getPendingProfile() const { return m_pending; }
  short toPixelY(double value) const { return m_profile0.toPixelY(value); }
  UtWidgetCustomValueProfile& shownProfile();
  UtWidgetCustomValueProfile& hiddenProfile();
  UtWidgetCustomValueProfile& getProfile(size_t index) { return index == 0 ? m_profile0 : m_profile1; }

  void discardChanges() override;
  bool sendChanges() override;

private:
  UtWidgetCustomValueProfile m_profile0;
  UtWidgetCustomValueProfile m_profile1;
  TValueProfile m_pending;
};

}  // namespace UtObjPool
