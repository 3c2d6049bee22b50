// The information pop-up: an OK/Cancel pop-up that can place its explanation as one text line at the bottom of its inner area, or that has no buttons at all.
//
// With the flags kExplanation and kInfo the explanation becomes one line of the style guide's
// text font at the bottom of the inner area, and the inner area above it is shortened by that
// line and the pop-up's margin, so that content put there by the owner stays clear of the text.
// An inner area too low for the line and the margin gets no explanation. Everything else (header,
// buttons, texts, placing, refresh) is the OK/Cancel pop-up's.
#pragma once

#include <string>

#include "protocol/ISO11783/UtWidget/src/popup/UtWidgetPopup.h"

namespace UtObjPool {

class UtWidgetPopupInfo : public UtWidgetPopupOkCancel {
public:
  // Flags as for the OK/Cancel pop-up, plus kInfo: the explanation as the bottom line.
  UtWidgetPopupInfo(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, int flags,
                    TIsoSize size);
  // No buttons: a header when asked for and an explanation over the inner area.
  UtWidgetPopupInfo(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, TIsoSize size,
                    bool header);
  ~UtWidgetPopupInfo() override = default;

private:
  void addBottomLine();
};

}  // namespace UtObjPool
