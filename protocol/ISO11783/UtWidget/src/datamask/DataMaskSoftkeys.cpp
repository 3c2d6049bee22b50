// The data mask's soft keys: numbered slots over soft-key pages, shared keys by name, the blank key, the more key stepping through the pages.
//
// With one page, slot i is key i of the page. From the second page on, every page holds one
// slot less and ends with the more key: with 6 soft keys page 0 shows slots 0-4, page 1 slots
// 5-9, page 2 slots 10-14. The VT's number of soft keys is read again at each use.
#include <algorithm>
#include <cstdio>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskObjects.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/storage/UtWidgetStorage.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"

namespace UtObjPool {

namespace {
constexpr const char* kDatamask = "cDatamask";
constexpr const char* kMenuBase = "cDmMenuBase";
constexpr const char* kMaskBase = "cDataMaskBase";
// More slots than any screen offers (a few pages of keys), few enough that a wrong index cannot
// fill the pool with slots and pages.
constexpr uint32_t kMaxSoftkeySlots = 256;

// An index computed in 32 bits, kept beyond every slot when it does not fit in 16: a large page
// or key number must not wrap round to a small slot that holds another key.
unsigned short slotNumber(uint64_t index) {
  return static_cast<unsigned short>(std::min<uint64_t>(index, 0xFFFF));
}
}  // namespace

uint8_t DataMaskBase::vtSoftkeys() const { return getObjectPool().getVtSoftkeyCount(); }

uint32_t DataMaskBase::getColumnCount() const { return vtSoftkeys() < 6 ? 1 : 2; }

uint32_t DataMaskBase::getKeysPerColumn() const { return vtSoftkeys() / getColumnCount(); }

unsigned short DataMaskBase::softkeysPerPage(unsigned short pageCount) {
  if (pageCount == 0) return static_cast<unsigned short>(m_keysPerPage);
  const unsigned short keys = vtSoftkeys();
  if (pageCount == 1) return keys;
  return keys > 0 ? static_cast<unsigned short>(keys - 1) : 0;
}

unsigned short DataMaskBase::softkeyIndex(uint32_t page, uint32_t row, uint32_t column) const {
  const uint64_t keys = vtSoftkeys();
  const uint64_t perPage = keys > 0 ? keys - 1 : 0;
  return slotNumber(page * perPage + uint64_t{column} * getKeysPerColumn() + row);
}

DataMaskBase::TIndex DataMaskBase::softkeyIndexBy(uint32_t mode, uint32_t n) {
  switch (mode) {
    case 0:
      return TIndex();
    case 1: {
      const uint32_t slots = getSlotCount();
      for (uint32_t i = 0; i < slots; ++i)
        if (!m_skAssigned.get(i)) return TIndex(static_cast<unsigned short>(i));
      return TIndex(static_cast<unsigned short>(slots));
    }
    case 2:
    case 3: {
      // A VT without soft keys has no columns: no index rather than a division by zero.
      const uint32_t k = getKeysPerColumn();
      if (k == 0) {
        CDEBUG_STREAM(LEV_WARNING, kDatamask,
                      "Soft key index of mode " << mode << " not available: the VT reports no soft keys (mask '"
                                                << getName() << "')");
        return TIndex();
      }
      const uint64_t index = (n % k) + uint64_t{softkeysPerPage(0)} * (n / k) + (mode == 3 ? k : 0);
      return TIndex(slotNumber(index));
    }
    default:
      return TIndex(0);
  }
}

uint16_t DataMaskBase::getPageId(uint32_t page) const {
  return page < m_pages.size() ? m_pages[page]->getObjectId() : kNoId;
}

UtWidgetBase* DataMaskBase::getSlotWidget(uint32_t index) const {
  return index < m_skSlots.size() ? m_skSlots[index]->getCurrentWidget() : nullptr;
}

UtWidgetSoftkey* DataMaskBase::findSharedSoftkey(const std::string& name) const {
  UtWidgetStorage* storage = getObjectPool().getWidgetStorage();
  if (storage == nullptr) return nullptr;
  return dynamic_cast<UtWidgetSoftkey*>(storage->getWidget(name));
}

// ---------------------------------------------------------------- pages and slots

bool DataMaskBase::addSoftkeyPage() {
  ObjectPool& pool = getObjectPool();
  if (!pool.isState(ObjectPool::kStateBuilding) || m_keysPerPage < 2) return false;
  const size_t n = m_pages.size();
  isoobjSoftkeyMask* page =
      makeObject<isoobjSoftkeyMask>(pool, "soft-key page", getStyleGuide().getSoftkeyMaskColour());
  if (page == nullptr) return false;
  m_pages.push_back(page);
  const uint16_t moreId = m_pSkMore != nullptr ? m_pSkMore->getObjectId() : kNoId;
  if (n == 0) {
    if (auto* mask = dynamic_cast<TDataMaskObject*>(m_pMask)) mask->setSoftKeyMaskLocal(page->getObjectId());
    else if (auto* alarm = dynamic_cast<TAlarmMaskObject*>(m_pMask)) alarm->setSoftKeyMaskLocal(page->getObjectId());
  } else if (n == 1) {
    m_keysPerPage = vtSoftkeys() > 0 ? vtSoftkeys() - 1u : 0u;
    if (moreId != kNoId) {
      // Page 0's last slot gives way to the more key. Ids run out for good once they do, so a
      // slot without an Object Pointer is the last of page 0's children, and the key follows them.
      const bool placed = m_keysPerPage < m_skSlots.size() && m_skSlots[m_keysPerPage]->getPointerId() != kNoId;
      if (placed) m_pages[0]->SetChildIdAt(m_keysPerPage, moreId);
      else m_pages[0]->AddChild(moreId, 0, 0, kNoId);
    }
  }
  for (uint32_t i = static_cast<uint32_t>(n) * m_keysPerPage; i < static_cast<uint32_t>(n + 1) * m_keysPerPage; ++i) {
    if (i >= m_skSlots.size()) {
      char name[16];
      std::snprintf(name, sizeof name, "SkPtr%02u", i);
      auto* slot = new UtWidgetMutualExclusivePtr(pool, getName(), name, 0, 0);
      m_skSlots.push_back(slot);
      if (m_pSkBlank != nullptr) slot->showClient(m_pSkBlank);
    }
    // A slot that got no Object Pointer (no id left) is no child: never one under 0xFFFF.
    if (m_skSlots[i]->getPointerId() != kNoId) page->AddChild(m_skSlots[i]->getPointerId(), 0, 0, kNoId);
  }
  if (n > 0 && moreId != kNoId) page->AddChild(moreId, 0, 0, kNoId);
  const uint32_t keys = m_keysPerPage * static_cast<uint32_t>(m_pages.size());
  if (keys != m_skSlots.size())
    CDEBUG_STREAM(LEV_CRITICAL, kDatamask,
                  "Soft key list mismatch! datamask: '" << getName() << "' nPtr = " << m_skSlots.size()
                                                        << ", nSk = " << keys);
  return true;
}

bool DataMaskBase::ensureSoftkeySlots(uint32_t count) {
  if (m_skSlots.size() < count && getObjectPool().isState(ObjectPool::kStateBuilding)) {
    bool added = true;
    while (m_skSlots.size() < count && added) added = addSoftkeyPage();
    return added;
  }
  return m_skSlots.size() >= count;
}

bool DataMaskBase::ensureSoftkeyPages(uint32_t count) {
  if (m_pages.size() < count && getObjectPool().isState(ObjectPool::kStateBuilding)) {
    bool added = true;
    while (m_pages.size() < count && added) added = addSoftkeyPage();
    return added;
  }
  return m_pages.size() >= count;
}

// ---------------------------------------------------------------- assigning keys

bool DataMaskBase::assignSoftkey(UtWidgetSoftkey* key, TIndex index) {
  if (!index.isSet()) return false;
  const uint32_t i = index.value();
  if (i >= kMaxSoftkeySlots) {
    CDEBUG_STREAM(LEV_CRITICAL, kDatamask,
                  "Invalid soft key index (" << i << ") A mask has at most " << kMaxSoftkeySlots
                                             << " soft keys. datamask: '" << getName() << "'");
    return false;
  }
  ensureSoftkeySlots(i + 1);
  if (i < m_skSlots.size()) {
    m_skSlots[i]->showClient(key);
    m_skAssigned.set(i, true);
    return true;
  }
  CDEBUG_STREAM(LEV_CRITICAL, kDatamask,
                "Invalid soft key index (" << i
                                           << ") All soft keys must be created before uploading the object pool.");
  return false;
}

bool DataMaskBase::assignSharedSoftkey(const std::string& name, TIndex index) {
  UtWidgetSoftkey* key = findSharedSoftkey(name);
  if (key == nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kMenuBase, "Shared soft key not found: " << name);
    return false;
  }
  return assignSoftkey(key, index);
}

bool DataMaskBase::assignSharedSoftkeyAt(const std::string& name, uint32_t page, uint32_t row, uint32_t column) {
  return assignSharedSoftkey(name, TIndex(softkeyIndex(page, row, column)));
}

bool DataMaskBase::addSoftkey(UtWidgetSoftkey* key, uint32_t page, uint32_t row, uint32_t column) {
  return assignSoftkey(key, TIndex(softkeyIndex(page, row, column)));
}

bool DataMaskBase::assignDefaultSoftkey(TIndex index) {
  if (m_pSkBlank == nullptr) return false;
  return assignSoftkey(m_pSkBlank, index);
}

bool DataMaskBase::assignDefaultSoftkeyAt(uint32_t page, uint32_t row, uint32_t column) {
  return assignDefaultSoftkey(TIndex(softkeyIndex(page, row, column)));
}

bool DataMaskBase::assignRepeatedSharedSoftkey(const std::string& name, uint32_t row, uint32_t column) {
  UtWidgetSoftkey* key = findSharedSoftkey(name);
  if (key == nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kMenuBase, "Shared soft key not found: " << name);
    return false;
  }
  bool all = true;
  const uint32_t pages = getPageCount();
  for (uint32_t page = 0; page < pages; ++page) {
    all = addSoftkey(key, page, row, column) && all;
    // A key on every page is no content of a page.
    if (m_emptyKeyIds.empty() || m_emptyKeyIds.back() != key->getObjectId()) m_emptyKeyIds.push_back(key->getObjectId());
  }
  return all;
}

bool DataMaskBase::showSharedSoftkey(const std::string& name, bool show) {
  UtWidgetSoftkey* key = findSharedSoftkey(name);
  if (key == nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kMenuBase, "Shared soft key not found: " << name);
    return false;
  }
  if (show) key->show();
  else key->hide();
  return true;
}

// ---------------------------------------------------------------- paging

bool DataMaskBase::skPageIsEmpty(uint32_t page) {
  if (page >= m_pages.size()) return true;
  const uint32_t perPage = softkeysPerPage(0);
  const uint32_t first = page * perPage;
  const uint32_t last = std::min<uint32_t>(first + perPage, static_cast<uint32_t>(m_skSlots.size()));
  bool empty = true;
  for (uint32_t i = first; i < last && empty; ++i) {
    auto* key = dynamic_cast<UtWidgetSoftkey*>(m_skSlots[i]->getCurrentWidget());
    if (key == nullptr || !key->isVisible()) continue;
    if (std::find(m_emptyKeyIds.begin(), m_emptyKeyIds.end(), key->getObjectId()) == m_emptyKeyIds.end())
      empty = false;
  }
  if (Cdebug::getInstance().isEnabled(kMaskBase, LEV_DEBUG)) {
    char line[160];
    std::snprintf(line, sizeof line, "page %2u, skIx %3u to %3u of %3u. result: page is %s", page, first, last,
                  static_cast<unsigned>(m_skSlots.size()), empty ? "empty" : "not empty");
    Cdebug::getInstance().log(LEV_DEBUG, kMaskBase, __LINE__, __FILE__, "skPageIsEmpty", line);
  }
  return empty;
}

void DataMaskBase::nextSoftkeyPage() {
  const uint32_t pages = getPageCount();
  if (pages == 0) return;
  const uint32_t start = m_currentPage;
  uint32_t page = start;
  do {
    page = (page + 1) % pages;
  } while (page != start && skPageIsEmpty(page));
  m_currentPage = page;
  if (page == start) return;
  // The local mask keeps page 0: the packed pool always starts on the first page.
  commandChangeSoftKeyMask(m_isAlarm ? 2 : 1, getMaskId(), m_pages[page]->getObjectId());
}

}  // namespace UtObjPool
