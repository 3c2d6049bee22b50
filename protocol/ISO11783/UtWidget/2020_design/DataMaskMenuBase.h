// The menu data mask of the 2020 screens: a headline, a page counter in a box at the top right and a client area of equal rows, each row an object pointer to one menu item, so that a page change only re-points the rows.
//
// The mask keeps up to four soft keys for itself (home, back, next page, master toggle) on
// indices no other key may take, and can add a sub-headline above the client area and an alert
// band over its top rows. Sizes follow the data mask's width W and height H: margin 0.033 W,
// headline band 0.117 H, rows of 0.134 H (seven rows: 0.117 H). Every widget and object is made
// while the pool is being built; afterwards only values, visibility and the rows' targets change.
//
// The menu items belong to the derived mask, which must keep them alive while they are listed,
// and refresh them in its own refresh (as the debug-log page does): a row on a page not shown yet
// would otherwise hand its build-time records to the VT the first time it is shown.
// Main event thread only; the connections carry no thread context.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuBackground.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBase.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/src/objectpointer/UtWidgetCustomObjectPointer.h"
#include "protocol/ISO11783/UtWidget/src/polyline/UtWidgetCustomPolyLine.h"
#include "protocol/ISO11783/UtWidget/src/ratio/UtWidgetCustomRatio.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/softkeyIcon/UtWidgetSoftkeyIcon.h"
#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"

namespace UtObjPool {

enum MenuBaseViewFlag : unsigned int {
  MBVF_NONE = 0x00,
  MBVF_HOME = 0x01,                 // "skHome" on the first key of the first column
  MBVF_BACK = 0x02,                 // "skBack" on the first key of the second column
  MBVF_NEXT_PAGE = 0x04,            // the own "skNextPage" on the second key of the second column
  MBVF_MASTER_TOGGLE = 0x08,        // "skMasterToggle" on the last key of the first column
  MBVF_SEVEN_ROWS = 0x10,           // 7 rows of 0.117 H instead of 6 of 0.134 H
  MBVF_CLIENT_BOTTOM = 0x20,        // the client area at the bottom instead of below the headline
  MBVF_KEEP_PAGE = 0x40,            // entering the mask keeps the page (else: the first page)
  MBVF_ROW_REFRESHES_ITEM = 0x80,   // a row pointer refreshes its item with itself
};

inline MenuBaseViewFlag operator|(MenuBaseViewFlag a, MenuBaseViewFlag b) {
  return static_cast<MenuBaseViewFlag>(static_cast<unsigned int>(a) | static_cast<unsigned int>(b));
}
inline MenuBaseViewFlag operator&(MenuBaseViewFlag a, MenuBaseViewFlag b) {
  return static_cast<MenuBaseViewFlag>(static_cast<unsigned int>(a) & static_cast<unsigned int>(b));
}

class DataMaskMenuBase : public DataMaskBase {
public:
  // rows: the number of rows, limited to 1..6 (1..7 with MBVF_SEVEN_ROWS); unset: 6 (7). No page
  // is laid out yet: adding items does it.
  DataMaskMenuBase(ObjectPool& pool, const std::string& name, MenuBaseViewFlag flags,
                   libbase::TParam<unsigned int> rows);
  ~DataMaskMenuBase() override;

  libbase::Signal<unsigned int> m_pageSignal;  // the page index, on every pass of updatePage
  libbase::Slot<> m_slotRefresh;               // updatePage
  libbase::Slot<> m_slotNextPage;              // the next page (fed by "skNextPage")
  libbase::Slot<> m_slotEntered;               // the mask became the active one

  // The size the derived mask gives its menu items.
  const TIsoSize& getItemSize() const { return m_itemSize; }
  void addMenuItem(UtWidgetMenuItemBase* item);
  // In front of list position position when it exists, else appended.
  void insertMenuItem(unsigned int position, UtWidgetMenuItemBase* item);
  // Limited to 1..rows; lays the page out only when the value changed.
  void setRowsPerPage(unsigned int n);
  // Lays out the current page (page 0 when it does not exist); the height of the filled rows.
  unsigned int updatePage();
  void showPage(unsigned int page);
  // Past the last page: the first.
  void nextPage() { showPage(m_page + 1); }
  // Before the first page: the last.
  void previousPage();
  // The page of the item (counting visible items only); null: page 0.
  void showItemPage(const UtWidgetMenuItemBase* item);
  void showPositionPage(unsigned int position);

  void setHeadline(const std::string& text) { m_headline.setValue(text); }
  void setHeadlineTranslate(const std::string& key) { m_headline.setValueTranslate(key); }
  // Only while the pool is being built, once.
  void setSubHeadline();
  void setSubHeadlineText(const std::string& text);
  void setSubHeadlineTextTranslate(const std::string& key);
  // The alert band over the client area; only while the pool is being built, once.
  void addClientAlert();
  // The band n rows high, its line at its lower edge.
  void setAlertRows(unsigned int n);

  bool showMasterToggle(bool show) { return showSharedSoftkey("skMasterToggle", show); }
  bool hideMasterToggle() { return hideSharedSoftkey("skMasterToggle"); }
  // True (and a warning) when the index is set and kept for one of the mask's own keys.
  bool checkSkIxReserved(TIndex index) const;
  static int32_t scaledMargin(ObjectPool& pool);

  bool refresh() override;
  // Refused on a reserved index.
  bool addSoftkey(UtWidgetSoftkey* key, uint32_t page, uint32_t row, uint32_t column) override;
  virtual bool assignSharedSoftkey(const std::string& name, TIndex index);
  virtual bool assignSharedSoftkeyAt(const std::string& name, uint32_t page, uint32_t row, uint32_t column);
  virtual bool assignSoftkey(UtWidgetSoftkey* key, TIndex index);

  // ---- read-outs ----
  unsigned int getPage() const { return m_page; }
  unsigned int getRows() const { return m_rows; }
  unsigned int getRowsPerPage() const { return m_rowsPerPage; }
  int32_t getRowHeight() const { return m_rowHeight; }
  int32_t getMargin() const { return m_margin; }
  const std::map<unsigned int, unsigned short>& getReservedSoftkeys() const { return m_reservedSoftkeys; }
  const std::vector<UtWidgetMenuItemBase*>& getItems() const { return m_items; }
  const std::vector<UtWidgetCustomObjectPointer*>& getRowPointers() const { return m_rowPointers; }
  UtWidgetCustomStringValue& getHeadline() { return m_headline; }
  UtWidgetCustomStringValue* getSubHeadline() const { return m_pSubHeadline.get(); }
  UtWidgetMenuBackground& getPageNumberBox() { return m_pageNumBackgr; }
  UtWidgetCustomRatio& getPageNumber() { return m_pageNumber; }
  UtWidgetMenuBackground& getClientBackground() { return m_clientBackgr; }
  UtWidgetMenuBackground* getAlertBackground() const { return m_pAlertBackgr.get(); }
  UtWidgetCustomPolyLine* getAlertSeparator() const { return m_pAlertSeparator.get(); }
  UtWidgetSoftkeyIcon& getNextPageSoftkey() { return m_skNextPage; }

private:
  void onRefresh() { updatePage(); }
  void onNextPage();
  void onEntered();
  // The visible entries of the list, in list order.
  std::vector<UtWidgetMenuItemBase*> visibleItems() const;
  const unsigned short* reservedIndex(MenuBaseViewFlag flag) const;

  unsigned int m_defaultRows;
  int32_t m_rows;
  int32_t m_rowHeight;
  int32_t m_headlineHeight;
  int32_t m_margin;
  UtWidgetCustomStringValue m_headline;
  std::unique_ptr<UtWidgetCustomStringValue> m_pSubHeadline;
  UtWidgetMenuBackground m_pageNumBackgr;
  UtWidgetCustomRatio m_pageNumber;
  UtWidgetMenuBackground m_clientBackgr;
  std::unique_ptr<UtWidgetMenuBackground> m_pAlertBackgr;
  std::unique_ptr<UtWidgetCustomPolyLine> m_pAlertSeparator;
  TIsoSize m_itemSize;
  std::vector<UtWidgetMenuItemBase*> m_items;
  std::vector<UtWidgetCustomObjectPointer*> m_rowPointers;
  unsigned int m_page = 0;
  unsigned int m_rowsPerPage;
  UtWidgetSoftkeyIcon m_skNextPage;
  std::map<unsigned int, unsigned short> m_reservedSoftkeys;
  bool m_rowRefreshesItem;
  bool m_resetPageOnEnter;
};

}  // namespace UtObjPool
