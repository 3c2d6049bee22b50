// The object-pointer widget: its Object Pointer as its own object or in a Container, redirection as one Change Numeric Value, a tracked widget refreshed with it, and a shown widget that is not its own.
#include <doctest/doctest.h>

#include <memory>

#include "protocol/ISO11783/UtWidget/src/objectpointer/UtWidgetCustomObjectPointer.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

// A prepared item: a plain widget with a Container of its own.
struct TItem : UtWidgetBase {
  TItem(ObjectPool& pool, const std::string& name) : UtWidgetBase(pool, "Menu", name) { createMainObject(80, 20, true); }
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the object pointer is the widget's object at 0 x 0, else the content of its Container") {
    TUnitVt vt;
    UtWidgetCustomObjectPointer bare(vt.pool, "Menu", "row0", 0, 0);
    REQUIRE(bare.getPointer() != nullptr);
    CHECK(bare.getObjectId() == bare.getPointer()->getObjectId());
    CHECK(bare.getMainObject() == nullptr);
    CHECK(bare.getPointer()->GetValue() == kNoId);
    CHECK(bare.getValue() == kNoId);

    UtWidgetCustomObjectPointer boxed(vt.pool, "Menu", "row1", 100, 50);
    REQUIRE(boxed.getMainObject() != nullptr);
    CHECK(boxed.getObjectId() == boxed.getMainObject()->getObjectId());
    CHECK(boxed.getSize() == TIsoSize(100, 50));
    CHECK(boxed.getMainObject()->GetChildCount() == 1);
    CHECK(boxed.getMainObject()->GetChildPosition(boxed.getPointer()->getObjectId()) == TIsoPos(0, 0));
    CHECK(boxed.getPointer()->GetValue() == kNoId);
  }

  TEST_CASE("redirection is one Change Numeric Value; a tracked widget sends its own changes after it") {
    TUnitVt vt;
    UtWidgetCustomObjectPointer row(vt.pool, "Menu", "row", 100, 20);
    TItem a(vt.pool, "a"), b(vt.pool, "b");
    const uint16_t pointer = row.getPointer()->getObjectId();
    row.showWidget(&a, true);
    CHECK(row.getPointer()->GetValue() == a.getObjectId());
    CHECK(row.getShownWidget() == &a);
    row.refresh(true);  // while the pool is built: committed, nothing to send later
    a.refresh(true);
    b.refresh(true);
    vt.upload();
    size_t from = vt.mark();
    CHECK(row.refresh(true));
    CHECK(vt.since(from).empty());

    // Tracked: the pointer's value, then the shown widget's change, in one refresh.
    row.showWidget(&b, true);
    b.resize(TIsoSize(60, 20));
    CHECK(row.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(pointer, b.getObjectId()), changeSize(b.getObjectId(), 60, 20)});
    from = vt.mark();
    CHECK(row.refresh(true));
    CHECK(vt.since(from).empty());

    // Not tracked: only the value; the widget's change waits for its own refresh.
    row.showWidget(&a, false);
    CHECK(row.getShownWidget() == nullptr);
    a.resize(TIsoSize(70, 20));
    CHECK(row.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(pointer, a.getObjectId())});

    // setValue forgets the tracked widget; clear points at nothing.
    row.showWidget(&b, true);
    row.setValue(a.getObjectId());
    CHECK(row.getShownWidget() == nullptr);
    b.resize(TIsoSize(50, 20));
    from = vt.mark();
    CHECK(row.refresh(true));
    CHECK(vt.since(from).empty());  // the same id again, and b is no longer refreshed with it
    row.clear();
    CHECK(row.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(pointer, kNoId)});
    CHECK(row.getPointer()->GetValue() == kNoId);
  }

  // Run under AddressSanitizer: a refresh that touched a destroyed widget would be reported.
  TEST_CASE("the pointer does not own the widget it shows, and outlives it or dies first without harm") {
    TUnitVt vt;
    vt.upload();
    UtWidgetCustomObjectPointer row(vt.pool, "Menu", "row", 100, 20);
    {
      auto item = std::make_unique<TItem>(vt.pool, "gone");
      row.showWidget(item.get(), true);
      CHECK(row.getShownWidget() == item.get());
      item->resize(TIsoSize(10, 10));
    }  // a screen change: the item goes before the pointer is pointed elsewhere
    CHECK(row.getShownWidget() == nullptr);
    CHECK(row.refresh(true));
    row.discardChanges();
    row.clear();  // nothing left to disconnect from

    TItem kept(vt.pool, "kept");
    {
      UtWidgetCustomObjectPointer shortLived(vt.pool, "Menu", "short", 0, 0);
      shortLived.showWidget(&kept, true);
    }
    kept.disable();  // its enabled signal no longer reaches the destroyed pointer
    kept.enable();
    CHECK(kept.refresh(true));
  }

  TEST_CASE("without a free id there is no pointer and nothing under 0xFFFF") {
    TUnitVt vt;
    while (vt.pool.GetFreeObjectId() != kNoId) {
    }
    const size_t before = vt.pool.GetNewObjectTotal();
    std::unique_ptr<UtWidgetCustomObjectPointer> bare, boxed;
    const std::string log = icontest::logOf([&] {
      bare = std::make_unique<UtWidgetCustomObjectPointer>(vt.pool, "Menu", "bare", 0, 0);
      boxed = std::make_unique<UtWidgetCustomObjectPointer>(vt.pool, "Menu", "boxed", 20, 20);
    });
    CHECK(bare->getPointer() == nullptr);
    CHECK(bare->getObjectId() == kNoId);
    CHECK(boxed->getMainObject() == nullptr);
    CHECK(vt.pool.GetNewObjectTotal() == before);
    CHECK(log.find("No free object id left in the pool: object pointer not created") != std::string::npos);
    bare->setValue(300);
    CHECK(bare->getValue() == 300);
    vt.upload();
    CHECK(bare->refresh(true));  // a record without target sends nothing
  }
}
