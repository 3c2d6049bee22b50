// The row widget of the 2020 menu screens: a caption and an optional unit on one or two lines, a one-pixel separator along the bottom, an activation icon (chevron or check mark) at the right end, an optional caption icon, a highlightable menu background, and the value area (the inner object) right-aligned in front of the activation icon.
//
// Built entirely while the pool is being built; afterwards only texts, colours, positions and
// visibility change, through the child widgets' update records. The boolean and string items
// put their value into the value area. Sizes follow the data mask's width (dmW) and height (dmH):
// a row is 0.9 dmW x 0.133 dmH unless given, the activation icon 0.083 dmW wide, the right
// margin 0.033 dmW.
//
// Object tree: the main Container holds the ContentsContainer, which holds, in drawing order,
// the caption string, the caption Output String object, the value area, the unit string (beyond
// the right edge until layout places it), the separator, the activation icon and, when made,
// the caption icon; addContentsBackground puts the menu background beneath all of them.
// Main event thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuBackground.h"
#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"
#include "protocol/ISO11783/UtWidget/src/polyline/UtWidgetCustomPolyLine.h"
#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

namespace UtObjPool {

class UtWidgetMenuItemBase : public UtWidgetBase {
public:
  // Unset width or height: the standard row size. singleLine: caption and unit on the middle
  // line; otherwise the caption in the upper and the unit in the lower half.
  UtWidgetMenuItemBase(ObjectPool& pool, const std::string& maskName, const std::string& name,
                       libbase::TParam<unsigned short> width, libbase::TParam<unsigned short> height, bool singleLine);
  ~UtWidgetMenuItemBase() override;

  // ---- caption and unit ----
  void setCaption(const std::string& text) { m_captionString.setValue(text); }
  void setCaptionTranslateArg(const std::string& key, const std::string& context) {
    m_captionString.setValueTranslateArg(key, context);
  }
  std::string getCaption() const { return m_captionString.getValue(); }
  // 0xFFFF: the default colour.
  void setCaptionFontColour(ISO_COLOUR colour);
  void setUnitFontColour(ISO_COLOUR colour);
  void setUnit(const std::string& text);
  void setUnitTranslate(const std::string& key);
  void copyUnit(const UtWidgetCustomStringValue& other);
  void moveCaption(const TIsoPos& position) { m_contents.moveChildWidgetTo(m_captionString, position); }
  void moveCaptionObject(const TIsoPos& position) { m_contents.moveChildTo(m_captionObjectId, position); }

  // ---- caption icon (made on first use, only while the pool is being built) ----
  bool checkCaptionIcon();
  // Icon 0: no caption icon (hidden, caption and separator back at the icon's x).
  void setCaptionIcon(UtIconId id, libbase::TParam<TIsoSize> size);
  void setCaptionIconVisible(bool visible);
  void showCaptionIcon() { setCaptionIconVisible(true); }
  void hideCaptionIcon() { setCaptionIconVisible(false); }
  void moveCaptionIcon(const TIsoPos& position);

  // ---- background, separator, activation icon ----
  // The menu background beneath the row's contents; once, while the pool is being built.
  void addContentsBackground() { m_contents.addBackground(); }
  void showSeparator();
  void hideSeparator() { m_separator.hide(); }
  void setSeparatorColour(ISO_COLOUR colour) { m_separator.setLineColour(colour, 0); }
  void resetSeparatorColour();
  // 0 a chevron, 1 a check mark, other numbers no shape; only while the pool is being built.
  void setActivateIcon(uint32_t icon);
  // Activation mode (kept for the item's life): the icon shows while the item is enabled.
  void enableActivationIcon(bool visible);
  void updateActivationIcon(bool enabled);
  void hideActivationIcon() { m_activationIcon.hide(); }
  void setActivationIconColour(ISO_COLOUR colour) { m_activationIcon.setLineColour(colour, 0); }
  void resetActivationIconColour();
  // Places the unit string and the value area.
  void layout();

  // ---- virtual operations ----
  void setHighlightColour(ISO_COLOUR colour) override { m_background.setHighlightColour(colour); }
  void clearHighlight() override { m_background.clearHighlight(); }
  void discardChanges() override;
  bool sendChanges() override;
  UtWidgetBase* getBackgroundWidget() override { return &m_background; }
  // Whether the menu hides the separator of the item above this one; false for every item here.
  virtual bool hidesSeparatorAbove() const { return false; }

  // ---- read-outs ----
  bool isActivationMode() const { return m_activationMode; }
  uint16_t getCaptionObjectId() const { return m_captionObjectId; }
  int16_t getCaptionCentreY() const { return m_capCY; }
  int16_t getUnitCentreY() const { return m_unitCY; }
  uint16_t getIconWidth() const { return m_iconW; }
  uint16_t getRightMargin() const { return m_margin; }
  UtWidgetCustomContainer& getContents() { return m_contents; }
  UtWidgetCustomPolyLine& getSeparator() { return m_separator; }
  UtWidgetCustomPolyLine& getActivationIcon() { return m_activationIcon; }
  UtWidgetMenuBackground& getBackground() { return m_background; }
  UtWidgetCustomStringValue& getCaptionString() { return m_captionString; }
  UtWidgetCustomStringValue& getUnitString() { return m_unitString; }
  UtWidgetIcon* getCaptionIcon() const { return m_pCaptionIcon.get(); }

  // The points of the activation icon's shapes, for an icon of w x h with the given centres.
  static std::vector<TIsoPos> chevronPoints(int32_t w, int32_t h, int32_t capCY, int32_t unitCY);
  static std::vector<TIsoPos> checkMarkPoints(int32_t w, int32_t capCY, int32_t unitCY);

private:
  libbase::Slot<bool> m_slotActivationIcon;
  uint16_t m_width;
  uint16_t m_height;
  uint16_t m_capFontH;
  uint16_t m_unitFontH;
  uint16_t m_iconW;
  uint16_t m_margin;
  UtWidgetCustomContainer m_contents;
  UtWidgetCustomPolyLine m_separator;
  UtWidgetCustomPolyLine m_activationIcon;
  UtWidgetMenuBackground m_background;
  uint16_t m_captionObjectId = kNoId;
  std::unique_ptr<UtWidgetIcon> m_pCaptionIcon;
  ISO_COLOUR m_defaultCaptionColour;
  UtWidgetCustomStringValue m_captionString;
  TUpdate_String m_captionObject;
  ISO_COLOUR m_defaultUnitColour;
  UtWidgetCustomStringValue m_unitString;
  bool m_activationMode = false;
  int16_t m_capCY;
  int16_t m_unitCY;
  int16_t m_capY;
  int16_t m_unitY;
};

}  // namespace UtObjPool
