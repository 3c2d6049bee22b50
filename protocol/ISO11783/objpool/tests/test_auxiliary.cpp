// Auxiliary control objects: their records, which child events reach their children, and their background colours.
#include <doctest/doctest.h>

#include "protocol/ISO11783/objpool/src/objects/isoobjAuxCtrlObjPtr.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxFunc.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxFuncType2.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxInput.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxInputType2.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/logText.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

TEST_SUITE("objpool") {
  TEST_CASE("an auxiliary input record unpacks field by field and packs back unchanged") {
    const Bytes record = Rec(10, 30).u8(5).u8(2).u8(7).u8(1).children({{3, -1, 2}});
    isoobjAuxInput input(nullptr, 1, 0, 250, 1);
    REQUIRE(input.Unpack(record.data(), record.size()) == record.data() + 13);
    CHECK(input.getObjectId() == 10);
    CHECK(input.GetBackgroundColour() == 5);
    CHECK(input.GetFunctionType() == 2);
    CHECK(input.GetInputId() == 7);
    CHECK(input.GetChildCount() == 1);
    Bytes out(input.GetPackedSize());
    input.Pack(out.data());
    CHECK(out == record);
    const Bytes pointer = Rec(11, 33).u8(1).u16(0xFFFF);
    isoobjAuxCtrlObjPtr designator(nullptr, 1, 0, 0);
    REQUIRE(designator.Unpack(pointer.data(), pointer.size()) != nullptr);
    Bytes pointerOut(6);
    designator.Pack(pointerOut.data());
    CHECK(pointerOut == pointer);
  }

  TEST_CASE("child positions move on the type-2 classes only and only they take a new background colour") {
    ObjectPool pool(0, 10, true);
    auto* second = new isoobjAuxFuncType2(&pool, 1, 0, 1);
    auto* first = new isoobjAuxFunc(&pool, 2, 0, 1);
    second->AddChild(9, 0, 0, kIsoNoObject);
    first->AddChild(9, 0, 0, kIsoNoObject);
    pool.MergeNewObjects();
    TIsoEventObjPos toSecond(kEvChangeChildPosition, 1, kIsoAnyType, 0, 9, TIsoPos(4, 5));
    pool.HandleEvent(toSecond);
    CHECK(second->GetChildPosition(9) == TIsoPos(4, 5));
    TIsoEventObjPos toFirst(kEvChangeChildPosition, 2, kIsoAnyType, 0, 9, TIsoPos(4, 5));
    const std::string log = logOf("cIsoBaseObj", LEV_DEBUG, [&] { pool.HandleEvent(toFirst); });
    CHECK(first->GetChildPosition(9) == TIsoPos(0, 0));
    CHECK(contains(log, "Unhandled event 26 on object type 29, ID 2"));

    isoobjAuxInput input(nullptr, 3, 0, 250, 1);
    isoobjAuxInputType2 input2(nullptr, 4, 0, 1);
    CHECK_FALSE(input.SetBackgroundColour(6));
    CHECK(input.GetBackgroundColour() == 1);
    CHECK(input2.SetBackgroundColour(6));
    CHECK(input2.GetBackgroundColour() == 6);
    CHECK(input2.UsesAreaOffset());
  }
}
