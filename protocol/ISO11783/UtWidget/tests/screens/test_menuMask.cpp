// The menu data mask at the pool: its layout on 480 and 240 pixels, the pages of the rows, the counter and the next-page key, the reserved soft-key indices, entering the mask and a VT without soft keys.
#include <doctest/doctest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/2020_design/DataMaskMenuBase.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"

using namespace UtObjPool;
using namespace widgetunit;
using screenunit::TScreenVt;

namespace {

class TRow : public UtWidgetMenuItemBase {
public:
  TRow(ObjectPool& pool, const std::string& mask, const std::string& name, const TIsoSize& size)
      : UtWidgetMenuItemBase(pool, mask, name, size.width, size.height, false) {}
};

// A menu that owns its rows, as every derived mask does.
class TMenu : public DataMaskMenuBase {
public:
  TMenu(ObjectPool& pool, const std::string& name, MenuBaseViewFlag flags, unsigned items,
        libbase::TParam<unsigned int> rows = libbase::TParam<unsigned int>())
      : DataMaskMenuBase(pool, name, flags, rows), m_pageSlot([this](unsigned int p) { pages.push_back(p); }) {
    for (unsigned i = 0; i < items; ++i) {
      rows_.emplace_back(new TRow(pool, name, "Item" + std::to_string(i), getItemSize()));
      addMenuItem(rows_.back().get());
    }
    m_pageSignal.connect(&m_pageSlot);
    constructDone();
  }
  TRow& row(unsigned i) { return *rows_.at(i); }
  // The item each row pointer shows (-1: none), top row first.
  std::vector<int> shown() const {
    std::vector<int> out;
    for (const UtWidgetCustomObjectPointer* p : getRowPointers()) {
      int found = -1;
      for (size_t i = 0; i < rows_.size(); ++i)
        if (p->getValue() == rows_[i]->getObjectId()) found = static_cast<int>(i);
      out.push_back(found);
    }
    return out;
  }
  std::vector<unsigned int> pages;

private:
  std::vector<std::unique_ptr<TRow>> rows_;
  libbase::Slot<unsigned int> m_pageSlot;
};

std::pair<int64_t, int64_t> counter(DataMaskMenuBase& menu) {
  ObjectPool& pool = menu.getObjectPool();
  auto* first = pool.getObject<isoobjOutputNumber>(menu.getPageNumber().getFirstNumberId());
  auto* second = pool.getObject<isoobjOutputNumber>(menu.getPageNumber().getSecondNumberId());
  REQUIRE(first != nullptr);
  REQUIRE(second != nullptr);
  return {static_cast<int64_t>(first->GetRawValue()) - 1000000000, static_cast<int64_t>(second->GetRawValue()) - 1000000000};
}

std::pair<int64_t, int64_t> ratio(int64_t a, int64_t b) { return {a, b}; }

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the menu's headline - counter box - client area and rows on 480 and 240 pixels") {
    struct TCase {
      uint16_t mask;
      MenuBaseViewFlag flags;
      int margin;
      TIsoSize headline;
      TIsoPos headlineAt;
      TIsoSize box;
      TIsoPos boxAt;
      TIsoSize client;
      TIsoPos clientAt;
      unsigned rows;
      TIsoSize item;
      TIsoPos subAt;
    };
    const TCase cases[] = {
        {480, MBVF_NONE, 16, {448, 22}, {16, 17}, {56, 22}, {408, 17}, {448, 384}, {16, 56}, 6, {432, 64}, {16, 26}},
        {480, MBVF_CLIENT_BOTTOM, 16, {448, 22}, {16, 17}, {56, 22}, {408, 17}, {448, 384}, {16, 72}, 6, {432, 64},
         {16, 42}},
        {480, MBVF_SEVEN_ROWS, 16, {448, 22}, {16, 17}, {56, 22}, {408, 17}, {448, 392}, {16, 56}, 7, {432, 56},
         {16, 26}},
        {240, MBVF_NONE, 8, {224, 10}, {8, 9}, {28, 10}, {204, 9}, {224, 192}, {8, 28}, 6, {216, 32}, {8, 14}},
    };
    for (const TCase& c : cases) {
      CAPTURE(c.mask);
      CAPTURE(static_cast<unsigned>(c.flags));
      TScreenVt vt(6, c.mask);
      auto* menu = new TMenu(vt.pool, "Menu", c.flags, 0);
      CHECK(menu->getMargin() == c.margin);
      CHECK(menu->getHeadline().getSize() == c.headline);
      CHECK(menu->getWidgetPosition(menu->getHeadline()) == c.headlineAt);
      CHECK(menu->getPageNumberBox().getSize() == c.box);
      CHECK(menu->getWidgetPosition(menu->getPageNumberBox()) == c.boxAt);
      CHECK(menu->getClientBackground().getSize() == c.client);
      CHECK(menu->getWidgetPosition(menu->getClientBackground()) == c.clientAt);
      REQUIRE(menu->getRowPointers().size() == c.rows);
      CHECK(menu->getItemSize() == c.item);
      for (unsigned r = 0; r < c.rows; ++r)
        CHECK(menu->getClientBackground().getInnerObject()->GetChildPosition(
                  menu->getRowPointers()[r]->getObjectId()) == TIsoPos(0, static_cast<int16_t>(r * c.item.height)));
      menu->setSubHeadlineText("Sub");
      REQUIRE(menu->getSubHeadline() != nullptr);
      CHECK(menu->getWidgetPosition(*menu->getSubHeadline()) == c.subAt);
      CHECK(menu->getSubHeadline()->getValue() == "Sub");
    }
  }

  TEST_CASE("the row count is limited to the mask's rows") {
    TScreenVt vt;
    for (const auto& c : {std::pair<unsigned, size_t>{0, 1}, {4, 4}, {9, 6}}) {
      auto* menu = new TMenu(vt.pool, "Rows" + std::to_string(c.first), MBVF_NONE, 0, c.first);
      CHECK(menu->getRowPointers().size() == c.second);
    }
    auto* seven = new TMenu(vt.pool, "Seven", MBVF_SEVEN_ROWS, 0, 9u);
    CHECK(seven->getRowPointers().size() == 7);
  }

  TEST_CASE("thirteen items on six rows: three pages - the counter - wrapping both ways") {
    TScreenVt vt;
    auto* menu = new TMenu(vt.pool, "Menu", MBVF_NEXT_PAGE, 13);
    CHECK(menu->shown() == std::vector<int>{0, 1, 2, 3, 4, 5});
    CHECK(menu->getPageNumberBox().isVisible());
    CHECK(counter(*menu) == ratio(1, 3));
    // Every row's separator shows but the page's last one.
    CHECK(menu->row(0).getSeparator().isVisible());
    CHECK_FALSE(menu->row(5).getSeparator().isVisible());

    menu->showPage(2);
    CHECK(menu->shown() == std::vector<int>{12, -1, -1, -1, -1, -1});
    CHECK(counter(*menu) == ratio(3, 3));
    CHECK(menu->updatePage() == 64);
    menu->pages.clear();
    menu->m_slotNextPage.emit();
    CHECK(menu->pages == std::vector<unsigned int>{3, 0});
    CHECK(menu->getPage() == 0);
    CHECK(counter(*menu) == ratio(1, 3));
    menu->previousPage();
    CHECK(menu->getPage() == 2);
    menu->previousPage();
    CHECK(menu->getPage() == 1);
    CHECK(menu->shown() == std::vector<int>{6, 7, 8, 9, 10, 11});

    // Hidden items count nowhere: the items behind move up, the page's new last row loses its line.
    menu->row(7).hide();
    menu->updatePage();
    CHECK(menu->shown() == std::vector<int>{6, 8, 9, 10, 11, 12});
    CHECK_FALSE(menu->row(12).getSeparator().isVisible());
    CHECK(menu->row(11).getSeparator().isVisible());
    menu->row(0).hide();
    menu->row(1).hide();
    menu->showItemPage(&menu->row(10));  // 7 visible items in front of it (2-6, 8, 9): page 1
    CHECK(menu->getPage() == 1);
    menu->showItemPage(&menu->row(8));  // 5 in front: page 0
    CHECK(menu->getPage() == 0);
    menu->showPositionPage(10);  // 7 visible among the first 10: page 1
    CHECK(menu->getPage() == 1);
    menu->showItemPage(nullptr);
    CHECK(menu->getPage() == 0);
  }

  TEST_CASE("one page hides the counter and puts the blank key on the next-page index - a second page the next-page key") {
    TScreenVt vt;
    auto* menu = new TMenu(vt.pool, "Menu", MBVF_NEXT_PAGE, 6);
    const unsigned short next = menu->getReservedSoftkeys().at(MBVF_NEXT_PAGE);
    CHECK(next == 4);
    CHECK_FALSE(menu->getPageNumberBox().isVisible());
    CHECK(menu->getSlotWidget(next) == vt.key("skBlank"));
    CHECK(counter(*menu) == ratio(1, 1));
    TRow seventh(vt.pool, "Menu", "Seventh", menu->getItemSize());
    menu->addMenuItem(&seventh);
    CHECK(menu->getPageNumberBox().isVisible());
    CHECK(counter(*menu) == ratio(1, 2));
    CHECK(menu->getSlotWidget(next) == &menu->getNextPageSoftkey());
    // Pressing the key (its activated signal) turns the page.
    menu->getNextPageSoftkey().m_pressedSignal.emit();
    CHECK(menu->getPage() == 1);
    CHECK(menu->shown() == std::vector<int>{-1, -1, -1, -1, -1, -1});  // the seventh is no TMenu row
    CHECK(menu->getRowPointers()[0]->getValue() == seventh.getObjectId());
    seventh.hide();
    menu->updatePage();
    CHECK(menu->getPage() == 0);
    menu->insertMenuItem(0, nullptr);  // null entries are skipped
    CHECK(menu->shown() == std::vector<int>{0, 1, 2, 3, 4, 5});
    UtObjPool::DataMaskBase::deleteAll();  // before seventh goes
  }

  TEST_CASE("no visible item: page 0 - no counter box - every row cleared - the counter 1 and 0") {
    TScreenVt vt;
    auto* menu = new TMenu(vt.pool, "Menu", MBVF_NONE, 2);
    menu->row(0).hide();
    menu->row(1).hide();
    menu->showPage(1);
    CHECK(menu->getPage() == 0);
    CHECK(menu->shown() == std::vector<int>(6, -1));
    CHECK_FALSE(menu->getPageNumberBox().isVisible());
    CHECK(counter(*menu) == ratio(1, 0));
    CHECK(menu->updatePage() == 0);
  }

  TEST_CASE("rows per page are limited to 1..rows and only a change lays the page out") {
    TScreenVt vt;
    auto* menu = new TMenu(vt.pool, "Menu", MBVF_NONE, 8);
    menu->pages.clear();
    menu->setRowsPerPage(6);
    CHECK(menu->pages.empty());
    menu->setRowsPerPage(0);
    CHECK(menu->getRowsPerPage() == 1);
    CHECK(menu->shown() == std::vector<int>{0, -1, -1, -1, -1, -1});
    CHECK(counter(*menu) == ratio(1, 8));
    menu->setRowsPerPage(20);
    CHECK(menu->getRowsPerPage() == 6);
    CHECK(menu->pages.size() == 2);
  }

  TEST_CASE("the reserved soft-key indices by the VT's keys - and keys refused on them") {
    struct TCase {
      uint8_t keys;
      int home, back, next, master;  // -1: none
    };
    for (const TCase c : {TCase{6, 0, 3, 4, 2}, TCase{10, 0, 5, 6, 4}, TCase{4, 0, 4, 5, 3}, TCase{0, -1, -1, -1, -1}}) {
      CAPTURE(unsigned{c.keys});
      TScreenVt vt(c.keys);
      auto* menu = new TMenu(vt.pool, "Menu", MBVF_HOME | MBVF_BACK | MBVF_NEXT_PAGE | MBVF_MASTER_TOGGLE, 13);
      const auto& reserved = menu->getReservedSoftkeys();
      auto at = [&](MenuBaseViewFlag f) { return reserved.count(f) != 0 ? int{reserved.at(f)} : -1; };
      CHECK(at(MBVF_HOME) == c.home);
      CHECK(at(MBVF_BACK) == c.back);
      CHECK(at(MBVF_NEXT_PAGE) == c.next);
      CHECK(at(MBVF_MASTER_TOGGLE) == c.master);
      if (c.keys == 0) {
        CHECK(menu->getSlotCount() == 0);  // built without keys
        continue;
      }
      CHECK(menu->getSlotWidget(static_cast<uint32_t>(c.home)) == vt.key("skHome"));
      CHECK(menu->getSlotWidget(static_cast<uint32_t>(c.back)) == vt.key("skBack"));
      CHECK(menu->getSlotWidget(static_cast<uint32_t>(c.next)) == &menu->getNextPageSoftkey());
      CHECK(menu->getSlotWidget(static_cast<uint32_t>(c.master)) == vt.key("skMasterToggle"));
    }

    TScreenVt vt;
    auto* menu = new TMenu(vt.pool, "Menu", MBVF_HOME | MBVF_BACK | MBVF_NEXT_PAGE | MBVF_MASTER_TOGGLE, 0);
    UtWidgetSoftkey own(vt.pool, "Menu", "Own", 7);
    Cdebug::getInstance().setRuleLevel("cDmMenuBase", LEV_WARNING, true);
    const std::string log = icontest::logOf([&] {
      CHECK_FALSE(menu->assignSoftkey(&own, DataMaskBase::TIndex(4)));
      CHECK_FALSE(menu->assignSharedSoftkey("skBlank", DataMaskBase::TIndex(0)));
      CHECK_FALSE(menu->addSoftkey(&own, 0, 2, 0));  // index 2
      CHECK_FALSE(menu->assignSharedSoftkeyAt("skBlank", 0, 0, 1));  // index 3
    });
    CHECK(icontest::count(log, "Softkey index is reserved: 4") == 1);
    CHECK(icontest::count(log, "Softkey index is reserved: ") == 4);
    CHECK(menu->assignSoftkey(&own, DataMaskBase::TIndex(1)));
    CHECK_FALSE(menu->checkSkIxReserved(DataMaskBase::TIndex()));
    CHECK(menu->hideMasterToggle());
    CHECK_FALSE(vt.key("skMasterToggle")->isVisible());
    UtObjPool::DataMaskBase::deleteAll();  // before own goes
  }

  TEST_CASE("entering the menu returns it to the first page unless it keeps its page") {
    for (const bool keep : {false, true}) {
      CAPTURE(keep);
      TScreenVt vt;
      auto* menu = new TMenu(vt.pool, "Menu", keep ? MBVF_KEEP_PAGE : MBVF_NONE, 13);
      menu->showPage(1);
      menu->pages.clear();
      menu->m_sigEnter.emit();
      CHECK(menu->getPage() == (keep ? 1u : 0u));
      CHECK(menu->pages.size() == 1);
    }
  }

  TEST_CASE("the alert band covers the client area until it is given rows sub-headline and band only while building") {
    TScreenVt vt;
    auto* menu = new TMenu(vt.pool, "Menu", MBVF_NONE, 3);
    menu->setAlertRows(2);  // no band yet: nothing
    menu->addClientAlert();
    UtWidgetMenuBackground* band = menu->getAlertBackground();
    REQUIRE(band != nullptr);
    CHECK(band->getSize() == TIsoSize(448, 384));
    UtWidgetMenuBackground& client = menu->getClientBackground();
    CHECK(client.getChildPosition(*menu->getAlertSeparator()) == TIsoPos(0, -1));
    // Beneath the rows (in front of the content area), the line over them.
    std::vector<uint16_t> order;
    for (uint32_t i = 0; i < client.getMainObject()->GetChildCount(); ++i)
      order.push_back(client.getMainObject()->GetChildAt(i));
    const auto place = [&](uint16_t id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    CHECK(place(band->getObjectId()) + 1 == place(client.getInnerObjectId()));
    CHECK(place(menu->getAlertSeparator()->getObjectId()) == static_cast<long>(order.size()) - 1);
    menu->setAlertRows(2);
    CHECK(band->getHeight() == 128);
    CHECK(client.getChildPosition(*menu->getAlertSeparator()) == TIsoPos(0, 127));
    menu->addClientAlert();
    CHECK(menu->getAlertBackground() == band);

    menu->refresh();
    vt.upload();
    menu->setSubHeadlineText("late");
    CHECK(menu->getSubHeadline() == nullptr);
    menu->addClientAlert();
    CHECK(menu->getAlertBackground() == band);
  }
}
