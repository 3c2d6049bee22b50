// The menu background of the 2020 screens: a rectangle in the style guide's menu fill, corners and frame, whose content area starts a margin right of its left edge.
//
// The menu data mask uses it for its page-counter box, client area and alert band, every menu
// item for its highlightable background. Built while the pool is being built.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"

namespace UtObjPool {

class UtWidgetMenuBackground : public UtWidgetCustomRectangle {
public:
  // noIndent: the content area starts at the left edge; alternateColour: the alternate menu
  // fill; withoutInner: no content area at all.
  UtWidgetMenuBackground(ObjectPool& pool, const std::string& maskName, const std::string& name, unsigned short width,
                         unsigned short height, bool noIndent, bool alternateColour, bool withoutInner);
  ~UtWidgetMenuBackground() override = default;

  // The menu margin of a pool: 3.334 % of the data-mask width.
  static int32_t scaledIndent(const ObjectPool& pool);
  int32_t getIndent() const { return m_indent; }

private:
  int32_t m_indent = 0;
};

}  // namespace UtObjPool
