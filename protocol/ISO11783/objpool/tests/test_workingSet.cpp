// Soft key masks and the working set: paging of keys, spare pages, limits of the VT, show and hide, the active mask and the language list.
#include <doctest/doctest.h>

#include <vector>

#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

using namespace pooltest;

namespace {
constexpr uint16_t kMore = 900;
constexpr uint16_t kFill = 901;

std::vector<uint16_t> keysOf(const isobaseChild& mask) {
  std::vector<uint16_t> keys;
  for (uint32_t i = 0; i < mask.GetChildCount(); ++i) keys.push_back(mask.GetChildAt(i));
  return keys;
}
isoobjSoftkeyMask* maskWithKeys(ObjectPool* pool, uint16_t id, int keys) {
  auto* mask = new isoobjSoftkeyMask(pool, id, 5);
  for (int k = 1; k <= keys; ++k) mask->AddChild(static_cast<uint16_t>(k), 0, 0, kIsoNoObject);
  return mask;
}
std::vector<uint16_t> range(uint16_t first, uint16_t last) {
  std::vector<uint16_t> ids;
  for (uint16_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
uint8_t send(ObjectPool& pool, TIsoEventBase&& event) {
  pool.HandleEvent(event);
  return event.GetErrorBits();
}
std::vector<uint32_t> notificationCodes(ObjectPool& pool) {
  std::vector<uint32_t> codes;
  while (TIsoEventBase* note = pool.GetNotification()) {
    codes.push_back(note->GetCode());
    delete note;
  }
  return codes;
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("a soft key mask with more keys than the VT shows becomes a chain of pages") {
    ObjectPool pool(0, 10, true);
    auto* mask = maskWithKeys(&pool, 10, 12);
    uint16_t counter = 50000;
    REQUIRE(mask->ReorganizeSoftkeys(kMore, kFill, 6, counter));
    uint16_t pages[8];
    REQUIRE(mask->GetPageIds(pages, 8) == 3);
    CHECK(pages[0] == 10);
    CHECK(counter == pages[2] + 1);
    auto* second = pool.getObject<isoobjSoftkeyMask>(pages[1]);
    auto* third = pool.getObject<isoobjSoftkeyMask>(pages[2]);
    REQUIRE(second != nullptr);
    REQUIRE(third != nullptr);
    CHECK(keysOf(*mask) == range(1, 5) + std::vector<uint16_t>{kMore});
    CHECK(keysOf(*second) == range(6, 10) + std::vector<uint16_t>{kMore});
    CHECK(keysOf(*third) == std::vector<uint16_t>{11, 12, kFill, kFill, kFill, kMore});
    CHECK(third->GetNextPage() == 10);
    CHECK(second->GetBackgroundColour() == 5);
    mask->SetBackgroundColour(7);
    CHECK(third->GetBackgroundColour() == 7);
    CHECK(mask->GetPageIds(pages, 2) == 2);
  }

  TEST_CASE("soft key masks that fit the VT are filled up or left alone") {
    ObjectPool pool(0, 10, true);
    auto* filled = maskWithKeys(&pool, 10, 4);
    auto* plain = maskWithKeys(&pool, 11, 4);
    auto* many = maskWithKeys(&pool, 12, 9);
    uint16_t counter = 50000;
    CHECK(filled->ReorganizeSoftkeys(kMore, kFill, 6, counter));
    CHECK(keysOf(*filled) == range(1, 4) + std::vector<uint16_t>{kFill, kFill});
    CHECK(plain->ReorganizeSoftkeys(kMore, kIsoNoObject, 6, counter));
    CHECK(keysOf(*plain) == range(1, 4));
    CHECK(many->ReorganizeSoftkeys(kMore, kFill, 1, counter));
    CHECK(keysOf(*many) == range(1, 9));
    CHECK(many->GetNextPage() == kIsoNoObject);
    isoobjSoftkeyMask detached(nullptr, 1, 1);
    CHECK_FALSE(detached.ReorganizeSoftkeys(kMore, kFill, 6, counter));
  }

  TEST_CASE("released pages are used again before new ids and lose their old keys") {
    ObjectPool pool(0, 10, true);
    auto* mask = maskWithKeys(&pool, 10, 12);
    uint16_t counter = 50000;
    REQUIRE(mask->ReorganizeSoftkeys(kMore, kFill, 6, counter));
    uint16_t before[3];
    REQUIRE(mask->GetPageIds(before, 3) == 3);
    mask->ReleasePages();
    CHECK(mask->GetNextPage() == kIsoNoObject);
    CHECK(mask->GetSparePages() == before[1]);
    const size_t objects = pool.GetNewObjectTotal();
    // Again with fewer keys: one page, the first spare one, keys 5 to 8 and the more key.
    mask->DeleteAllChildren();
    for (uint16_t k = 1; k <= 8; ++k) mask->AddChild(k, 0, 0, kIsoNoObject);
    REQUIRE(mask->ReorganizeSoftkeys(kMore, kFill, 5, counter));
    CHECK(pool.GetNewObjectTotal() == objects);
    uint16_t after[3];
    REQUIRE(mask->GetPageIds(after, 3) == 2);
    CHECK(after[1] == before[1]);
    CHECK(keysOf(*pool.getObject<isoobjSoftkeyMask>(after[1])) == std::vector<uint16_t>{5, 6, 7, 8, kMore});
    CHECK(mask->GetSparePages() == before[2]);
    isoobjSoftkeyMask* spare = mask->TakeSparePage();
    REQUIRE(spare != nullptr);
    CHECK(spare->getObjectId() == before[2]);
    CHECK(spare->GetChildCount() == 0);
    CHECK(mask->TakeSparePage() == nullptr);
  }

  TEST_CASE("a page the pool has no id for is left out and its keys stay on the first mask") {
    ObjectPool pool(0, 10, true);
    auto* mask = maskWithKeys(&pool, 10, 8);
    // Every id is taken.
    while (pool.GetFreeObjectId() != kIsoNoObject) {
    }
    uint16_t counter = 50000;
    REQUIRE(mask->ReorganizeSoftkeys(kMore, kFill, 4, counter));
    CHECK(mask->GetNextPage() == kIsoNoObject);
    CHECK(keysOf(*mask) == range(1, 8) + std::vector<uint16_t>{kMore});
    CHECK(pool.GetNewObjectTotal() == 1);
  }

  TEST_CASE("soft key masks and working sets are checked against the VT and record pool error 12") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* tooMany = maskWithKeys(&pool, 10, 65);
    auto* enough = maskWithKeys(&pool, 11, 64);
    auto* selectableWithoutMask = new isoobjWorkingSet(&pool, 1, kIsoNoObject, 1, true);
    selectableWithoutMask->AddChild(3, 0, 0, kIsoNoObject);
    auto* withoutObjects = new isoobjWorkingSet(&pool, 2, 100, 1, true);
    auto* sound = new isoobjWorkingSet(&pool, 4, kIsoNoObject, 1, false);
    sound->AddChild(3, 0, 0, kIsoNoObject);
    CHECK(enough->Validate(0, 77));
    CHECK(sound->Validate(0, 77));
    CHECK(pool.GetFirstError(0).Count == 0);
    CHECK_FALSE(tooMany->Validate(0, 77));
    const ObjectPool::TErrorInfo& error = pool.GetLastError(0);
    CHECK(error.Error == 12);
    CHECK(error.ObjId == 10);
    CHECK(error.ObjType == 4);
    CHECK(error.Parent == 77);
    CHECK_FALSE(selectableWithoutMask->Validate(1, kIsoNoObject));
    CHECK_FALSE(withoutObjects->Validate(1, kIsoNoObject));
    CHECK(pool.GetLastError(1).Count == 2);
    CHECK(pool.GetLastError(1).ObjId == 2);
  }

  TEST_CASE("a soft key mask reports show and hide and takes its colour by attribute from VT version 2") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt(1));
    auto* mask = maskWithKeys(&pool, 10, 2);
    pool.MergeNewObjects();
    CHECK(send(pool, TIsoEventBase(kEvShow, 10, kIsoAnyType)) == 0);
    CHECK(send(pool, TIsoEventBase(kEvHide, 10, kIsoAnyType)) == 0);
    CHECK(notificationCodes(pool) == std::vector<uint32_t>{kEvSoftKeyMaskShown, kEvSoftKeyMaskHidden});
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 10, kIsoAnyType, 1, 9)) == kErrInvalidAttribute);
    pool.SetVtInfo(fullVt(2));
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 10, kIsoAnyType, 1, 9)) == 0);
    CHECK(mask->GetBackgroundColour() == 9);
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 10, kIsoAnyType, 2, 9)) == kErrInvalidAttribute);
    CHECK(send(pool, TIsoEventColor(kEvChangeBackgroundColour, 10, kIsoAnyType, 3)) == 0);
    CHECK(mask->GetBackgroundColour() == 3);
  }

  TEST_CASE("the working set shows and hides its active mask and changes it only to a data or alarm mask") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* workingSet = new isoobjWorkingSet(&pool, 1, 100, 1, true);
    workingSet->AddChild(3, 0, 0, kIsoNoObject);
    new isoobjDataMask(&pool, 100, kIsoNoObject, 1);
    new isoobjDataMask(&pool, 101, kIsoNoObject, 1);
    // A container with a missing child: its reference check leaves an error in the pool.
    auto* container = new isoobjContainer(&pool, 3, 10, 10, false);
    container->AddChild(999, 0, 0, kIsoNoObject);
    pool.MergeNewObjects();
    CHECK(pool.GetWorkingSetObject(false) == workingSet);
    CHECK(send(pool, TIsoEventBase(kEvActivate, 1, kIsoAnyType)) == 0);
    CHECK(pool.isOnVt());
    notificationCodes(pool);
    const int32_t before = workingSet->GetActiveMaskTime();
    CHECK(send(pool, TIsoEventObjPos(kEvChangeActiveMask, 1, kIsoAnyType, 0, 101, TIsoPos())) == 0);
    CHECK(workingSet->GetActiveMask() == 101);
    CHECK(rtkTimeMsDiff(workingSet->GetActiveMaskTime(), before) >= 0);
    CHECK(notificationCodes(pool) == std::vector<uint32_t>{kEvMaskHidden, kEvMaskShown});
    CHECK(send(pool, TIsoEventObjPos(kEvChangeActiveMask, 1, kIsoAnyType, 0, 3, TIsoPos())) == kErrInvalidAttribute);
    CHECK(workingSet->GetActiveMask() == 101);
    CHECK(pool.GetLastError(1).Error == ObjectPool::kErrorMissingChild);
    CHECK(send(pool, TIsoEventObjPos(kEvChangeActiveMask, 1, kIsoAnyType, 0, 555, TIsoPos())) == kErrInvalidAttribute);
    CHECK(send(pool, TIsoEventBase(kEvDeactivate, 1, kIsoAnyType)) == 0);
    CHECK_FALSE(pool.isOnVt());
    CHECK(notificationCodes(pool) == std::vector<uint32_t>{kEvMaskHidden});
    // Off the VT the mask changes without show and hide.
    CHECK(send(pool, TIsoEventObjPos(kEvChangeActiveMask, 1, kIsoAnyType, 0, 100, TIsoPos())) == 0);
    CHECK(workingSet->GetActiveMask() == 100);
    CHECK(notificationCodes(pool).empty());
  }

  TEST_CASE("the working set's languages and size") {
    isoobjWorkingSet detached(nullptr, 1, 100, 1, false);
    CHECK(detached.GetWidth() == 60);
    CHECK(detached.GetHeight() == 32);
    CHECK(detached.AddLanguage('e' | ('n' << 8)));
    CHECK(detached.AddLanguage('d' | ('e' << 8)));
    CHECK(detached.AddLanguage('e' | ('n' << 8)));
    CHECK(detached.GetLanguageCount() == 2);
    CHECK(detached.GetLanguageCode(1) == ('d' | ('e' << 8)));
    CHECK(detached.GetLanguageCode(2) == 0);
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* inPool = new isoobjWorkingSet(&pool, 2, 100, 1, false);
    CHECK(inPool->GetWidth() == 80);
    CHECK(inPool->GetHeight() == 80);
  }
}
