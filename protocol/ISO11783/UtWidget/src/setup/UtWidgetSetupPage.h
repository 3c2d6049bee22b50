// Setup pages laid out on the full data mask: a header strip with a centred title and a page number such as 2/5, and content cells of the area below it (12, 7 or 1 rows, 1 or 2 columns) over one shared background.
//
// The header takes its fonts, height and the mask's width from the style guide and the pool's
// VT record; its title is an Output String of the pool (a given one, one on a given String
// Variable, or a new one). The page number is a field of 15 characters, the most its text
// has, so that any later number fits; texts are padded with blanks as the VT pads them, so the
// local object and the VT agree. setPageNumber and setTitle change the pool objects (while the
// pool is built); sendPageNumber and sendTitle tell the VT at once and keep the local objects
// the same. The content cells of a process share one mask-sized background rectangle, made
// anew for a new pool; destroying a cell forgets it.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"

class isoobjOutputString;
class isoobjRectangle;

namespace UtObjPool {

class UtWidgetSetupPageHeader : public UtWidgetBase {
public:
  // The characters of the page-number field.
  static constexpr size_t kPageTextLength = 15;

  // page below 0: no page number; pageCount below 1: the page alone.
  UtWidgetSetupPageHeader(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                          unsigned short titleObjectId, int page, int pageCount);
  // With a background of that colour behind the title.
  UtWidgetSetupPageHeader(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                          unsigned int backgroundColour, unsigned short titleObjectId, int page, int pageCount);
  ~UtWidgetSetupPageHeader() override = default;

  // "" for page 0 or below, "%i" without a page count, else "%i/%i"; at most 15 characters.
  static std::string pageText(int page, int pageCount);

  void setPageNumber(int page, int pageCount);
  // False when there is no page-number field or the VT client did not take the command.
  bool sendPageNumber(int page, int pageCount);
  bool sendPageNumber(int page) { return sendPageNumber(page, m_pageCount); }
  void setTitle(const std::string& text);
  bool sendTitle(const std::string& text);

  uint16_t getTitleObjectId() const { return m_titleId; }
  uint16_t getPageNumberObjectId() const { return m_pageNumberId; }
  uint16_t getBackgroundFillId() const { return m_backgroundFillId; }
  int getPage() const { return m_page; }
  int getPageCount() const { return m_pageCount; }

private:
  void setup(unsigned int backgroundColour);
  isoobjOutputString* title() const;
  isoobjOutputString* pageNumber() const;

  int m_page;
  int m_pageCount;
  uint16_t m_titleId;
  uint16_t m_pageNumberId = kNoId;
  uint16_t m_backgroundFillId = kNoId;
};

class UtWidgetSetupPageContents : public UtWidgetBase {
public:
  // layout 0 or 1: 12 rows (1: two columns), 2: 7 rows, any other: one cell. The contents
  // container is shown for an odd index.
  UtWidgetSetupPageContents(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, int index,
                            int layout, bool visible, bool innerVisible);
  ~UtWidgetSetupPageContents() override;

  // Moves the cell to (x, y) in the parent (sent at the next refresh; a cell not yet in the
  // parent is added to it while the pool is built) and shows or hides its contents by the
  // index at once (locally only while the pool is built).
  void placeIn(unsigned short parentId, short x, short y, int index);

  uint16_t getContentsId() const { return m_contentsId; }
  static uint16_t getSharedBackgroundId() { return s_backgroundId; }

private:
  uint16_t m_contentsId = kNoId;

  static isoobjRectangle* s_pBackground;
  static uint16_t s_backgroundId;
};

}  // namespace UtObjPool
