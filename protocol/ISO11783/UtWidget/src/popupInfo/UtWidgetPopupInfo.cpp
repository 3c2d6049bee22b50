// The information pop-up: the explanation as a bottom line, or a pop-up without buttons.
#include "protocol/ISO11783/UtWidget/src/popupInfo/UtWidgetPopupInfo.h"

#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"

namespace UtObjPool {

UtWidgetPopupInfo::UtWidgetPopupInfo(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                                     int flags, TIsoSize size)
    : UtWidgetPopupOkCancel(pool, maskName, widgetName, flags & ~kExplanation, size) {
  if ((flags & kExplanation) == 0) return;
  if ((flags & kInfo) != 0) addBottomLine();
  else addExplanation();
}

UtWidgetPopupInfo::UtWidgetPopupInfo(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                                     TIsoSize size, bool header)
    : UtWidgetPopupOkCancel(pool, maskName, widgetName, header ? kHeader : 0, size) {
  addExplanation();
}

void UtWidgetPopupInfo::addBottomLine() {
  const TIsoPos location = getLocation();
  const int inner = static_cast<int16_t>(getInnerHeight());
  const int text = static_cast<int>(getStyleGuide().getTextFontHeight());
  const int margin = getMargin();
  if (inner <= text + margin) return;
  // The explanation takes its place and size from the inner area: move the area down to the
  // last line for the moment, then give it back what is left above the line and the margin.
  setInnerHeight(static_cast<uint16_t>(text));
  setLocationY(static_cast<int16_t>(location.y + inner - text));
  addExplanation();
  setInnerHeight(static_cast<uint16_t>(inner - (text + margin)));
  setLocationY(location.y);
}

}  // namespace UtObjPool
