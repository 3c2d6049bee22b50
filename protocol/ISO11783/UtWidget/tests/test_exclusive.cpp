// The mutually exclusive widgets: show macros that hide every other client, select with its forced show, the pointer widget's alternatives, and a pool without macro ids.
#include <doctest/doctest.h>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

// The Hide/Show commands of a macro, as its packed record carries them.
std::vector<Bytes> macroCommands(ObjectPool& pool, uint16_t macroId) {
  isoobjMacro* macro = pool.getObject<isoobjMacro>(macroId);
  REQUIRE(macro != nullptr);
  Bytes record(macro->GetPackedSize());
  macro->Pack(record.data());
  std::vector<Bytes> out;
  for (size_t at = 5; at + 8 <= record.size(); at += 8) out.emplace_back(record.begin() + at, record.begin() + at + 8);
  return out;
}

struct TClients {
  TUnitVt vt;
  UtWidgetMutualExclusive group{vt.pool, "M", "group", 100, 50};
  UtWidgetCustomContainer a{vt.pool, "M", "a", 100, 50, 1};
  UtWidgetCustomContainer b{vt.pool, "M", "b", 100, 50, 0};
  UtWidgetCustomContainer c{vt.pool, "M", "c", 100, 50, 0};
  TClients() {
    REQUIRE(group.addClient(&a));
    REQUIRE(group.addClient(&b));
    REQUIRE(group.addClient(&c));
  }
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("every client's show macro hides every other client whatever the order of adding") {
    TClients t;
    const uint16_t a = t.a.getObjectId(), b = t.b.getObjectId(), c = t.c.getObjectId();
    CHECK(macroCommands(t.vt.pool, t.group.getMacroId(0)) == std::vector<Bytes>{hideShow(b, false), hideShow(c, false)});
    CHECK(macroCommands(t.vt.pool, t.group.getMacroId(1)) == std::vector<Bytes>{hideShow(a, false), hideShow(c, false)});
    CHECK(macroCommands(t.vt.pool, t.group.getMacroId(2)) == std::vector<Bytes>{hideShow(a, false), hideShow(b, false)});
    // Run on show (event 3), and placed at (0, 0) in the group's container.
    const auto ref = t.b.getMainObject()->GetMacro(0);
    CHECK(ref.eventId == 3);
    CHECK(ref.macroId == t.group.getMacroId(1));
    CHECK(t.group.getMainObject()->GetChildCount() == 3);
    CHECK(t.group.getMainObject()->GetChildPosition(c) == TIsoPos(0, 0));
    CHECK_FALSE(t.group.addClient(nullptr));
    // The same widget twice gets no commands for itself.
    UtWidgetMutualExclusive twice(t.vt.pool, "M", "twice", 0, 0);
    REQUIRE(twice.addClient(&t.a));
    REQUIRE(twice.addClient(&t.a));
    CHECK(macroCommands(t.vt.pool, twice.getMacroId(1)).empty());
  }

  TEST_CASE("select shows its client with a forced command and the others follow the macro locally") {
    TClients t;
    t.group.select(0);
    for (UtWidgetBase* w : std::initializer_list<UtWidgetBase*>{&t.group, &t.a, &t.b, &t.c}) w->refresh(true);
    t.vt.upload();
    // Selecting the shown client still sends its Hide/Show: the VT may have hidden it by a macro.
    size_t from = t.vt.mark();
    CHECK(t.group.select(0) == 0);
    CHECK(t.group.refresh(true));
    CHECK(t.vt.since(from) == std::vector<Bytes>{hideShow(t.a.getObjectId(), true)});
    // A hidden client: its macro hides the others on the VT, and locally too.
    from = t.vt.mark();
    CHECK(t.group.select(2) == 2);
    CHECK(t.group.refresh(true));
    CHECK(t.vt.since(from) == std::vector<Bytes>{hideShow(t.c.getObjectId(), true)});
    CHECK(t.c.isVisible());
    CHECK_FALSE(t.a.isVisible());
    CHECK_FALSE(t.b.isVisible());
    CHECK_FALSE(t.a.isChanged());
    // Out of range: nothing; next wraps round; hideSelected hides with a forced command.
    CHECK(t.group.select(3) == 2);
    CHECK(t.group.selectNext() == 0);
    from = t.vt.mark();
    CHECK(t.group.hideSelected() == 0);
    CHECK(t.group.refresh(true));
    CHECK(t.vt.since(from) == std::vector<Bytes>{hideShow(t.a.getObjectId(), false)});
  }

  TEST_CASE("a client for which no macro id is left stays out of the group") {
    TUnitVt vt;
    UtWidgetMutualExclusive group(vt.pool, "M", "group", 10, 10);
    UtWidgetCustomContainer a(vt.pool, "M", "a", 10, 10, 1);
    while (vt.pool.GetFreeMacroId() != kNoId) {
    }
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    CHECK_FALSE(group.addClient(&a));
    const std::string log = capture.finish();
    CHECK(group.getClientCount() == 0);
    CHECK(a.getMainObject()->GetMacroCount() == 0);
    CHECK(group.getMainObject()->GetChildCount() == 0);
    CHECK(log.find("client a not added, no macro id left") != std::string::npos);
  }

  TEST_CASE("the pointer widget points at the selected alternative with one numeric value") {
    TUnitVt vt;
    UtWidgetMutualExclusivePtr ptr(vt.pool, "M", "ptr", 60, 30);
    UtWidgetCustomContainer x(vt.pool, "M", "x", 60, 30, 1);
    ptr.addClientWidget(&x);
    ptr.addClientId(777);
    std::vector<unsigned> changes;
    libbase::Slot<unsigned int> seen([&](unsigned int i) { changes.push_back(i); });
    ptr.indexChanged.connect(&seen);
    CHECK(ptr.select(0) == 0);
    CHECK(changes.empty());  // the first select only points
    CHECK(ptr.getCurrentWidget() == &x);
    ptr.refresh(true);
    vt.upload();
    auto* pointer = vt.pool.getObject<isoobjObjPointer>(ptr.getPointerId());
    REQUIRE(pointer != nullptr);
    CHECK(pointer->GetValue() == x.getObjectId());

    size_t from = vt.mark();
    CHECK(ptr.select(1) == 1);
    CHECK(ptr.refresh(true));
    CHECK(changes == std::vector<unsigned>{1});
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(ptr.getPointerId(), 777)});
    from = vt.mark();
    ptr.select(1);
    CHECK(ptr.refresh(true));
    CHECK(changes.size() == 1);
    CHECK(vt.since(from).empty());

    // showClient leaves the index: next goes on from it, and wraps.
    UtWidgetCustomContainer other(vt.pool, "M", "other", 60, 30, 1);
    ptr.showClient(&other);
    CHECK(ptr.getCurrentId() == other.getObjectId());
    CHECK(ptr.getSelectedIndex() == 1);
    CHECK(ptr.selectNext() == 0);
    ptr.nextSlot.emit();
    CHECK(ptr.getSelectedIndex() == 1);
    CHECK(ptr.pointToNothing() == 1);
    CHECK(pointer->GetValue() == kNoId);
    // A refused pointer change is sent with the next refresh.
    vt.link->refuseSends = true;
    CHECK_FALSE(ptr.refresh(true));
    vt.link->refuseSends = false;
    from = vt.mark();
    CHECK(ptr.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(ptr.getPointerId(), kNoId)});
  }

  TEST_CASE("a pointer widget without a size is its Object Pointer alone") {
    TUnitVt vt;
    UtWidgetMutualExclusivePtr ptr(vt.pool, "M", "keys", 0, 0);
    CHECK(ptr.getMainObject() == nullptr);
    CHECK(ptr.getObjectId() == ptr.getPointerId());
    CHECK(vt.pool.getObject<isoobjObjPointer>(ptr.getPointerId()) != nullptr);
    CHECK(ptr.selectNext() == 0);  // no alternatives
  }
}
