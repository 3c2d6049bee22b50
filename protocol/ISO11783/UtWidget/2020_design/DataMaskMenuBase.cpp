// The menu data mask: its fixed widgets, the reserved soft keys, the page layout and the page navigation.
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskMenuBase.h"

#include <algorithm>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconId.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/objpool/src/helpers/fontSizes.h"

namespace UtObjPool {

namespace {

constexpr const char* kCategory = "cDmMenuBase";

int32_t truncated(double value) { return static_cast<int32_t>(value); }
// A size that cannot be negative.
uint16_t unsignedSize(double value) { return value <= 0.0 ? 0 : static_cast<uint16_t>(static_cast<int32_t>(value)); }

uint16_t maskW(const ObjectPool& pool) { return pool.getVtInfo().dataMaskWidth; }
uint16_t maskH(const ObjectPool& pool) { return pool.getVtInfo().dataMaskHeight; }
const UtObjStyleGuide& styleOf(ObjectPool& pool) { return UtObjStyleGuide::get(pool); }

bool has(MenuBaseViewFlag flags, MenuBaseViewFlag flag) { return (flags & flag) == flag; }

int32_t rowCount(MenuBaseViewFlag flags, const libbase::TParam<unsigned int>& rows) {
  const int32_t fallback = has(flags, MBVF_SEVEN_ROWS) ? 7 : 6;
  if (!rows.isSet()) return fallback;
  return std::clamp(static_cast<int32_t>(rows.get()), 1, fallback);
}

int32_t rowHeightOf(const ObjectPool& pool, MenuBaseViewFlag flags) {
  return truncated(maskH(pool) * (has(flags, MBVF_SEVEN_ROWS) ? 0.117 : 0.134));
}

uint16_t headlineWidth(ObjectPool& pool) {
  return static_cast<uint16_t>(maskW(pool) - 2 * DataMaskMenuBase::scaledMargin(pool));
}
uint16_t headlineHeight(const ObjectPool& pool) { return unsignedSize(maskH(pool) * 0.05 - 2.0); }

// The largest font the VT has that fits the counter box's content area less two pixels.
uint32_t counterFontSize(ObjectPool& pool, const UtWidgetMenuBackground& box) {
  const int32_t room = static_cast<int32_t>(box.getInnerHeight()) - 2;
  return isoobjFontSizeForHeight(room > 0 ? static_cast<uint32_t>(room) : 0u, &pool);
}

}  // namespace

int32_t DataMaskMenuBase::scaledMargin(ObjectPool& pool) { return truncated(maskW(pool) * 0.03334); }

DataMaskMenuBase::DataMaskMenuBase(ObjectPool& pool, const std::string& name, MenuBaseViewFlag flags,
                                   libbase::TParam<unsigned int> rows)
    : DataMaskBase(pool, name, false, false),
      m_slotRefresh([this] { onRefresh(); }),
      m_slotNextPage([this] { onNextPage(); }),
      m_slotEntered([this] { onEntered(); }),
      m_defaultRows(has(flags, MBVF_SEVEN_ROWS) ? 7 : 6),
      m_rows(rowCount(flags, rows)),
      m_rowHeight(rowHeightOf(pool, flags)),
      m_headlineHeight(truncated(maskH(pool) * 0.116667)),
      m_margin(scaledMargin(pool)),
      m_headline(pool, name, "Headline     ", headlineWidth(pool), headlineHeight(pool),
                 styleOf(pool).getHeadlineColour(), 0, 1, 0xFFFF),
      m_pageNumBackgr(pool, name, "PageNumBackgr", unsignedSize(maskW(pool) * 0.1167), m_headline.getHeight(), true,
                      false, false),
      m_pageNumber(pool, name, "PageNumber   ", m_pageNumBackgr.getInnerWidth(), m_pageNumBackgr.getInnerHeight(),
                   styleOf(pool).getPageNumberColour(), counterFontSize(pool, m_pageNumBackgr), 0),
      m_clientBackgr(pool, name, "ClientBackgr ", static_cast<uint16_t>(maskW(pool) - 2 * m_margin),
                     static_cast<uint16_t>(m_rowHeight * m_rows), false, false, false),
      m_itemSize(m_clientBackgr.getInnerWidth(), static_cast<uint16_t>(m_rowHeight)),
      m_rowsPerPage(static_cast<unsigned int>(m_rows)),
      m_skNextPage(pool, name, "skNextPage", kIconNextPage, 255),
      m_rowRefreshesItem(has(flags, MBVF_ROW_REFRESHES_ITEM)),
      m_resetPageOnEnter(!has(flags, MBVF_KEEP_PAGE)) {
  const uint16_t W = maskW(pool);
  const uint16_t H = maskH(pool);
  m_headline.setJustification(4);
  m_pageNumBackgr.addInnerChildWidget(m_pageNumber, 0, 0);
  m_pageNumBackgr.hide();

  const int16_t y0 = static_cast<int16_t>(truncated((m_headlineHeight - m_headline.getHeight()) * 0.5));
  addWidget(m_headline, static_cast<int16_t>(m_margin), y0, kNoId);
  addWidget(m_pageNumBackgr, static_cast<int16_t>(W - m_margin - m_pageNumBackgr.getWidth()), y0, kNoId);
  const int32_t yc = has(flags, MBVF_CLIENT_BOTTOM) ? truncated(H - 1.5 * m_margin - m_clientBackgr.getHeight())
                                                    : m_headlineHeight;
  addWidget(m_clientBackgr, static_cast<int16_t>(m_margin), static_cast<int16_t>(yc), kNoId);

  for (int32_t r = 0; r < m_rows; ++r) {
    auto* row = new UtWidgetCustomObjectPointer(pool, name, "MenuItemPtr" + std::to_string(r), m_itemSize.width,
                                                m_itemSize.height);
    m_rowPointers.push_back(row);
    m_clientBackgr.addInnerChildWidget(*row, 0, static_cast<int16_t>(r * m_itemSize.height));
  }

  // The mask's own keys; a VT without soft keys gives no index (and the mask builds without them).
  const uint32_t k = getKeysPerColumn();
  struct TReserved {
    MenuBaseViewFlag flag;
    uint32_t mode;
    uint32_t n;
  };
  const TReserved reserved[] = {{MBVF_HOME, 2, 0},
                                {MBVF_BACK, 3, 0},
                                {MBVF_NEXT_PAGE, 3, 1},
                                {MBVF_MASTER_TOGGLE, 2, k > 0 ? k - 1 : 0}};
  for (const TReserved& r : reserved) {
    if (!has(flags, r.flag)) continue;
    const TIndex index = softkeyIndexBy(r.mode, r.n);
    if (index.isSet()) m_reservedSoftkeys[r.flag] = index.get();
  }
  if (const unsigned short* i = reservedIndex(MBVF_HOME)) DataMaskBase::assignSharedSoftkey("skHome", *i);
  if (const unsigned short* i = reservedIndex(MBVF_BACK)) DataMaskBase::assignSharedSoftkey("skBack", *i);
  if (const unsigned short* i = reservedIndex(MBVF_NEXT_PAGE)) DataMaskBase::assignSoftkey(&m_skNextPage, *i);
  if (const unsigned short* i = reservedIndex(MBVF_MASTER_TOGGLE))
    DataMaskBase::assignSharedSoftkey("skMasterToggle", *i);

  m_skNextPage.m_pressedSignal.connect(&m_slotNextPage);
  m_sigEnter.connect(&m_slotEntered);
}

DataMaskMenuBase::~DataMaskMenuBase() {
  m_pAlertBackgr.reset();
  m_pAlertSeparator.reset();
  m_pSubHeadline.reset();
  for (UtWidgetCustomObjectPointer* row : m_rowPointers) delete row;
  m_rowPointers.clear();
}

const unsigned short* DataMaskMenuBase::reservedIndex(MenuBaseViewFlag flag) const {
  const auto it = m_reservedSoftkeys.find(flag);
  return it != m_reservedSoftkeys.end() ? &it->second : nullptr;
}

std::vector<UtWidgetMenuItemBase*> DataMaskMenuBase::visibleItems() const {
  std::vector<UtWidgetMenuItemBase*> visible;
  for (UtWidgetMenuItemBase* item : m_items)
    if (item != nullptr && item->isVisible()) visible.push_back(item);
  return visible;
}

void DataMaskMenuBase::addMenuItem(UtWidgetMenuItemBase* item) {
  m_items.push_back(item);
  updatePage();
}

void DataMaskMenuBase::insertMenuItem(unsigned int position, UtWidgetMenuItemBase* item) {
  if (position < m_items.size())
    m_items.insert(m_items.begin() + position, item);
  else
    m_items.push_back(item);
  updatePage();
}

void DataMaskMenuBase::setRowsPerPage(unsigned int n) {
  const unsigned int limited = std::clamp(n, 1u, static_cast<unsigned int>(m_rows));
  if (limited == m_rowsPerPage) return;
  m_rowsPerPage = limited;
  updatePage();
}

unsigned int DataMaskMenuBase::updatePage() {
  std::vector<UtWidgetMenuItemBase*> visible;
  unsigned int count = 0;
  bool changed = true;
  while (changed) {
    m_pageSignal.emit(m_page);
    visible = visibleItems();
    count = static_cast<unsigned int>(visible.size());
    changed = false;
    if ((count == 0 || (count - 1) / m_rowsPerPage < m_page) && m_page != 0) {
      m_page = 0;
      changed = true;
    }
  }
  const unsigned int pages = (m_rowsPerPage + count - 1) / m_rowsPerPage;
  const unsigned short* nextIndex = reservedIndex(MBVF_NEXT_PAGE);
  if (pages < 2) {
    m_pageNumBackgr.hide();
    if (nextIndex != nullptr) assignDefaultSoftkey(*nextIndex);
  } else {
    m_pageNumBackgr.show();
    if (nextIndex != nullptr) DataMaskBase::assignSoftkey(&m_skNextPage, *nextIndex);
  }
  m_pageNumber.setSecondValue(static_cast<double>(pages));
  m_pageNumber.setFirstValue(static_cast<double>(m_page + 1));

  const unsigned int first = m_page * m_rowsPerPage;
  const unsigned int end = std::min(first + m_rowsPerPage, count);
  unsigned int i = first;
  for (UtWidgetCustomObjectPointer* row : m_rowPointers) {
    if (i < end) {
      UtWidgetMenuItemBase* item = visible[i];
      bool suppress = true;
      if (i + 1 < end) suppress = visible[i + 1]->hidesSeparatorAbove();
      row->showWidget(item, m_rowRefreshesItem);
      if (suppress)
        item->hideSeparator();
      else
        item->showSeparator();
      item->refresh(true);
      ++i;
    } else {
      row->clear();
    }
  }
  return static_cast<unsigned int>(m_itemSize.height) * (i - first);
}

void DataMaskMenuBase::showPage(unsigned int page) {
  m_page = page;
  updatePage();
}

void DataMaskMenuBase::previousPage() {
  if (m_page > 0) {
    showPage(m_page - 1);
    return;
  }
  const unsigned int count = static_cast<unsigned int>(visibleItems().size());
  const unsigned int pages = (count + m_rowsPerPage - 1) / m_rowsPerPage;
  showPage(pages > 0 ? pages - 1 : 0);
}

void DataMaskMenuBase::showItemPage(const UtWidgetMenuItemBase* item) {
  unsigned int before = 0;
  if (item != nullptr) {
    for (const UtWidgetMenuItemBase* entry : m_items) {
      if (entry == item) break;
      if (entry != nullptr && entry->isVisible()) ++before;
    }
  }
  m_page = before / m_rowsPerPage;
  updatePage();
}

void DataMaskMenuBase::showPositionPage(unsigned int position) {
  unsigned int before = 0;
  for (unsigned int p = 0; p < position && p < m_items.size(); ++p)
    if (m_items[p] != nullptr && m_items[p]->isVisible()) ++before;
  m_page = before / m_rowsPerPage;
  updatePage();
}

void DataMaskMenuBase::onNextPage() {
  ++m_page;
  updatePage();
}

void DataMaskMenuBase::onEntered() {
  if (m_resetPageOnEnter) m_page = 0;
  updatePage();
}

void DataMaskMenuBase::setSubHeadline() {
  ObjectPool& pool = getObjectPool();
  if (m_pSubHeadline || pool.getState() != ObjectPool::kStateBuilding) return;
  m_pSubHeadline = std::make_unique<UtWidgetCustomStringValue>(pool, getName(), "SubHeadline", m_headline.getWidth(),
                                                               m_headline.getHeight(),
                                                               styleOf(pool).getHeadlineColour(), 0, 1, 0xFFFF);
  const TIsoPos pos = getWidgetPosition(m_clientBackgr);
  m_pSubHeadline->setJustification(3);
  m_pSubHeadline->setValue(std::string(30, ' '));
  addWidget(*m_pSubHeadline, pos.x, static_cast<int16_t>(truncated(pos.y - m_pSubHeadline->getHeight() * 1.3334)),
            kNoId);
}

void DataMaskMenuBase::setSubHeadlineText(const std::string& text) {
  setSubHeadline();
  if (m_pSubHeadline) m_pSubHeadline->setValue(text);
}

void DataMaskMenuBase::setSubHeadlineTextTranslate(const std::string& key) {
  setSubHeadline();
  if (m_pSubHeadline) m_pSubHeadline->setValueTranslate(key);
}

void DataMaskMenuBase::addClientAlert() {
  ObjectPool& pool = getObjectPool();
  if (m_pAlertBackgr || pool.getState() != ObjectPool::kStateBuilding) return;
  const UtObjStyleGuide& style = styleOf(pool);
  const uint16_t width = static_cast<uint16_t>(maskW(pool) - 2 * m_margin);
  m_pAlertBackgr = std::make_unique<UtWidgetMenuBackground>(pool, getName(), "ClientAlertBackgr ", width,
                                                            static_cast<uint16_t>(m_rowHeight * m_rows), false, false,
                                                            true);
  m_pAlertBackgr->setHighlightColour(style.getAlertColour());
  m_pAlertSeparator = std::make_unique<UtWidgetCustomPolyLine>(pool, getName(), "AlertSeparator    ",
                                                               m_pAlertBackgr->getWidth(), 1,
                                                               style.getAlertSeparatorColour(), 0xFFFF, 1,
                                                               std::vector<TIsoPos>());
  m_pAlertSeparator->setPoints({TIsoPos(0, 0), TIsoPos(static_cast<int16_t>(m_pAlertBackgr->getWidth()), 0)}, 0);
  m_clientBackgr.addChildWidgetAt(*m_pAlertBackgr, 0, 0, false);
  m_clientBackgr.addChildWidgetAt(*m_pAlertSeparator, 0, -1, true);
}

void DataMaskMenuBase::setAlertRows(unsigned int n) {
  if (!m_pAlertBackgr) return;
  const int32_t height = static_cast<int32_t>(n) * m_rowHeight;
  m_pAlertBackgr->setHeight(static_cast<uint16_t>(height));
  m_clientBackgr.moveChildWidgetTo(*m_pAlertSeparator, TIsoPos(0, static_cast<int16_t>(height - 1)));
}

bool DataMaskMenuBase::checkSkIxReserved(TIndex index) const {
  if (!index.isSet()) return false;
  for (const auto& entry : m_reservedSoftkeys) {
    if (entry.second != index.get()) continue;
    CDEBUG_STREAM(LEV_WARNING, kCategory, "Softkey index is reserved: " << index.get());
    return true;
  }
  return false;
}

bool DataMaskMenuBase::addSoftkey(UtWidgetSoftkey* key, uint32_t page, uint32_t row, uint32_t column) {
  return assignSoftkey(key, TIndex(softkeyIndex(page, row, column)));
}

bool DataMaskMenuBase::assignSharedSoftkey(const std::string& name, TIndex index) {
  if (checkSkIxReserved(index)) return false;
  return DataMaskBase::assignSharedSoftkey(name, index);
}

bool DataMaskMenuBase::assignSharedSoftkeyAt(const std::string& name, uint32_t page, uint32_t row, uint32_t column) {
  if (checkSkIxReserved(TIndex(softkeyIndex(page, row, column)))) return false;
  return DataMaskBase::assignSharedSoftkeyAt(name, page, row, column);
}

bool DataMaskMenuBase::assignSoftkey(UtWidgetSoftkey* key, TIndex index) {
  if (checkSkIxReserved(index)) return false;
  return DataMaskBase::assignSoftkey(key, index);
}

bool DataMaskMenuBase::refresh() {
  bool r = DataMaskBase::refresh();
  r = m_headline.refresh(true) && r;
  r = m_pageNumber.refresh(true) && r;
  r = m_clientBackgr.refresh(true) && r;
  r = m_pageNumBackgr.refresh(true) && r;
  for (UtWidgetCustomObjectPointer* row : m_rowPointers) r = row->refresh(true) && r;
  if (m_pSubHeadline) m_pSubHeadline->refresh(true);
  if (m_pAlertBackgr) m_pAlertBackgr->refresh(true);
  if (m_pAlertSeparator) m_pAlertSeparator->refresh(true);
  return r;
}

}  // namespace UtObjPool
