// The object base classes: child lists, child events, reference checks, macro lists and the scaling entry points.
#include <doctest/doctest.h>

#include <vector>

#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {
std::vector<uint16_t> childIds(const isobaseChild& object) {
  std::vector<uint16_t> ids;
  for (const IsoItemChild* c = object.GetFirstChild(); c != nullptr; c = c->GetNextItem()) ids.push_back(c->childId);
  return ids;
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("children are added before an id and found and moved and removed by id and index") {
    isoobjContainer c(nullptr, 1, 10, 10, false);
    c.AddChild(3, 0, 0, kIsoNoObject);
    c.AddChild(5, 0, 0, kIsoNoObject);
    c.AddChild(7, TIsoPos(1, 1), 7);
    c.AddChild(9, TIsoPos(2, 2), 5);
    c.AddChild(4, TIsoPos(3, 3), 8);
    CHECK(childIds(c) == std::vector<uint16_t>{7, 3, 9, 5, 4});
    c.AddChild(3, 6, 6, kIsoNoObject);
    CHECK(c.FindChild(3, 2) == 5);
    CHECK(c.FindLastChild(3, 4) == 1);
    CHECK(c.FindChild(8, 0) == -1);
    TIsoPos position;
    CHECK(c.GetChildAt(2, &position) == 9);
    CHECK(position == TIsoPos(2, 2));
    CHECK(c.GetChildAt(6) == kIsoNoObject);
    CHECK(c.GetChildPosition(8) == TIsoPos(32767, 32767));
    CHECK(c.GetNthChildPosition(3, 1, position));
    CHECK(position == TIsoPos(6, 6));

    CHECK(c.SetChildPositionAt(3, 1, 8, 8));
    CHECK(c.GetChildPosition(3) == TIsoPos(0, 0));
    CHECK(c.MoveChild(3, TIsoPos(1, -1), false));
    CHECK(c.GetChildPosition(3) == TIsoPos(1, -1));
    CHECK(c.GetNthChildPosition(3, 1, position));
    CHECK(position == TIsoPos(9, 7));
    CHECK_FALSE(c.RemoveChildAt(3, 0));
    CHECK(c.RemoveChildAt(7, 0));
    CHECK(c.RemoveChild(3));  // both references
    CHECK(childIds(c) == std::vector<uint16_t>{9, 5, 4});
    CHECK(c.SetChildIdAt(0, 11));
    CHECK_FALSE(c.SetChildIdAt(3, 11));
    c.DeleteAllChildren();
    CHECK(c.GetChildCount() == 0);
  }

  TEST_CASE("child location and position events move a child and notify and refuse a stranger") {
    ObjectPool pool(0, 10, true);
    auto* c = new isoobjContainer(&pool, 1, 10, 10, false);
    c->AddChild(2, 10, 10, kIsoNoObject);
    pool.MergeNewObjects();
    TIsoEventObjPos move(kEvChangeChildLocation, 1, kIsoAnyType, 0, 2, TIsoPos(-3, 4));
    pool.HandleEvent(move);
    CHECK(move.IsHandled());
    CHECK(move.GetErrorBits() == 0);
    CHECK(c->GetChildPosition(2) == TIsoPos(7, 14));
    TIsoEventObjPos place(kEvChangeChildPosition, 1, kIsoAnyType, 0, 2, TIsoPos(0, 1));
    pool.HandleEvent(place);
    CHECK(c->GetChildPosition(2) == TIsoPos(0, 1));
    TIsoEventObjPos stranger(kEvChangeChildPosition, 1, kIsoAnyType, 0, 3, TIsoPos(0, 1));
    pool.HandleEvent(stranger);
    CHECK(stranger.GetErrorBits() == kErrInvalidAttribute);
    std::unique_ptr<TIsoEventBase> first(pool.GetNotification());
    std::unique_ptr<TIsoEventBase> second(pool.GetNotification());
    CHECK(first->GetCode() == kEvObjectChanged);
    CHECK(first->GetTargetId() == 2);
    CHECK(second->GetCode() == kEvChangeChildPosition);
    CHECK(pool.GetNotification() == nullptr);
  }

  TEST_CASE("reference checks record the first missing child only") {
    ObjectPool pool(0, 10, true);
    auto* mask = new isoobjDataMask(&pool, 1, kIsoNoObject, 1);
    mask->AddChild(2, 0, 0, kIsoNoObject);
    mask->AddChild(3, 0, 0, kIsoNoObject);
    mask->AddChild(4, 0, 0, kIsoNoObject);
    new isoobjContainer(&pool, 2, 1, 1, false);
    pool.MergeNewObjects();
    CHECK_FALSE(mask->CheckReferences(1));
    CHECK(pool.GetLastError(1).Count == 1);
    CHECK(pool.GetLastError(1).Error == ObjectPool::kErrorMissingChild);
    CHECK(pool.GetLastError(1).ObjId == 3);
    CHECK(pool.GetLastError(1).ObjType == 1);
    CHECK(pool.GetLastError(1).Parent == 1);
    isoobjContainer detached(nullptr, 5, 1, 1, false);
    CHECK_FALSE(detached.CheckReferences(0));  // no pool to look in
  }

  TEST_CASE("macro references grow by one beyond what a record reserved and keep their order") {
    isoobjContainer c(nullptr, 1, 10, 10, false);
    CHECK(c.Reserve(2));
    CHECK_FALSE(c.Reserve(2));
    CHECK_FALSE(c.Reserve(0));
    for (uint16_t i = 0; i < 5; ++i) REQUIRE(c.AddMacro(3 + i, i));
    CHECK(c.GetMacroCapacity() == 5);
    CHECK(c.GetMacroCount() == 5);
    CHECK(c.GetMacro(4).eventId == 7);
    CHECK(c.GetMacro(5).macroId == kIsoNoObject);
    CHECK(c.Reserve(3));  // clips the list
    CHECK(c.GetMacroCount() == 3);
    CHECK(c.GetMacro(2).macroId == 2);
  }

  TEST_CASE("scaling: child positions truncate toward zero and commands get their moves and positions scaled") {
    isoobjContainer c(nullptr, 1, 100, 50, false);
    c.AddChild(2, -3, 7, kIsoNoObject);
    CHECK(c.IsScalable());
    CHECK(c.ScaleBy(0.75f));
    CHECK(c.GetWidth() == 75);
    CHECK(c.GetHeight() == 37);
    CHECK(c.GetChildPosition(2) == TIsoPos(-2, 5));

    IsoPoolCodec::TIsoCommand move;
    move.functionCode = IsoPoolCodec::kChangeChildLocation;
    move.changeChildLocation.xChange = 137;
    move.changeChildLocation.yChange = 117;
    c.ScaleCommand(0.5f, TIsoPos(10, 0), move);
    CHECK(move.changeChildLocation.xChange == 132);
    CHECK(move.changeChildLocation.yChange == 122);
    IsoPoolCodec::TIsoCommand place;
    place.functionCode = IsoPoolCodec::kChangeChildPosition;
    place.changeChildPosition.x = 100;
    place.changeChildPosition.y = 51;
    c.ScaleCommand(0.5f, TIsoPos(10, 0), place);
    CHECK(place.changeChildPosition.x == 60);
    CHECK(place.changeChildPosition.y == 25);
    IsoPoolCodec::TIsoCommand size;
    size.functionCode = IsoPoolCodec::kChangeSize;
    size.changeSize.width = 100;
    size.changeSize.height = 51;
    c.ScaleCommand(0.5f, TIsoPos(10, 10), size);
    CHECK(size.changeSize.width == 50);
    CHECK(size.changeSize.height == 25);

    // A fixed object is never scaled, and the records' offsets reach only objects that use them.
    const TIsoScale records[2] = {{2.0f, 5, 5}, {3.0f, 7, 7}};
    isoobjContainer fixed(nullptr, 3, 10, 10, false);
    fixed.AddChild(2, 1, 1, kIsoNoObject);
    fixed.SetFixedSize(true);
    CHECK(fixed.ScaleWithRecords(records));
    CHECK(fixed.GetWidth() == 10);
    isoobjDataMask mask(nullptr, 4, kIsoNoObject, 1);
    mask.AddChild(2, 1, 1, kIsoNoObject);
    mask.SetSoftKeyArea(true);
    CHECK(mask.ScaleWithRecords(records));
    CHECK(mask.GetChildPosition(2) == TIsoPos(10, 10));
    isoobjContainer plain(nullptr, 5, 10, 10, false);
    plain.AddChild(2, 1, 1, kIsoNoObject);
    CHECK(plain.ScaleWithRecords(records));
    CHECK(plain.GetChildPosition(2) == TIsoPos(2, 2));
  }
}
