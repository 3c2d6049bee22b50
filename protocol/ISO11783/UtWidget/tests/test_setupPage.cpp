// Setup pages at the pool: the page text, the header's layout with each kind of title, the page number and title sent at run time, and the content cells with their shared background.
#include <doctest/doctest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/setup/UtWidgetSetupPage.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

Bytes stringValue(uint16_t id, const std::string& text) {
  Bytes out{179, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(text.size()),
            static_cast<uint8_t>(text.size() >> 8)};
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() < 8) out.push_back(0xFF);
  return out;
}

template <typename T>
T* poolObjectOf(ObjectPool& pool, uint16_t id) {
  return pool.getObject<T>(id);
}

const uint8_t* bytesOf(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

std::string textOf(const isoobjOutputString* s) {
  return std::string(reinterpret_cast<const char*>(s->GetOwnValue()), s->GetOwnLength());
}

// The children of a container as ids with positions.
std::vector<std::pair<uint16_t, TIsoPos>> childrenOf(const isoobjContainer* c) {
  std::vector<std::pair<uint16_t, TIsoPos>> out;
  for (uint32_t i = 0; i < c->GetChildCount(); ++i) {
    TIsoPos p;
    const uint16_t id = c->GetChildAt(i, &p);
    out.emplace_back(id, p);
  }
  return out;
}

// A guide whose page-number font is 8 pixels wide (size code 1, 8 x 8, fixed pitch).
UtObjStyleGuide& guideWithNarrowNumbers(ObjectPool& pool) {
  auto* guide = new UtObjStyleGuide(pool);  // the pool owns it
  guide->setup();
  REQUIRE(guide->setFontAttributes(guide->getPageNumberFontId(), {}, libbase::TParam<uint32_t>(1),
                                   libbase::TParam<uint32_t>(0), {}));
  return *guide;
}

struct TNoTitleFontGuide : UtObjStyleGuide {
  using UtObjStyleGuide::UtObjStyleGuide;
  uint16_t createPageTitleFont() override { return 0xFFFF; }
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("page text: the number alone, of a count, empty, and cut to 15 characters") {
    struct TCase {
      int page, count;
      const char* text;
    };
    for (const TCase c : {TCase{3, 7, "3/7"}, TCase{3, 0, "3"}, TCase{12, -4, "12"}, TCase{0, 5, ""},
                          TCase{-1, 3, ""}, TCase{INT_MIN, INT_MIN, ""}, TCase{INT_MAX, 0, "2147483647"},
                          TCase{INT_MAX, INT_MAX, "2147483647/2147"}, TCase{1, INT_MIN, "1"}}) {
      CAPTURE(c.page);
      CAPTURE(c.count);
      CHECK(UtWidgetSetupPageHeader::pageText(c.page, c.count) == c.text);
    }
  }

  TEST_CASE("a header across a 480 mask: background, page number at the right end, title centred on top") {
    TUnitVt vt;
    UtObjStyleGuide& guide = guideWithNarrowNumbers(vt.pool);
    REQUIRE(guide.getPageHeaderHeight() == 43);
    const uint16_t titleFont = guide.getPageTitleFontId();
    const uint16_t titleHeight = poolObjectOf<isoobjFontAttrib>(vt.pool, titleFont)->GetCharHeight();

    UtWidgetSetupPageHeader h(vt.pool, "Mask", "header", ISO_COLOUR{12}, 0x4321, 2, 5);
    isoobjContainer* main = h.getMainObject();
    REQUIRE(main != nullptr);
    CHECK(main->getSize() == TIsoSize(480, 43));
    CHECK_FALSE(main->isHidden());
    // The named id is not in the pool: a new Output String as wide as the mask.
    REQUIRE(h.getTitleObjectId() != 0x4321);
    auto* title = poolObjectOf<isoobjOutputString>(vt.pool, h.getTitleObjectId());
    REQUIRE(title != nullptr);
    CHECK(title->GetWidth() == 480);
    CHECK(title->GetHeight() == titleHeight);
    CHECK(title->GetFontAttributes() == titleFont);
    CHECK(title->GetVariableReference() == kNoId);
    CHECK(title->GetOptions() == 1);
    CHECK(title->GetJustification() == 1);

    auto* number = poolObjectOf<isoobjOutputString>(vt.pool, h.getPageNumberObjectId());
    REQUIRE(number != nullptr);
    CHECK(number->GetWidth() == 56);
    CHECK(number->GetHeight() == 8);
    CHECK(number->GetJustification() == 2);
    CHECK(textOf(number) == "2/5            ");

    auto* fill = poolObjectOf<isoobjFillAttrib>(vt.pool, h.getBackgroundFillId());
    REQUIRE(fill != nullptr);
    CHECK(fill->getFillColour() == 12);
    const auto children = childrenOf(main);
    REQUIRE(children.size() == 3);
    auto* background = poolObjectOf<isoobjRectangle>(vt.pool, children[0].first);
    REQUIRE(background != nullptr);
    CHECK(background->GetWidth() == 480);
    CHECK(background->GetHeight() == 43);
    CHECK(background->GetLineSuppression() == 15);
    CHECK(background->GetFillAttributes() == h.getBackgroundFillId());
    CHECK(children[0].second == TIsoPos(0, 0));
    CHECK(children[1] == std::make_pair(h.getPageNumberObjectId(), TIsoPos(424, 0)));
    CHECK(children[2] ==
          std::make_pair(h.getTitleObjectId(), TIsoPos(0, static_cast<int16_t>((43 - titleHeight) / 2))));
  }

  TEST_CASE("the title: a given Output String, one on a String Variable, or nothing for another object") {
    TUnitVt vt;
    guideWithNarrowNumbers(vt.pool);
    auto* given = makeObject<isoobjOutputString>(vt.pool, "given title", uint16_t{200}, uint16_t{20}, uint16_t{kNoId},
                                                 bytesOf("Setup"), uint16_t{5}, uint16_t{kNoId}, uint8_t{0},
                                                 uint8_t{0}, ISO_COLOUR{1});
    auto* variable = makeObject<isoobjStringVariable>(vt.pool, "title variable", bytesOf("Nozzles   "), uint16_t{10});
    auto* other = makeObject<isoobjContainer>(vt.pool, "not a text", uint16_t{10}, uint16_t{10}, false);

    UtWidgetSetupPageHeader onGiven(vt.pool, "Mask", "given", given->getObjectId(), 1, 0);
    CHECK(onGiven.getTitleObjectId() == given->getObjectId());
    CHECK(childrenOf(onGiven.getMainObject()).back() == std::make_pair(given->getObjectId(), TIsoPos(140, 11)));

    UtWidgetSetupPageHeader onVariable(vt.pool, "Mask", "variable", variable->getObjectId(), 1, 0);
    auto* shown = poolObjectOf<isoobjOutputString>(vt.pool, onVariable.getTitleObjectId());
    REQUIRE(shown != nullptr);
    CHECK(shown->GetVariableReference() == variable->getObjectId());
    CHECK(shown->GetWidth() == 480);

    UtWidgetSetupPageHeader onOther(vt.pool, "Mask", "other", other->getObjectId(), 1, 0);
    REQUIRE(onOther.getMainObject() != nullptr);
    CHECK(onOther.getMainObject()->GetChildCount() == 0);
    CHECK(onOther.getPageNumberObjectId() == kNoId);
    CHECK(onOther.getTitleObjectId() == other->getObjectId());

    // Page 0 still has its (empty) field; a page below 0 has none.
    UtWidgetSetupPageHeader pageZero(vt.pool, "Mask", "zero", kNoId, 0, 4);
    auto* zero = poolObjectOf<isoobjOutputString>(vt.pool, pageZero.getPageNumberObjectId());
    REQUIRE(zero != nullptr);
    CHECK(textOf(zero) == std::string(15, ' '));
    UtWidgetSetupPageHeader noPage(vt.pool, "Mask", "none", kNoId, -1, 4);
    CHECK(noPage.getPageNumberObjectId() == kNoId);
    CHECK(noPage.getMainObject()->GetChildCount() == 1);
    noPage.setPageNumber(2, 4);  // nothing to change
    CHECK(noPage.getPage() == 2);
  }

  TEST_CASE("without a title font the header makes nothing") {
    TUnitVt vt;
    (new TNoTitleFontGuide(vt.pool))->setup();
    const uint16_t next = vt.pool.getNextFreeObjectId();
    UtWidgetSetupPageHeader h(vt.pool, "Mask", "header", kNoId, 1, 2);
    CHECK(h.getMainObject() == nullptr);
    CHECK(h.getPageNumberObjectId() == kNoId);
    CHECK(vt.pool.getNextFreeObjectId() == next);
  }

  TEST_CASE("page number and title: set while building, sent at run time with the local objects alike") {
    TUnitVt vt;
    guideWithNarrowNumbers(vt.pool);
    auto* variable = makeObject<isoobjStringVariable>(vt.pool, "title variable", bytesOf("Nozzles   "), uint16_t{10});
    UtWidgetSetupPageHeader h(vt.pool, "Mask", "header", kNoId, 1, 3);
    UtWidgetSetupPageHeader v(vt.pool, "Mask", "onVariable", variable->getObjectId(), -1, 0);
    auto* number = poolObjectOf<isoobjOutputString>(vt.pool, h.getPageNumberObjectId());
    auto* title = poolObjectOf<isoobjOutputString>(vt.pool, h.getTitleObjectId());
    h.setPageNumber(2, 3);
    CHECK(textOf(number) == "2/3            ");
    h.setTitle("Boom");
    CHECK(textOf(title) == "Boom");
    h.refresh(true);
    v.refresh(true);
    vt.upload();

    size_t from = vt.mark();
    CHECK(h.sendPageNumber(3));
    CHECK(h.sendPageNumber(INT_MAX, INT_MAX));
    CHECK(h.getPageCount() == INT_MAX);
    CHECK(h.sendTitle("Pump"));
    CHECK(h.sendTitle("A title longer than the first"));  // cut to the length the VT holds
    CHECK(v.sendTitle("Sections"));                       // the variable gets it, filled to its 10
    CHECK(vt.since(from) == std::vector<Bytes>{stringValue(number->getObjectId(), "3/3            "),
                                               stringValue(number->getObjectId(), "2147483647/2147"),
                                               stringValue(title->getObjectId(), "Pump"),
                                               stringValue(title->getObjectId(), "A ti"),
                                               stringValue(variable->getObjectId(), "Sections  ")});
    CHECK(textOf(number) == "2147483647/2147");
    CHECK(textOf(title) == "A ti");
    CHECK(std::string(reinterpret_cast<const char*>(variable->getValue()), variable->getLength()) == "Sections  ");
    // A UTF-16 title goes with its zero bytes, filled with 16-bit blanks to the variable's 10.
    const std::string wide("\xFF\xFE\xA9\x03\x20\x00\x14\x04", 8);
    const std::string wideShown = wide + std::string(" \0", 2);
    from = vt.mark();
    CHECK(v.sendTitle(wide));
    CHECK(vt.since(from) == std::vector<Bytes>{stringValue(variable->getObjectId(), wideShown)});
    CHECK(std::string(reinterpret_cast<const char*>(variable->getValue()), variable->getLength()) == wideShown);

    // No page-number field: nothing is sent.
    from = vt.mark();
    CHECK_FALSE(v.sendPageNumber(1, 2));
    CHECK(vt.since(from).empty());
    CHECK(h.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("content cells: the layouts' sizes on a 480 x 480 mask, and contents shown by odd index") {
    TUnitVt vt;
    (new UtObjStyleGuide(vt.pool))->setup();
    struct TCase {
      int layout;
      TIsoSize size;
    };
    for (const TCase c : {TCase{0, TIsoSize(480, 36)}, TCase{1, TIsoSize(240, 36)}, TCase{2, TIsoSize(480, 62)},
                          TCase{5, TIsoSize(480, 437)}, TCase{-3, TIsoSize(480, 437)}}) {
      CAPTURE(c.layout);
      UtWidgetSetupPageContents cell(vt.pool, "Mask", "cell", 1, c.layout, true, false);
      CHECK(cell.getMainObject()->getSize() == c.size);
      CHECK(cell.getInnerObject()->getSize() == c.size);
      CHECK(cell.getInnerObject()->isHidden());
      CHECK(poolObjectOf<isoobjContainer>(vt.pool, cell.getContentsId())->getSize() == c.size);
    }
    for (const int index : {1, 3, 0, 2, -1}) {
      CAPTURE(index);
      UtWidgetSetupPageContents cell(vt.pool, "Mask", "cell", index, 2, false, true);
      CHECK(cell.getMainObject()->isHidden());
      CHECK(poolObjectOf<isoobjContainer>(vt.pool, cell.getContentsId())->isHidden() == (index % 2 != 1));
    }
  }

  TEST_CASE("content cells share one mask-sized background, made anew after a cell is destroyed or for a new pool") {
    TUnitVt vt;
    auto& guide = *new UtObjStyleGuide(vt.pool);
    guide.setup();
    auto first = std::make_unique<UtWidgetSetupPageContents>(vt.pool, "Mask", "a", 1, 1, true, true);
    const uint16_t shared = UtWidgetSetupPageContents::getSharedBackgroundId();
    auto* rectangle = poolObjectOf<isoobjRectangle>(vt.pool, shared);
    REQUIRE(rectangle != nullptr);
    CHECK(rectangle->GetWidth() == 480);
    CHECK(rectangle->GetHeight() == 480);
    CHECK(rectangle->GetLineSuppression() == 15);
    CHECK(poolObjectOf<isoobjFillAttrib>(vt.pool, rectangle->GetFillAttributes())->getFillColour() ==
          guide.getPageColour());
    UtWidgetSetupPageContents second(vt.pool, "Mask", "b", 2, 1, true, true);
    CHECK(UtWidgetSetupPageContents::getSharedBackgroundId() == shared);
    CHECK(childrenOf(poolObjectOf<isoobjContainer>(vt.pool, second.getContentsId())) ==
          std::vector<std::pair<uint16_t, TIsoPos>>{{shared, TIsoPos(0, 0)}});
    CHECK(childrenOf(second.getMainObject()) ==
          std::vector<std::pair<uint16_t, TIsoPos>>{{second.getInnerObjectId(), TIsoPos(0, 0)},
                                                    {second.getContentsId(), TIsoPos(0, 0)}});

    first.reset();
    CHECK(UtWidgetSetupPageContents::getSharedBackgroundId() == kNoId);
    UtWidgetSetupPageContents third(vt.pool, "Mask", "c", 1, 1, true, true);
    CHECK(UtWidgetSetupPageContents::getSharedBackgroundId() != shared);

    // A new pool that happens to hold something else under the shared id gets its own rectangle.
    TUnitVt other;
    (new UtObjStyleGuide(other.pool))->setup();
    UtWidgetSetupPageContents elsewhere(other.pool, "Mask", "d", 1, 1, true, true);
    auto* own = poolObjectOf<isoobjRectangle>(other.pool, UtWidgetSetupPageContents::getSharedBackgroundId());
    REQUIRE(own != nullptr);
    CHECK(childrenOf(poolObjectOf<isoobjContainer>(other.pool, elsewhere.getContentsId())).front().first ==
          own->getObjectId());
  }

  TEST_CASE("placeIn moves the cell locally at once, sends the position at refresh and the contents' state at once") {
    TUnitVt vt;
    (new UtObjStyleGuide(vt.pool))->setup();
    auto* page = makeObject<isoobjContainer>(vt.pool, "page", uint16_t{480}, uint16_t{437}, false);
    UtWidgetSetupPageContents cell(vt.pool, "Mask", "cell", 0, 2, true, true);
    // While the pool is built only the local objects change; the first placing adds the cell.
    size_t from = vt.mark();
    cell.placeIn(page->getObjectId(), 0, 20, 0);
    cell.placeIn(page->getObjectId(), 0, 62, 1);
    CHECK(page->GetChildCount() == 1);
    CHECK(page->GetChildPosition(cell.getObjectId()) == TIsoPos(0, 62));
    CHECK_FALSE(poolObjectOf<isoobjContainer>(vt.pool, cell.getContentsId())->isHidden());
    CHECK(vt.since(from).empty());
    cell.refresh(true);
    vt.upload();
    CHECK(vt.since(from).empty());

    from = vt.mark();
    cell.placeIn(page->getObjectId(), 0, 124, 2);
    CHECK(page->GetChildPosition(cell.getObjectId()) == TIsoPos(0, 124));
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(cell.getContentsId(), false)});
    CHECK(cell.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(cell.getContentsId(), false),
                                               childPosition(page->getObjectId(), cell.getObjectId(), 0, 124)});
  }
}
