// The nozzle row: its layers, the bits combined from active, enabled, mask and saturation, the section expansion, and the value-profile form.
#include "protocol/ISO11783/UtWidget/src/nozzle/UtWidgetNozzleStatus.h"

#include <algorithm>

#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"

namespace UtObjPool {

namespace {

BitArray allOnes() { return BitArray(true); }
BitArray allZeros() { return BitArray(false); }

}  // namespace

UtWidgetNozzleStatus::UtWidgetNozzleStatus(ObjectPool& pool, const std::string& maskName,
                                           const std::string& widgetName, unsigned short width, unsigned short height,
                                           unsigned int maxNozzles, int layerFlags)
    : UtWidgetBase(pool, maskName, widgetName),
      m_active(pool, maskName, makeObjectName(widgetName, "StatusActive", ""), width, height,
               UtObjStyleGuide::get(pool).getStatusActiveColour(), UtObjStyleGuide::get(pool).getStatusActiveLineColour(),
               maxNozzles) {
  const UtObjStyleGuide& guide = getStyleGuide();
  if ((layerFlags & kLayerEnable) != 0)
    m_pEnable = std::make_unique<UtWidgetCustomBitmapSwap>(pool, maskName, makeObjectName(widgetName, "StatusEnable", ""),
                                                           width, height, guide.getStatusEnableColour(),
                                                           guide.getStatusEnableLineColour(), maxNozzles);
  if ((layerFlags & kLayerOff) != 0)
    m_pOff = std::make_unique<UtWidgetCustomBitmap>(pool, maskName, makeObjectName(widgetName, "StatusOff", ""), width,
                                                    height, guide.getStatusOffColour(), guide.getStatusOffLineColour(),
                                                    maxNozzles);
  if ((layerFlags & kLayerSatMin) != 0)
    m_pSatMin = std::make_unique<UtWidgetCustomBitmap>(pool, maskName, makeObjectName(widgetName, "StatusSatMin", ""),
                                                       width, height, guide.getStatusSatMinColour(),
                                                       guide.getStatusActiveLineColour(), maxNozzles);
  if ((layerFlags & kLayerSatMax) != 0)
    m_pSatMax = std::make_unique<UtWidgetCustomBitmap>(pool, maskName, makeObjectName(widgetName, "StatusSatMax", ""),
                                                       width, height, guide.getStatusSatMaxColour(),
                                                       guide.getStatusActiveLineColour(), maxNozzles);
  if (!createMainObject(width, height, true)) return;
  if (!createInnerObject(width, height, 0, 0, true)) return;
  if (m_pOff) addInnerChildWidget(*m_pOff, 0, 0);
  if (m_pEnable) addInnerChildWidget(*m_pEnable, 0, 0);
  addInnerChildWidget(m_active, 0, 0);
  if (m_pSatMin) addInnerChildWidget(*m_pSatMin, 0, 0);
  if (m_pSatMax) addInnerChildWidget(*m_pSatMax, 0, 0);
}

void UtWidgetNozzleStatus::setBitCount(unsigned int count) {
  m_active.setBitCount(count, BitArray());
  if (m_pOff) m_pOff->setBitCount(m_active.hasGaps() ? count : 1, allOnes());
  if (m_pEnable) m_pEnable->setBitCount(count, allOnes());
  if (m_pSatMin) m_pSatMin->setBitCount(count, allZeros());
  if (m_pSatMax) m_pSatMax->setBitCount(count, allZeros());
  m_activeBits = m_active.getPendingBits();
  m_enableBits = m_pEnable ? m_pEnable->getPendingBits() : allOnes();
}

unsigned int UtWidgetNozzleStatus::getBitCount() const { return m_active.getCurrentBitmap().getBitCount(); }

short UtWidgetNozzleStatus::getNozzlePosition(unsigned int nozzle) const {
  const std::vector<int16_t>& offsets = m_active.getCurrentBitmap().getOffsets();
  const unsigned int index = nozzle - 1;  // nozzle 0 wraps past every offset
  return index < offsets.size() ? offsets[index] : kNoPosition;
}

void UtWidgetNozzleStatus::setNozzleBits(const libbase::TParam<BitArray>& active,
                                         const libbase::TParam<BitArray>& enabled) {
  if (enabled.isSet()) {
    m_enableBits = m_active.cutBits(enabled.value());
    if (m_pEnable) m_pEnable->setBits(m_enableBits & m_maskBits);
  }
  if (active.isSet()) m_activeBits = m_active.cutBits(active.value());
  const BitArray shown = m_activeBits & m_enableBits & m_maskBits;
  m_active.setBits(shown);
  if (m_pSatMin) m_pSatMin->setBits(shown & m_satMinBits);
  if (m_pSatMax) m_pSatMax->setBits(shown & m_satMaxBits);
}

void UtWidgetNozzleStatus::setNozzleMask(const BitArray& mask) {
  m_maskBits = mask;
  if (m_pOff) m_pOff->setBits(m_maskBits);
  if (m_pEnable) m_pEnable->setBits(m_enableBits & m_maskBits);
  m_active.setBits(m_activeBits & m_enableBits & m_maskBits);
}

void UtWidgetNozzleStatus::setSaturationBits(const libbase::TParam<BitArray>& minimum,
                                             const libbase::TParam<BitArray>& maximum) {
  if (minimum.isSet()) m_satMinBits = minimum.value();
  if (maximum.isSet()) m_satMaxBits = maximum.value();
}

void UtWidgetNozzleStatus::setSectionSizes(const std::vector<unsigned short>& sizes) {
  m_sectionSizes = sizes;
  // Saturated: a sum past 65535 asks for more nozzles than any row has, which the layers refuse.
  uint32_t sum = 0;
  for (unsigned short size : sizes) sum = std::min<uint32_t>(sum + size, 0xFFFF);
  setBitCount(sum);
}

void UtWidgetNozzleStatus::showSectionBits(const libbase::TParam<BitArray>& activeSections,
                                           const libbase::TParam<BitArray>& enabledSections) {
  libbase::TParam<BitArray> activeNozzles(allZeros(), activeSections.isSet());
  libbase::TParam<BitArray> enabledNozzles(allZeros(), enabledSections.isSet());
  uint32_t offset = 0;
  for (size_t i = 0; i < m_sectionSizes.size(); ++i) {
    const uint32_t size = m_sectionSizes[i];
    const uint32_t bit = static_cast<uint32_t>(i);
    if (activeSections.isSet()) activeNozzles.value().setRange(offset, size, activeSections.value().get(bit));
    if (enabledSections.isSet()) enabledNozzles.value().setRange(offset, size, enabledSections.value().get(bit));
    offset += size;  // at most 65535 sections of 65535: within 32 bits
  }
  setNozzleBits(activeNozzles, enabledNozzles);
}

void UtWidgetNozzleStatus::discardChanges() {
  UtWidgetBase::discardChanges();
  m_active.refresh(true);
  if (m_pEnable) m_pEnable->refresh(true);
  if (m_pOff) m_pOff->refresh(true);
  if (m_pSatMin) m_pSatMin->refresh(true);
  if (m_pSatMax) m_pSatMax->refresh(true);
}

bool UtWidgetNozzleStatus::sendChanges() {
  bool all = UtWidgetBase::sendChanges();
  if (!m_active.refresh(true)) all = false;
  if (m_pEnable && !m_pEnable->refresh(true)) all = false;
  if (m_pOff && !m_pOff->refresh(true)) all = false;
  if (m_pSatMin && !m_pSatMin->refresh(true)) all = false;
  if (m_pSatMax && !m_pSatMax->refresh(true)) all = false;
  if (!all) m_changed = true;
  return all;
}

// ---------------------------------------------------------------- with value profile

UtWidgetNozzleStatusValueProfile::UtWidgetNozzleStatusValueProfile(ObjectPool& pool, const std::string& maskName,
                                                                   const std::string& widgetName, unsigned short width,
                                                                   unsigned short height, unsigned int profileSegments,
                                                                   unsigned int maxNozzles, int layerFlags)
    : UtWidgetNozzleStatus(pool, maskName, widgetName, width, height, maxNozzles, layerFlags),
      m_profile(pool, maskName, makeObjectName(widgetName, "Profile", ""), width, height, profileSegments,
                UtObjStyleGuide::get(pool).getProfileColour(), false, false),
      m_valueLine(pool, maskName, makeObjectName(widgetName, "ValueLine", ""), width, 2,
                  ISO_COLOUR{pool.getVtInfo().graphicType >= 2 ? 12u : 0u}, TCornerList(), TStateStyle(0), 0) {
  addInnerChildWidget(m_profile, 0, 0);
  addChildAt(m_valueLine, 0, -2, kNoId);
}

void UtWidgetNozzleStatusValueProfile::setBitCount(unsigned int count) {
  UtWidgetNozzleStatus::setBitCount(count);
  m_profile.setPositionRange(1, static_cast<int>(std::min<unsigned int>(count, 0x7FFFFFFF)));
}

void UtWidgetNozzleStatusValueProfile::setHidden(bool hide) {
  if (hide) {
    m_valueLine.hide();
    m_profile.hide();
  } else {
    m_profile.show();
    m_valueLine.show();
  }
}

void UtWidgetNozzleStatusValueProfile::setValueLine(double value) {
  moveChildWidgetTo(m_valueLine, TIsoPos(0, m_profile.toPixelY(value)));
}

void UtWidgetNozzleStatusValueProfile::discardChanges() {
  UtWidgetNozzleStatus::discardChanges();
  m_profile.refresh(true);
  m_valueLine.refresh(true);
}

bool UtWidgetNozzleStatusValueProfile::sendChanges() {
  bool all = UtWidgetNozzleStatus::sendChanges();
  if (!m_profile.refresh(true)) all = false;
  if (!m_valueLine.refresh(true)) all = false;
  if (!all) m_changed = true;
  return all;
}

}  // namespace UtObjPool
