// The style guide: one per pool, the colours, fonts, borders, corners and standard sizes every widget of the pool takes, chosen by the VT's graphic type.
//
// The application creates it when it finalises the pool for a VT (the pool owns it from then
// on) and calls setup at once, while the pool is being built: setup creates the shared Font
// Attributes and Fill Attributes objects, scales the standard sizes to the VT's data mask
// (W x H) and applies the colour scheme of graphic type 0 (monochrome), 1 (16 colours) or 2
// (256 colours); another graphic type keeps the construction colours and empty borders. A
// product's style guide derives from this one, runs this setup first and then changes single
// values (its members are protected for that). Colours are palette indices; 65535 reads as "no
// fill" or "no outline" for the bit-status bitmaps.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "protocol/ISO11783/UtWidget/src/styleguide/UtStateStyle.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

namespace UtObjPool {

class UtObjStyleGuide : public ObjectPool::StyleGuideBase {
public:
  using TStateStyle = UtObjPool::TStateStyle;
  using TStateStyleEntry = UtObjPool::TStateStyleEntry;
  using TStateStyleLine = UtObjPool::TStateStyleLine;
  using TCornerList = UtObjPool::TCornerList;

  // The standard buttons; colours, borders and fonts in the order enabled released, enabled
  // pressed, disabled released, disabled pressed.
  struct TButtonStyle {
    TIsoSize size{40, 20};
    ISO_COLOUR colour[4] = {1, 1, 1, 1};
    TStateStyle releasedBorder;
    TStateStyle pressedBorder;
    TCornerList corners;
    uint16_t fontIds[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  };
  // OK/Cancel pop-ups: the default size (for a negative size asked for) and the objects shown on
  // the two buttons (0xFFFF: the texts).
  struct TOkCancelStyle {
    uint16_t width = 120;
    uint16_t height = 60;
    uint16_t okObjectId = 0xFFFF;
    uint16_t cancelObjectId = 0xFFFF;
  };

  explicit UtObjStyleGuide(ObjectPool& pool);
  ~UtObjStyleGuide() override = default;

  // The first call runs the setup and is true; later calls change nothing and are false.
  virtual bool setup();
  virtual uint16_t createDefaultFont();
  virtual uint16_t createHeaderFont();
  virtual uint16_t createTextFont();
  virtual uint16_t createPageTitleFont();
  virtual uint16_t createPageNumberFont();
  virtual uint16_t createDefaultFill();
  virtual uint16_t createReservedFont1();
  virtual uint16_t createReservedFont2();
  virtual uint16_t createReservedFont3();

  // The pool's style guide; std::bad_cast when the pool has none of this class.
  static UtObjStyleGuide& get(ObjectPool& pool) { return pool.getStyleGuide<UtObjStyleGuide>(); }

  // Objects (free ids of the pool; 0xFFFF when it has none left).
  uint16_t createFontAttributes(uint32_t sizeCode, uint32_t style);
  uint16_t createLineAttributes(ISO_COLOUR colour);
  uint16_t createFillAttributes(ISO_COLOUR colour);
  // Each set parameter through the object's own setter; false when the pool has no such object.
  bool setFontAttributes(uint16_t id, const libbase::TParam<ISO_COLOUR>& colour,
                         const libbase::TParam<uint32_t>& size, const libbase::TParam<uint32_t>& style,
                         const libbase::TParam<uint32_t>& type);
  bool setLineAttributes(uint16_t id, const libbase::TParam<ISO_COLOUR>& colour,
                         const libbase::TParam<uint8_t>& width, const libbase::TParam<uint16_t>& lineArt);
  bool setFillAttributes(uint16_t id, const libbase::TParam<ISO_COLOUR>& colour,
                         const libbase::TParam<uint8_t>& fillType, const libbase::TParam<uint16_t>& pattern);
  // Character size of a Font Attributes object; 8 (colour 0) when there is none under the id.
  unsigned getFontHeight(uint16_t fontId) const;
  unsigned getFontWidth(uint16_t fontId) const;
  ISO_COLOUR getFontColour(uint16_t fontId) const;
  unsigned getDefaultFontHeight() const { return getFontHeight(m_fontIds[0]); }
  ISO_COLOUR getDefaultFontColour() const { return getFontColour(m_fontIds[0]); }
  unsigned getHeaderFontHeight() const { return getFontHeight(m_fontIds[2]); }
  unsigned getTextFontHeight() const { return getFontHeight(m_fontIds[3]); }

  // Each corner bit 16, 32, 64, 128 with the entry that applies there (a later entry of the list
  // wins, a corner without one gets a square 0 x 0 entry), its mask set to its own bit.
  static std::map<uint32_t, TStateStyleEntry> expandCorners(const TCornerList& corners);

  // ---- read-outs ----
  bool isSetupDone() const { return m_setupDone; }
  float getScale() const { return m_scale; }
  ISO_COLOUR getWidgetStyle() const { return m_maskColour; }
  ISO_COLOUR getMaskColour() const { return m_maskColour; }
  ISO_COLOUR getSoftkeyColour() const { return m_softkeyColour; }
  ISO_COLOUR getSoftkeyMaskColour() const { return m_softkeyMaskColour; }
  const std::string& getMoreSoftkeyName() const { return m_softkeyMoreName; }
  const std::string& getBlankSoftkeyName() const { return m_softkeyBlankName; }
  ISO_COLOUR getBackgroundColour() const { return m_loweredColour; }
  ISO_COLOUR getLoweredColour() const { return m_loweredColour; }
  const TStateStyle& getLoweredBorder() const { return m_loweredBorder; }
  const TCornerList& getLoweredCorners() const { return m_loweredCorners; }
  ISO_COLOUR getRaisedColour() const { return m_raisedColour; }
  const TStateStyle& getRaisedBorder() const { return m_raisedBorder; }
  const TCornerList& getRaisedCorners() const { return m_raisedCorners; }
  const TButtonStyle& getButtonStyle() const { return m_button; }
  const TOkCancelStyle& getOkCancelStyle() const { return m_okCancel; }
  uint16_t getLineHeight() const { return m_lineHeight; }
  ISO_COLOUR getProgressColour() const { return m_progressColour; }
  ISO_COLOUR getProgressBarColour() const { return m_progressBarColour; }
  ISO_COLOUR getProgressNormalTextColour() const { return m_progressNormalTextColour; }
  ISO_COLOUR getProgressInvertedTextColour() const { return m_progressInvertedTextColour; }
  const TStateStyle& getProgressBorder() const { return m_progressBorder; }
  const TCornerList& getProgressCorners() const { return m_progressCorners; }
  ISO_COLOUR getProfileColour() const { return m_profileColour; }
  ISO_COLOUR getStatusOffColour() const { return m_statusOffColour; }
  ISO_COLOUR getStatusOffLineColour() const { return m_statusOffLineColour; }
  ISO_COLOUR getStatusActiveColour() const { return m_statusActiveColour; }
  ISO_COLOUR getStatusActiveLineColour() const { return m_statusActiveLineColour; }
  ISO_COLOUR getStatusEnableColour() const { return m_statusEnableColour; }
  ISO_COLOUR getStatusEnableLineColour() const { return m_statusEnableLineColour; }
  ISO_COLOUR getStatusSatMinColour() const { return m_statusSatMinColour; }
  ISO_COLOUR getStatusSatMaxColour() const { return m_statusSatMaxColour; }
  ISO_COLOUR getPopupColour() const { return m_popupColour; }
  const TStateStyle& getPopupBorder() const { return m_popupBorder; }
  const TCornerList& getPopupCorners() const { return m_popupCorners; }
  const TIsoSize& getPopupSize() const { return m_popupSize; }
  const TStateStyle& getMenuBorder() const { return m_menuBorder; }
  const TCornerList& getMenuCorners() const { return m_menuCorners; }
  ISO_COLOUR getMenuColour() const { return m_menuColour; }
  ISO_COLOUR getMenuAltColour() const { return m_menuAltColour; }
  ISO_COLOUR getAlertColour() const { return m_alertColour; }
  ISO_COLOUR getAlertSeparatorColour() const { return m_alertSeparatorColour; }
  ISO_COLOUR getMenuItemColour() const { return m_menuItemColour; }
  uint16_t getPageHeaderHeight() const { return m_pageHeaderHeight; }
  ISO_COLOUR getPageColour() const { return m_pageColour; }
  const TIsoSize& getReferenceSize() const { return m_referenceSize; }
  uint16_t getFontId(size_t index) const { return index < 7 ? m_fontIds[index] : 0xFFFF; }
  uint16_t getDefaultFontId() const { return m_fontIds[0]; }
  uint16_t getCaptionFontId() const { return m_fontIds[1]; }
  uint16_t getHeaderFontId() const { return m_fontIds[2]; }
  uint16_t getTextFontId() const { return m_fontIds[3]; }
  ISO_COLOUR getHeadlineColour() const { return m_headlineColour; }
  ISO_COLOUR getPageNumberColour() const { return m_pageNumberColour; }
  uint16_t getFillId() const { return m_fillId; }
  uint16_t getMenuFontId(size_t index) const { return index < 3 ? m_menuFontIds[index] : 0xFFFF; }
  ISO_COLOUR getCaptionColour() const { return m_captionColour; }
  ISO_COLOUR getActiveIconColour() const { return m_activeIconColour; }
  uint16_t getPageTitleFontId() const { return m_pageTitleFontId; }
  uint16_t getPageNumberFontId() const { return m_pageNumberFontId; }

protected:
  // The data mask's width and height and the graphic type, from the pool's VT description.
  uint16_t maskWidth() const;
  uint16_t maskHeight() const;
  uint8_t graphicType() const;

  bool m_setupDone = false;
  float m_scale;
  ISO_COLOUR m_maskColour = 1;
  ISO_COLOUR m_softkeyColour = 1;
  ISO_COLOUR m_softkeyMaskColour = 1;
  std::string m_softkeyMoreName = "skMore";
  std::string m_softkeyBlankName = "skBlank";
  ISO_COLOUR m_loweredColour = 1;
  TStateStyle m_loweredBorder;
  TCornerList m_loweredCorners;
  ISO_COLOUR m_raisedColour = 1;
  TStateStyle m_raisedBorder;
  TCornerList m_raisedCorners;
  TButtonStyle m_button;
  TOkCancelStyle m_okCancel;
  uint16_t m_lineHeight = 10;
  ISO_COLOUR m_progressColour = 1;
  ISO_COLOUR m_progressBarColour = 0;
  ISO_COLOUR m_progressNormalTextColour = 0;
  ISO_COLOUR m_progressInvertedTextColour = 1;
  TStateStyle m_progressBorder;
  TCornerList m_progressCorners;
  ISO_COLOUR m_profileColour = 1;
  ISO_COLOUR m_statusOffColour = 1;
  ISO_COLOUR m_statusOffLineColour = 1;
  ISO_COLOUR m_statusActiveColour = 0;
  ISO_COLOUR m_statusActiveLineColour = 0;
  ISO_COLOUR m_statusEnableColour = 1;
  ISO_COLOUR m_statusEnableLineColour = 0;
  ISO_COLOUR m_statusSatMinColour = 1;
  ISO_COLOUR m_statusSatMaxColour = 1;
  ISO_COLOUR m_popupColour = 1;
  TStateStyle m_popupBorder;
  TCornerList m_popupCorners;
  TIsoSize m_popupSize{160, 60};
  TStateStyle m_menuBorder;
  TCornerList m_menuCorners;
  ISO_COLOUR m_menuColour = 1;
  ISO_COLOUR m_menuAltColour = 0;
  ISO_COLOUR m_alertColour = 1;
  ISO_COLOUR m_alertSeparatorColour = 0;
  ISO_COLOUR m_menuItemColour = 0;
  uint16_t m_pageHeaderHeight = 18;
  ISO_COLOUR m_pageColour = 1;
  TIsoSize m_referenceSize{110, 32};
  uint16_t m_fontIds[7] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  ISO_COLOUR m_headlineColour = 0;
  ISO_COLOUR m_pageNumberColour = 0;
  uint16_t m_fillId = 0xFFFF;
  uint16_t m_menuFontIds[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  ISO_COLOUR m_captionColour = 0;
  ISO_COLOUR m_activeIconColour = 0;
  uint16_t m_pageTitleFontId = 0xFFFF;
  uint16_t m_pageNumberFontId = 0xFFFF;

private:
  void applyMonochrome();
  void applySixteenColours();
  void apply256Colours();
  // The font colour and the fill colour of the scheme.
  void colourFonts(ISO_COLOUR menu0, ISO_COLOUR menu1, ISO_COLOUR menu2, ISO_COLOUR fill);
};

}  // namespace UtObjPool
