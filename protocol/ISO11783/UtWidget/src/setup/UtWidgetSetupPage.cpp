// Setup pages: the header's title, background and page number, and the content cells over the shared background.
#include "protocol/ISO11783/UtWidget/src/setup/UtWidgetSetupPage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"

namespace UtObjPool {

namespace {

const uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.c_str()); }

// The text as a field of that many bytes shows it: cut, or filled with blanks; a UTF-16 text
// keeps whole code units and is filled with 16-bit blanks.
std::string fitted(const std::string& text, size_t length) {
  const bool wide = text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE;
  if (!wide) {
    std::string out = text.substr(0, length);
    out.resize(length, ' ');
    return out;
  }
  std::string out = text.substr(0, std::min(text.size(), length) & ~size_t{1});
  while (out.size() + 2 <= length) out.append(" \0", 2);
  if (out.size() < length) out.push_back(' ');
  return out;
}

// A transparent Output String of the given font and text (its length the text's).
isoobjOutputString* makeText(ObjectPool& pool, uint16_t id, uint16_t width, uint16_t height, uint16_t fontId,
                             const std::string& text, uint16_t variable, uint8_t justification) {
  return makeObjectWithId<isoobjOutputString>(pool, id, width, height, fontId, text.empty() ? nullptr : bytesOf(text),
                                              static_cast<uint16_t>(text.size()), variable, uint8_t{1}, justification,
                                              ISO_COLOUR{1});
}

}  // namespace

// ---------------------------------------------------------------- header

UtWidgetSetupPageHeader::UtWidgetSetupPageHeader(ObjectPool& pool, const std::string& maskName,
                                                 const std::string& widgetName, unsigned short titleObjectId, int page,
                                                 int pageCount)
    : UtWidgetBase(pool, maskName, widgetName), m_page(page), m_pageCount(pageCount), m_titleId(titleObjectId) {
  setup(0);
}

UtWidgetSetupPageHeader::UtWidgetSetupPageHeader(ObjectPool& pool, const std::string& maskName,
                                                 const std::string& widgetName, unsigned int backgroundColour,
                                                 unsigned short titleObjectId, int page, int pageCount)
    : UtWidgetBase(pool, maskName, widgetName), m_page(page), m_pageCount(pageCount), m_titleId(titleObjectId) {
  m_backgroundFillId = takeObjectId(pool, "setup-page background fill");
  if (m_backgroundFillId == kNoId) return;  // logged: nothing more is made
  setup(backgroundColour);
}

std::string UtWidgetSetupPageHeader::pageText(int page, int pageCount) {
  if (page <= 0) return std::string();
  // Two numbers of up to 11 characters each and the slash: the buffer holds every pair.
  char text[32];
  if (pageCount <= 0) std::snprintf(text, sizeof text, "%i", page);
  else std::snprintf(text, sizeof text, "%i/%i", page, pageCount);
  return std::string(text).substr(0, kPageTextLength);
}

void UtWidgetSetupPageHeader::setup(unsigned int backgroundColour) {
  const UtObjStyleGuide& styleGuide = getStyleGuide();
  isoobjFontAttrib* titleFont = poolObject<isoobjFontAttrib>(styleGuide.getPageTitleFontId());
  const uint16_t headerHeight = styleGuide.getPageHeaderHeight();
  const uint16_t width = m_pool.getVtInfo().dataMaskWidth;
  if (titleFont == nullptr) return;
  uint16_t titleHeight = titleFont->GetCharHeight();
  uint16_t titleWidth = width;
  if (!createMainObject(width, headerHeight, true)) return;

  isobaseObj* named = poolObject<isobaseObj>(m_titleId);
  if (named == nullptr || named->getObjectType() == isoobjStringVariable::kType) {
    const uint16_t variable = named != nullptr ? m_titleId : kNoId;
    m_titleId = takeObjectId(m_pool, "setup-page title");
    if (makeText(m_pool, m_titleId, width, titleHeight, titleFont->getObjectId(), std::string(), variable, 1) == nullptr)
      return;
  } else if (named->getObjectType() == isoobjOutputString::kType) {
    titleHeight = named->GetHeight();
    titleWidth = named->GetWidth();
  } else {
    return;  // neither text nor variable: no title, and nothing else either
  }

  if (m_backgroundFillId != kNoId) {
    auto* line = makeObject<isoobjLineAttrib>(m_pool, "setup-page background line", uint8_t{0}, uint16_t{0xFFFF},
                                              ISO_COLOUR{0});
    const uint16_t rectangleId = line != nullptr ? takeObjectId(m_pool, "setup-page background") : kNoId;
    if (rectangleId == kNoId) return;
    makeObjectWithId<isoobjFillAttrib>(m_pool, m_backgroundFillId, uint8_t{2}, ISO_COLOUR{backgroundColour},
                                       uint16_t{0xFFFF});
    makeObjectWithId<isoobjRectangle>(m_pool, rectangleId, width, headerHeight, line->getObjectId(), uint8_t{15},
                                      m_backgroundFillId);
    addChild(rectangleId, 0, 0, kNoId);
  }

  if (m_page >= 0) {
    if (const isoobjFontAttrib* numberFont = poolObject<isoobjFontAttrib>(styleGuide.getPageNumberFontId())) {
      const uint16_t numberHeight = numberFont->GetCharHeight();
      const uint16_t numberWidth = static_cast<uint16_t>(7 * numberFont->GetCharWidth());
      m_pageNumberId = takeObjectId(m_pool, "setup-page number");
      if (makeText(m_pool, m_pageNumberId, numberWidth, numberHeight, numberFont->getObjectId(),
                   fitted(pageText(m_page, m_pageCount), kPageTextLength), kNoId, 2) == nullptr) {
        m_pageNumberId = kNoId;
        return;
      }
      addChild(m_pageNumberId, static_cast<int16_t>(width - numberWidth), 0, kNoId);
    }
  }
  addChild(m_titleId, static_cast<int16_t>((static_cast<int32_t>(width) - titleWidth) / 2),
           static_cast<int16_t>((static_cast<int32_t>(headerHeight) - titleHeight) / 2), kNoId);
}

isoobjOutputString* UtWidgetSetupPageHeader::title() const { return poolObject<isoobjOutputString>(m_titleId); }
isoobjOutputString* UtWidgetSetupPageHeader::pageNumber() const { return poolObject<isoobjOutputString>(m_pageNumberId); }

void UtWidgetSetupPageHeader::setPageNumber(int page, int pageCount) {
  m_page = page;
  m_pageCount = pageCount;
  if (isoobjOutputString* number = pageNumber())
    number->SetValue(bytesOf(fitted(pageText(page, pageCount), kPageTextLength)), kPageTextLength);
}

bool UtWidgetSetupPageHeader::sendPageNumber(int page, int pageCount) {
  m_page = page;
  m_pageCount = pageCount;
  isoobjOutputString* number = pageNumber();
  if (number == nullptr) return false;
  const std::string text = fitted(pageText(page, pageCount), number->GetOwnLength());
  number->SetText(bytesOf(text), static_cast<uint16_t>(text.size()), 0);
  return commandChangeStringValue(m_pageNumberId, text.data(), text.size());
}

void UtWidgetSetupPageHeader::setTitle(const std::string& text) {
  if (isoobjOutputString* t = title()) t->SetValue(bytesOf(text), static_cast<uint16_t>(text.size()));
}

bool UtWidgetSetupPageHeader::sendTitle(const std::string& text) {
  isoobjOutputString* t = title();
  if (t == nullptr) return commandChangeStringValue(m_titleId, text.data(), text.size());
  // A title on a String Variable shows the variable: the text goes there. The VT keeps the
  // length of what it changes, so the local object takes the text as the VT will show it.
  if (auto* variable = poolObject<isoobjStringVariable>(t->GetVariableReference())) {
    const std::string shown = fitted(text, variable->getLength());
    variable->SetText(bytesOf(shown), static_cast<uint16_t>(shown.size()), 0);
    return commandChangeStringValue(variable->getObjectId(), shown.data(), shown.size());
  }
  const std::string shown = fitted(text, t->GetOwnLength());
  t->SetText(bytesOf(shown), static_cast<uint16_t>(shown.size()), 0);
  return commandChangeStringValue(m_titleId, shown.data(), shown.size());
}

// ---------------------------------------------------------------- contents

isoobjRectangle* UtWidgetSetupPageContents::s_pBackground = nullptr;
uint16_t UtWidgetSetupPageContents::s_backgroundId = kNoId;

UtWidgetSetupPageContents::UtWidgetSetupPageContents(ObjectPool& pool, const std::string& maskName,
                                                     const std::string& widgetName, int index, int layout,
                                                     bool visible, bool innerVisible)
    : UtWidgetBase(pool, maskName, widgetName) {
  const uint32_t rows = layout == 0 || layout == 1 ? 12 : layout == 2 ? 7 : 1;
  const uint32_t columns = layout == 1 ? 2 : 1;
  const TIsoVtInfo& vt = pool.getVtInfo();
  const uint32_t header = getStyleGuide().getPageHeaderHeight();
  // A mask no higher than the header leaves no room (rather than a wrapped-round height).
  const uint32_t below = vt.dataMaskHeight > header ? vt.dataMaskHeight - header : 0;
  const uint16_t cellHeight = static_cast<uint16_t>(below / rows);
  uint32_t cellWidth = vt.dataMaskWidth / columns;
  if (columns * cellWidth < vt.dataMaskWidth) ++cellWidth;
  if (!createMainObject(static_cast<uint16_t>(cellWidth), cellHeight, visible)) return;
  if (!createInnerObject(static_cast<uint16_t>(cellWidth), cellHeight, 0, 0, innerVisible)) return;
  const uint16_t contentsId = takeObjectId(pool, "setup-page contents");
  if (contentsId == kNoId) return;

  if (s_pBackground == nullptr || poolObject<isoobjRectangle>(s_backgroundId) != s_pBackground) {
    s_pBackground = nullptr;
    s_backgroundId = kNoId;
    auto* line =
        makeObject<isoobjLineAttrib>(pool, "setup-page background line", uint8_t{0}, uint16_t{0xFFFF}, ISO_COLOUR{0});
    auto* fill = line != nullptr ? makeObject<isoobjFillAttrib>(pool, "setup-page background fill", uint8_t{2},
                                                                 getStyleGuide().getPageColour(), uint16_t{0xFFFF})
                                 : nullptr;
    auto* rectangle = fill != nullptr ? makeObject<isoobjRectangle>(pool, "setup-page background", vt.dataMaskWidth,
                                                                     vt.dataMaskHeight, line->getObjectId(), uint8_t{15},
                                                                     fill->getObjectId())
                                      : nullptr;
    if (rectangle == nullptr) return;
    s_pBackground = rectangle;
    s_backgroundId = rectangle->getObjectId();
  }
  isoobjContainer* contents = makeObjectWithId<isoobjContainer>(pool, contentsId, static_cast<uint16_t>(cellWidth),
                                                                cellHeight, index % 2 != 1);
  m_contentsId = contentsId;
  contents->AddChild(s_backgroundId, 0, 0, kNoId);
  addChild(contentsId, 0, 0, kNoId);
}

UtWidgetSetupPageContents::~UtWidgetSetupPageContents() {
  s_pBackground = nullptr;
  s_backgroundId = kNoId;
}

void UtWidgetSetupPageContents::placeIn(unsigned short parentId, short x, short y, int index) {
  // A cell not yet in the parent is added while the pool is built (the VT cannot add children).
  auto* parent = poolObject<isobaseChild>(parentId);
  if (parent != nullptr && !parent->HasChild(m_objectId) && !m_pool.isOnVt())
    addToParentById(parentId, x, y, kNoId);
  else
    moveInParent(parentId, x, y);
  const bool show = index % 2 == 1;
  if (isoobjContainer* contents = poolObject<isoobjContainer>(m_contentsId)) contents->setHidden(!show);
  // A pool still being built carries the state itself.
  if (m_contentsId != kNoId && m_pool.isOnVt()) commandHideShowObject(m_contentsId, show ? 1 : 0);
}

}  // namespace UtObjPool
