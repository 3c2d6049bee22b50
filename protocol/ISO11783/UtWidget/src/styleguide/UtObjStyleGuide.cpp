// The style guide's setup: shared font and fill objects, sizes scaled to the VT's data mask, and the colour schemes of the three graphic types.
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"

namespace UtObjPool {

namespace {

// A dimension times a factor in double precision, truncated toward zero to 16 bits.
uint16_t scaled(double value, double factor) {
  const double product = value * factor;
  if (!(product > 0.0)) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(product));
}

TStateStyleEntry allCorners(uint16_t width, uint16_t height) {
  return TStateStyleEntry(TStateStyle::kAll, TStateStyleEntry::kRound, TIsoSize(width, height));
}

// Position masks of the schemes: 117 top, left and the top-left, top-right and bottom-left
// corners; 138 bottom, right and the bottom-right corner; 21 top, left and the top-left corner;
// 234 bottom, right and the other three corners.
constexpr uint8_t kDarkEdge = 117;
constexpr uint8_t kLightEdge = 138;
constexpr uint8_t kUpperEdge = 21;
constexpr uint8_t kLowerEdge = 234;

}  // namespace

UtObjStyleGuide::UtObjStyleGuide(ObjectPool& pool)
    : StyleGuideBase(pool), m_scale(static_cast<float>(pool.getVtInfo().dataMaskWidth) / 480.0f) {}

uint16_t UtObjStyleGuide::maskWidth() const { return getObjectPool().getVtInfo().dataMaskWidth; }
uint16_t UtObjStyleGuide::maskHeight() const { return getObjectPool().getVtInfo().dataMaskHeight; }
uint8_t UtObjStyleGuide::graphicType() const { return getObjectPool().getVtInfo().graphicType; }

uint16_t UtObjStyleGuide::createDefaultFont() { return createFontAttributes(3, 128); }
uint16_t UtObjStyleGuide::createHeaderFont() { return createFontAttributes(5, 128); }
uint16_t UtObjStyleGuide::createTextFont() { return createFontAttributes(3, 128); }
uint16_t UtObjStyleGuide::createPageTitleFont() { return createFontAttributes(5, 128); }
uint16_t UtObjStyleGuide::createPageNumberFont() { return createFontAttributes(3, 128); }
uint16_t UtObjStyleGuide::createDefaultFill() { return createFillAttributes(1); }
uint16_t UtObjStyleGuide::createReservedFont1() { return 0xFFFF; }
uint16_t UtObjStyleGuide::createReservedFont2() { return 0xFFFF; }
uint16_t UtObjStyleGuide::createReservedFont3() { return 0xFFFF; }

uint16_t UtObjStyleGuide::createFontAttributes(uint32_t sizeCode, uint32_t style) {
  isoobjFontAttrib* font = makeObject<isoobjFontAttrib>(getObjectPool(), "style-guide font", 0u, sizeCode, style, 0u);
  if (font == nullptr) return 0xFFFF;
  font->ScaleAlways(m_scale);  // the style guide's fonts follow the VT's mask although fixed in size
  return font->getObjectId();
}

uint16_t UtObjStyleGuide::createLineAttributes(ISO_COLOUR colour) {
  return idOf(makeObject<isoobjLineAttrib>(getObjectPool(), "style-guide line", uint8_t{1}, uint16_t{0xFFFF}, colour));
}

uint16_t UtObjStyleGuide::createFillAttributes(ISO_COLOUR colour) {
  return idOf(makeObject<isoobjFillAttrib>(getObjectPool(), "style-guide fill", uint8_t{2}, colour, uint16_t{0xFFFF}));
}

bool UtObjStyleGuide::setFontAttributes(uint16_t id, const libbase::TParam<ISO_COLOUR>& colour,
                                        const libbase::TParam<uint32_t>& size, const libbase::TParam<uint32_t>& style,
                                        const libbase::TParam<uint32_t>& type) {
  isoobjFontAttrib* font = getObjectPool().getObject<isoobjFontAttrib>(id);
  if (font == nullptr) return false;
  if (colour.isSet()) font->setFontColour(colour.get());
  if (size.isSet()) font->SetSize(size.get());
  if (style.isSet()) font->setFontStyle(style.get());
  if (type.isSet()) font->setFontType(type.get());
  return true;
}

bool UtObjStyleGuide::setLineAttributes(uint16_t id, const libbase::TParam<ISO_COLOUR>& colour,
                                        const libbase::TParam<uint8_t>& width, const libbase::TParam<uint16_t>& lineArt) {
  isoobjLineAttrib* line = getObjectPool().getObject<isoobjLineAttrib>(id);
  if (line == nullptr) return false;
  if (colour.isSet()) line->setLineColour(colour.get());
  if (width.isSet()) line->setLineWidth(width.get());
  if (lineArt.isSet()) line->setLineArt(lineArt.get());
  return true;
}

bool UtObjStyleGuide::setFillAttributes(uint16_t id, const libbase::TParam<ISO_COLOUR>& colour,
                                        const libbase::TParam<uint8_t>& fillType, const libbase::TParam<uint16_t>& pattern) {
  isoobjFillAttrib* fill = getObjectPool().getObject<isoobjFillAttrib>(id);
  if (fill == nullptr) return false;
  if (colour.isSet()) fill->setFillColour(colour.get());
  if (fillType.isSet()) fill->setFillType(fillType.get());
  if (pattern.isSet()) fill->setFillPattern(pattern.get());
  return true;
}

unsigned UtObjStyleGuide::getFontHeight(uint16_t fontId) const {
  const isoobjFontAttrib* font = getObjectPool().getObject<isoobjFontAttrib>(fontId);
  return font != nullptr ? font->GetCharHeight() : 8;
}

unsigned UtObjStyleGuide::getFontWidth(uint16_t fontId) const {
  const isoobjFontAttrib* font = getObjectPool().getObject<isoobjFontAttrib>(fontId);
  return font != nullptr ? font->GetCharWidth() : 8;
}

ISO_COLOUR UtObjStyleGuide::getFontColour(uint16_t fontId) const {
  const isoobjFontAttrib* font = getObjectPool().getObject<isoobjFontAttrib>(fontId);
  return font != nullptr ? font->getFontColour() : 0;
}

std::map<uint32_t, TStateStyleEntry> UtObjStyleGuide::expandCorners(const TCornerList& corners) {
  std::map<uint32_t, TStateStyleEntry> map;
  for (const TStateStyleEntry& entry : corners)
    for (uint32_t bit = TStateStyle::kTopLeft; bit <= TStateStyle::kBottomRight; bit <<= 1)
      if ((entry.mask & bit) != 0) map[bit] = entry;
  for (uint32_t bit = TStateStyle::kTopLeft; bit <= TStateStyle::kBottomRight; bit <<= 1) {
    auto it = map.find(bit);
    if (it == map.end())
      it = map.emplace(bit, TStateStyleEntry(TStateStyle::kAll, TStateStyleEntry::kSquare, TIsoSize(0, 0))).first;
    it->second.mask = bit;
  }
  return map;
}

bool UtObjStyleGuide::setup() {
  if (m_setupDone) return false;
  m_setupDone = true;
  const double W = maskWidth();
  const double H = maskHeight();

  for (TStateStyle* border : {&m_loweredBorder, &m_raisedBorder, &m_button.releasedBorder, &m_button.pressedBorder,
                              &m_progressBorder, &m_popupBorder, &m_menuBorder})
    border->reset();
  for (TCornerList* corners : {&m_loweredCorners, &m_raisedCorners, &m_button.corners, &m_progressCorners,
                               &m_popupCorners, &m_menuCorners})
    corners->clear();

  // Through the virtual slots, in this order: the order fixes which object gets which id.
  m_fontIds[0] = createDefaultFont();
  m_fontIds[1] = createFontAttributes(0, 128);
  m_fontIds[2] = createHeaderFont();
  m_fontIds[3] = createTextFont();
  m_fontIds[4] = createReservedFont1();
  m_fontIds[5] = createReservedFont2();
  m_fontIds[6] = createReservedFont3();
  m_fillId = createDefaultFill();
  m_menuFontIds[0] = createFontAttributes(3, 128);
  m_menuFontIds[1] = createFontAttributes(3, 128);
  m_menuFontIds[2] = createFontAttributes(3, 129);
  m_pageTitleFontId = createPageTitleFont();
  m_pageNumberFontId = createPageNumberFont();

  for (uint16_t& id : m_button.fontIds) id = m_fontIds[0];
  m_button.size = TIsoSize(scaled(W, 0.2), scaled(H, 0.1));
  m_lineHeight = scaled(getDefaultFontHeight(), 1.25);
  m_pageHeaderHeight = scaled(H, 0.09);
  m_referenceSize = TIsoSize(scaled(W, 0.23), scaled(H, 0.0667));
  const uint16_t menuCorner = scaled(m_referenceSize.height, 0.25);
  m_menuCorners.push_back(allCorners(menuCorner, menuCorner));

  switch (graphicType()) {
    case 0: applyMonochrome(); break;
    case 1: applySixteenColours(); break;
    case 2: apply256Colours(); break;
    default: break;  // an unknown VT keeps the construction colours and no borders
  }

  m_popupSize = TIsoSize(scaled(W, 0.9), scaled(H, 0.52));
  m_okCancel.width = m_popupSize.width;
  m_okCancel.height = m_popupSize.height;
  const uint16_t progressCorner = scaled(m_lineHeight, 0.5);
  m_progressCorners.push_back(allCorners(progressCorner, progressCorner));
  const uint16_t loweredCorner = scaled(m_lineHeight, 0.35);
  m_loweredCorners.push_back(allCorners(loweredCorner, loweredCorner));
  m_raisedCorners = m_loweredCorners;
  m_button.corners = m_loweredCorners;

  const uint16_t top = static_cast<uint16_t>(m_popupBorder.getTopWidth() + 1);
  const uint16_t bottom = static_cast<uint16_t>(m_popupBorder.getBottomWidth() + 1);
  const uint16_t left = static_cast<uint16_t>(m_popupBorder.getLeftWidth() + 1);
  const uint16_t right = static_cast<uint16_t>(m_popupBorder.getRightWidth() + 1);
  m_popupCorners.push_back(TStateStyleEntry(TStateStyle::kTopLeft, TStateStyleEntry::kRound, TIsoSize(left, top)));
  m_popupCorners.push_back(TStateStyleEntry(TStateStyle::kTopRight, TStateStyleEntry::kRound, TIsoSize(right, top)));
  m_popupCorners.push_back(
      TStateStyleEntry(TStateStyle::kBottomLeft, TStateStyleEntry::kRound, TIsoSize(left, bottom)));
  m_popupCorners.push_back(
      TStateStyleEntry(TStateStyle::kBottomRight, TStateStyleEntry::kRound, TIsoSize(right, bottom)));
  return true;
}

void UtObjStyleGuide::colourFonts(ISO_COLOUR menu0, ISO_COLOUR menu1, ISO_COLOUR menu2, ISO_COLOUR fill) {
  // The other fonts keep colour 0 in every scheme.
  setFontAttributes(m_menuFontIds[0], menu0, {}, {}, {});
  setFontAttributes(m_menuFontIds[1], menu1, {}, {}, {});
  setFontAttributes(m_menuFontIds[2], menu2, {}, {}, {});
  setFillAttributes(m_fillId, fill, {}, {});
}

void UtObjStyleGuide::applyMonochrome() {
  m_maskColour = 1;
  m_softkeyColour = 1;
  m_softkeyMaskColour = 1;
  m_loweredColour = 1;
  m_raisedColour = 1;
  for (ISO_COLOUR& c : m_button.colour) c = 1;
  m_progressColour = 1;
  m_progressBarColour = 0;
  m_progressNormalTextColour = 0;
  m_progressInvertedTextColour = 1;
  m_profileColour = 1;
  m_statusOffColour = 1;
  m_statusOffLineColour = 1;
  m_statusActiveColour = 0;
  m_statusActiveLineColour = 0;
  m_statusEnableColour = 1;
  m_statusEnableLineColour = 0;
  m_statusSatMinColour = 1;
  m_statusSatMaxColour = 1;
  m_popupColour = m_raisedColour;
  m_menuColour = 1;
  m_menuAltColour = 0;
  m_alertColour = 1;
  m_alertSeparatorColour = 0;
  m_menuItemColour = 0;
  m_pageColour = 1;
  m_headlineColour = 0;
  m_pageNumberColour = 0;
  m_captionColour = 0;
  m_activeIconColour = 0;
  colourFonts(0, 1, 0, 1);

  m_loweredBorder = TStateStyle(0, TStateStyle::kAll, 1, 0);
  m_raisedBorder = TStateStyle(0, TStateStyle::kAll, 1, 0);
  // The button borders stay empty.
  m_progressBorder = TStateStyle(0, TStateStyle::kAll, 1, 0);
  m_popupBorder = m_raisedBorder;
  // The menu border stays empty.
}

void UtObjStyleGuide::applySixteenColours() {
  m_maskColour = 7;
  m_softkeyColour = 7;
  m_softkeyMaskColour = 7;
  m_loweredColour = 7;
  m_raisedColour = 9;
  const ISO_COLOUR button[4] = {15, 9, 8, 7};
  for (int i = 0; i < 4; ++i) m_button.colour[i] = button[i];
  m_progressColour = 1;
  m_progressBarColour = 2;
  m_progressNormalTextColour = 2;
  m_progressInvertedTextColour = 1;
  m_profileColour = 7;
  m_statusOffColour = 8;
  m_statusOffLineColour = 8;
  m_statusActiveColour = 9;
  m_statusActiveLineColour = 9;
  m_statusEnableColour = 4;
  m_statusEnableLineColour = 4;
  m_statusSatMinColour = 9;
  m_statusSatMaxColour = 9;
  m_popupColour = m_raisedColour;
  m_menuColour = 7;
  m_menuAltColour = 8;
  m_alertColour = 12;
  m_alertSeparatorColour = 1;
  m_menuItemColour = 8;
  m_pageColour = 8;
  m_headlineColour = 0;
  m_pageNumberColour = 1;
  m_captionColour = 7;
  m_activeIconColour = 1;
  colourFonts(7, 8, 1, 8);

  m_loweredBorder = TStateStyle(2);
  m_loweredBorder.add(kDarkEdge, 2, 8);
  m_loweredBorder.add(kDarkEdge, 1, 0);
  m_loweredBorder.add(kLightEdge, 1, 1);
  m_loweredBorder.add(kLightEdge, 1, 8);
  m_raisedBorder = TStateStyle(1);
  m_raisedBorder.add(kUpperEdge, 2, 1);
  m_raisedBorder.add(kLowerEdge, 2, 8);
  m_raisedBorder.add(kLowerEdge, 2, 0);
  m_button.releasedBorder = m_raisedBorder;
  m_button.pressedBorder = m_loweredBorder;
  m_progressBorder = TStateStyle(0);
  m_popupBorder = m_raisedBorder;
  m_menuBorder = TStateStyle(1);
  m_menuBorder.add(kLowerEdge, 2, 8);
}

void UtObjStyleGuide::apply256Colours() {
  m_maskColour = 189;
  m_softkeyColour = 147;
  m_softkeyMaskColour = 189;
  m_loweredColour = 7;
  m_raisedColour = 147;
  const ISO_COLOUR button[4] = {147, 189, 8, 7};
  for (int i = 0; i < 4; ++i) m_button.colour[i] = button[i];
  m_progressColour = 8;
  m_progressBarColour = 2;
  m_progressNormalTextColour = 25;
  m_progressInvertedTextColour = 14;
  m_profileColour = 7;
  m_statusOffColour = 65535;
  m_statusOffLineColour = 145;
  m_statusActiveColour = 33;
  m_statusActiveLineColour = 65535;
  m_statusEnableColour = 145;
  m_statusEnableLineColour = 65535;
  m_statusSatMinColour = 15;
  m_statusSatMaxColour = 183;
  m_popupColour = 146;
  m_menuColour = 7;
  m_menuAltColour = 8;
  m_alertColour = 12;
  m_alertSeparatorColour = 1;
  m_menuItemColour = 8;
  m_pageColour = 147;
  m_headlineColour = 0;
  m_pageNumberColour = 1;
  m_captionColour = 7;
  m_activeIconColour = 1;
  colourFonts(7, 8, 1, 8);

  m_loweredBorder = TStateStyle(2);
  m_loweredBorder.add(kDarkEdge, 2, 8);
  m_loweredBorder.add(kDarkEdge, 1, 0);
  m_loweredBorder.add(kLightEdge, 1, 1);
  m_loweredBorder.add(kLightEdge, 1, 146);
  m_raisedBorder = TStateStyle(1);
  m_raisedBorder.add(kUpperEdge, 2, 1);
  m_raisedBorder.add(kLowerEdge, 2, 8);
  m_raisedBorder.add(kLowerEdge, 2, 0);
  m_button.releasedBorder = m_raisedBorder;
  m_button.pressedBorder = m_loweredBorder;
  m_progressBorder = TStateStyle(0);
  m_popupBorder = TStateStyle(1);
  for (const auto& line : {TStateStyleLine(1, 1), TStateStyleLine(2, 189), TStateStyleLine(1, 146),
                           TStateStyleLine(1, 103), TStateStyleLine(1, 7)})
    m_popupBorder.add(kUpperEdge, line);
  for (const auto& line : {TStateStyleLine(1, 8), TStateStyleLine(1, 103), TStateStyleLine(1, 102),
                           TStateStyleLine(1, 146), TStateStyleLine(3, 189), TStateStyleLine(1, 1)})
    m_popupBorder.add(kLowerEdge, line);
  m_menuBorder = TStateStyle(1);
  m_menuBorder.add(kUpperEdge, 1, 1);
  m_menuBorder.add(kLowerEdge, 2, 8);
}

}  // namespace UtObjPool
