// Value profiles: the segments, the mapping of positions and values to pixels, the simplification, and the double-buffered swap.
#include "protocol/ISO11783/UtWidget/src/profile/UtWidgetCustomValueProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"

namespace UtObjPool {

namespace {

constexpr const char* kCategory = "cUtwProfile";

// A pixel coordinate within the 16-bit range (round halves away from zero first).
short toShort(double value) {
  const double rounded = std::round(value);
  if (rounded <= -32768.0) return -32768;
  if (rounded >= 32767.0) return 32767;
  return static_cast<short>(rounded);
}

}  // namespace

// ---------------------------------------------------------------- profile

UtWidgetCustomValueProfile::UtWidgetCustomValueProfile(ObjectPool& pool, const std::string& maskName,
                                                       const std::string& widgetName, unsigned short width,
                                                       unsigned short height, unsigned int segmentCount,
                                                       unsigned int colour, bool fillBelow, bool forceEllipse)
    : UtWidgetBase(pool, maskName, widgetName), m_maxSegments(segmentCount) {
  if (!createMainObject(width, height, true)) return;
  m_segments.reserve(segmentCount);
  for (unsigned int i = 0; i < segmentCount; ++i) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "Segment%02u", i);
    auto segment = std::make_unique<UtWidgetCustomSlope>(pool, maskName, makeObjectName(widgetName, suffix, ""), width,
                                                         height, colour, fillBelow, forceEllipse);
    if (segment->getObjectId() == kNoId) break;  // no ids left (logged): the segments made so far
    segment->hide();
    addChild(segment->getObjectId(), 0, 0, kNoId);
    m_segments.push_back(std::move(segment));
  }
  m_maxSegments = static_cast<unsigned int>(m_segments.size());
}

void UtWidgetCustomValueProfile::setValueRange(double minimum, double maximum) {
  m_valueMin = minimum;
  m_valueMax = maximum;
}

void UtWidgetCustomValueProfile::setPositionRange(int minimum, int maximum) {
  m_positionMin = minimum;
  m_positionMax = maximum;
}

void UtWidgetCustomValueProfile::setMaxSegments(unsigned int n) {
  m_maxSegments = std::min(n, static_cast<unsigned int>(m_segments.size()));
}

short UtWidgetCustomValueProfile::toPixelX(int64_t position) const {
  // In 64 bits: the span of two 32-bit positions does not fit 32.
  const int64_t span = static_cast<int64_t>(m_positionMax) - m_positionMin;
  if (span == 0) return 0;
  const double width = getMainObject() != nullptr ? getMainObject()->GetWidth() : 0;
  return toShort(static_cast<double>(position - m_positionMin) * width / static_cast<double>(span));
}

short UtWidgetCustomValueProfile::toPixelY(double value) const {
  const double height = getMainObject() != nullptr ? getMainObject()->GetHeight() : 0;
  const double span = m_valueMax - m_valueMin;
  double y = span == 0 ? 0.0 : std::round(height - (value - m_valueMin) * height / span);
  // Clamped before the conversion, so that a far value stays on its side; no value at all
  // (NaN) is drawn below the widget.
  if (std::isnan(y)) y = height + 1;
  return static_cast<short>(std::clamp(y, -1.0, height + 1));
}

void UtWidgetCustomValueProfile::showProfile(const TValueProfile& profile) {
  if (!std::isfinite(m_valueMin) || !std::isfinite(m_valueMax) || m_valueMax == m_valueMin ||
      m_positionMin >= m_positionMax)
    return;
  for (size_t i = 0; i < profile.sectionCount(); ++i) {
    const TValueProfile::TSection section = profile.sectionByIndex(i);
    if (!std::isfinite(section.getStartValue()) || !std::isfinite(section.getEndValue())) {
      CDEBUG_STREAM(LEV_WARNING, kCategory,
                    getName() << ": section " << i << " has a value that is not a number; the profile is not shown");
      return;
    }
  }
  m_profile = profile;

  TValueProfile working = profile;
  // Each round starts again from the given profile; past 100 % every neighbour agrees.
  double tolerance = 0.5;
  while (m_maxSegments > 0 && working.sectionCount() > m_maxSegments && tolerance <= 100.0) {
    tolerance *= 1.5;
    working = profile;
    working.mergeSimilar(tolerance);
  }
  m_drawn = std::min<size_t>(working.sectionCount(), m_maxSegments);
  for (size_t i = 0; i < m_drawn; ++i) {
    const TValueProfile::TSection section = working.sectionByIndex(i);
    UtWidgetCustomSlope& segment = *m_segments[i];
    segment.setLine(toPixelY(section.getStartValue()), toPixelY(section.getEndValue()),
                    libbase::TParam<short>(toPixelX(static_cast<int64_t>(section.getStart()))),
                    libbase::TParam<short>(toPixelX(static_cast<int64_t>(section.getEnd()) + 1)));
    segment.show();
  }
  for (size_t i = m_drawn; i < m_segments.size(); ++i) m_segments[i]->hide();
}

void UtWidgetCustomValueProfile::discardChanges() {
  UtWidgetBase::discardChanges();
  for (const auto& segment : m_segments) segment->refresh(true);
}

bool UtWidgetCustomValueProfile::sendChanges() {
  bool all = UtWidgetBase::sendChanges();
  for (const auto& segment : m_segments)
    if (!segment->refresh(true)) all = false;
  if (!all) m_changed = true;
  return all;
}

// ---------------------------------------------------------------- swap

UtWidgetCustomValueProfileSwap::UtWidgetCustomValueProfileSwap(ObjectPool& pool, const std::string& maskName,
                                                               const std::string& widgetName, unsigned short width,
                                                               unsigned short height, unsigned int segmentCount,
                                                               unsigned int colour, bool fillBelow, bool forceEllipse)
    : UtWidgetMutualExclusivePtr(pool, maskName, widgetName, width, height),
      m_profile0(pool, maskName, makeObjectName(widgetName, "Profile0", ""), width, height, segmentCount, colour,
                 fillBelow, forceEllipse),
      m_profile1(pool, maskName, makeObjectName(widgetName, "Profile1", ""), width, height, segmentCount, colour,
                 fillBelow, forceEllipse) {
  addClientWidget(&m_profile0);
  addClientWidget(&m_profile1);
  select(0);
}

void UtWidgetCustomValueProfileSwap::setValueRange(double minimum, double maximum) {
  m_profile0.setValueRange(minimum, maximum);
  m_profile1.setValueRange(minimum, maximum);
}

void UtWidgetCustomValueProfileSwap::setPositionRange(int minimum, int maximum) {
  m_profile0.setPositionRange(minimum, maximum);
  m_profile1.setPositionRange(minimum, maximum);
}

void UtWidgetCustomValueProfileSwap::setMaxSegments(unsigned int n) {
  m_profile0.setMaxSegments(n);
  m_profile1.setMaxSegments(n);
}

UtWidgetCustomValueProfile& UtWidgetCustomValueProfileSwap::shownProfile() {
  return getSelectedIndex() != 0 ? m_profile1 : m_profile0;
}

UtWidgetCustomValueProfile& UtWidgetCustomValueProfileSwap::hiddenProfile() {
  const size_t count = getClientCount();
  return count != 0 && (getSelectedIndex() + 1) % count != 0 ? m_profile1 : m_profile0;
}

// While the pool is built the shown copy draws the pending profile into its objects, which the
// upload carries: a profile given before the upload is on the VT from the start.
void UtWidgetCustomValueProfileSwap::discardChanges() {
  UtWidgetMutualExclusivePtr::discardChanges();
  if (m_pending != shownProfile().getProfile()) shownProfile().showProfile(m_pending);
  m_pending = shownProfile().getProfile();  // what it drew; a refused profile is forgotten
  m_profile0.refresh(true);
  m_profile1.refresh(true);
}

bool UtWidgetCustomValueProfileSwap::sendChanges() {
  bool ok = true;
  if (m_pending != shownProfile().getProfile()) {
    UtWidgetCustomValueProfile& hidden = hiddenProfile();
    hidden.showProfile(m_pending);
    if (hidden.getProfile() != m_pending) {
      // Refused (not finite, or an empty range): the hidden copy holds an older picture, which
      // must not be shown; the shown one stays and the profile is forgotten.
      m_pending = shownProfile().getProfile();
    } else {
      ok = hidden.refresh(true);
      if (ok) selectNext();
    }
  }
  if (!ok) {
    m_changed = true;
    return false;
  }
  return UtWidgetMutualExclusivePtr::sendChanges();
}

}  // namespace UtObjPool
