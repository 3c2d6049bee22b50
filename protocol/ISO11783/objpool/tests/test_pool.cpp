// The object pool: id allocation, look-ups and merging, scale records, state, errors, VT support and shared fonts.
#include <doctest/doctest.h>

#include <utility>
#include <vector>

#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/pool/sharedIsoObjects.h"
#include "protocol/ISO11783/objpool/src/strings/isoFontTypes.h"
#include "protocol/ISO11783/objpool/tests/support/logText.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

namespace {
// Counts its destructions.
class Counted : public isoobjNumberVariable {
public:
  Counted(ObjectPool* pool, uint16_t id, int& deleted) : isoobjNumberVariable(pool, id, 0), mDeleted(deleted) {}
  ~Counted() override { ++mDeleted; }

private:
  int& mDeleted;
};
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("object ids come from 50000 up and skip taken ones and wrap to 256 and run out") {
    ObjectPool pool(0, 10, true);
    new isoobjNumberVariable(&pool, 50001, 0);
    CHECK(pool.GetFreeObjectId() == 50000);
    CHECK(pool.GetFreeObjectId() == 50002);
    for (uint32_t id = 50003; id < 65535; ++id) REQUIRE(pool.GetFreeObjectId() == id);
    new isoobjNumberVariable(&pool, 256, 0);
    CHECK(pool.GetFreeObjectId() == 257);  // past 65534 the scan starts again at 256
    for (uint32_t id = 258; id < 50000; ++id) REQUIRE(pool.GetFreeObjectId() == id);
    CHECK(pool.GetFreeObjectId() == kIsoNoObject);
    CHECK(pool.IsIdUsed(49999));
  }

  TEST_CASE("macro ids come from 128 to 255 then 0 to 127 then none with the critical line") {
    ObjectPool pool(0, 10, true);
    std::vector<uint16_t> ids;
    for (int i = 0; i < 256; ++i) ids.push_back(pool.GetFreeMacroId());
    CHECK(ids.front() == 128);
    CHECK(ids[127] == 255);
    CHECK(ids[128] == 0);
    CHECK(ids.back() == 127);
    uint16_t last = 0;
    const std::string log = logOf("cObjPool", LEV_CRITICAL, [&] { last = pool.GetFreeMacroId(); });
    CHECK(last == kIsoNoObject);
    CHECK(contains(log, "ObjectPool::GetFreeMacroId() reports: Maximum number of Macros reached (256)!!"));
  }

  TEST_CASE("look-ups by type and merging and objects built without a new-object list") {
    ObjectPool pool(0, 10, true);
    auto* container = new isoobjContainer(&pool, 10, 5, 5, false);
    CHECK(pool.GetNewObject(10, kIsoAnyType) == container);
    CHECK(pool.GetNewObject(10, 3) == container);
    CHECK(pool.GetNewObject(10, 5) == nullptr);
    CHECK(pool.GetObject(10, kIsoAnyType) == nullptr);
    CHECK(pool.getObject<isoobjContainer>(10) == container);
    CHECK(pool.getObject<isoobjKey>(10) == nullptr);

    // The first merge makes the new-object list the object list.
    REQUIRE(pool.MergeNewObjects());
    CHECK(pool.GetObject(10, 3) == container);
    CHECK_FALSE(pool.HasNewObjectList());
    // Without a list a new object registers nowhere and its id stays free.
    isoobjKey orphan(&pool, 11, 1, 1);
    CHECK(pool.getObject<isoobjKey>(11) == nullptr);
    CHECK_FALSE(pool.IsIdUsed(11));

    // A second merge moves the new objects over.
    pool.CreateNewObjectList(5);
    auto* key = new isoobjKey(&pool, 12, 1, 1);
    CHECK(pool.GetObject(12, kIsoAnyType) == nullptr);
    REQUIRE(pool.MergeNewObjects());
    CHECK(pool.GetObject(12, 5) == key);
    CHECK(pool.GetObjectCount() == 2);

    // Taken out again, an object waits in the new-object list to be packed and sent anew.
    CHECK_FALSE(pool.RemoveObject(12));  // no new-object list to take it
    pool.CreateNewObjectList(5);
    CHECK(pool.RemoveObject(12));
    CHECK(pool.GetNewObject(12, 5) == key);
    CHECK(pool.GetObject(12, 5) == nullptr);
    CHECK_FALSE(pool.RemoveObject(99));
  }

  TEST_CASE("an object under a taken id replaces the old one which only an owning pool deletes") {
    int deleted = 0;
    {
      ObjectPool owning(0, 10, true);
      new Counted(&owning, 7, deleted);
      auto* second = new Counted(&owning, 7, deleted);
      CHECK(deleted == 1);
      CHECK(owning.GetNewObject(7, kIsoAnyType) == second);
      owning.MergeNewObjects();
      owning.CreateNewObjectList(1);
      new Counted(&owning, 7, deleted);
      owning.MergeNewObjects();  // the merged one is replaced too
      CHECK(deleted == 2);
    }
    CHECK(deleted == 3);
    ObjectPool borrowing(0, 10, false);
    Counted first(&borrowing, 7, deleted);
    Counted second(&borrowing, 7, deleted);
    CHECK(deleted == 3);
    CHECK(borrowing.GetNewObject(7, kIsoAnyType) == &second);
  }

  TEST_CASE("scale records fit the designed sizes to the VT") {
    ObjectPool pool(0, 10, true);
    TIsoVtInfo vt = fullVt();
    vt.dataMaskWidth = 480;
    vt.dataMaskHeight = 480;
    vt.softKeyWidth = 80;
    vt.softKeyHeight = 80;
    pool.SetVtInfo(vt);
    pool.SetPictureScaling(3);
    auto* mask = new isoobjContainer(&pool, 1, 100, 50, false);
    REQUIRE(pool.ScalePool(200, 60, 32));
    CHECK(pool.GetScaleRecord(0).factor == doctest::Approx(2.4f));
    CHECK(pool.GetScaleRecord(0).xOffset == 0);
    CHECK(pool.GetScaleRecord(0).yOffset == 0);
    CHECK(pool.GetScaleRecord(1).factor == 1.0f);
    CHECK(pool.GetScaleRecord(1).xOffset == 10);
    CHECK(pool.GetScaleRecord(1).yOffset == 24);
    CHECK(mask->GetWidth() == 240);
    CHECK(mask->GetHeight() == 120);

    // Centring on the VT's own areas, and whole-number factors for the data mask.
    ObjectPool::TScale records[2];
    pool.ComputeScaleRecords(TIsoMaskSize(TIsoSize(200), TIsoSize(60, 32)), TIsoMaskSize(TIsoSize(300), TIsoSize(60, 32)),
                             4 | 8, records);
    CHECK(records[0].factor == 1.0f);
    CHECK(records[0].xOffset == 50 + 90);  // (300 - 200) / 2, plus (480 - 300) / 2
    CHECK(records[1].factor == 1.0f);

    // Commands aimed at a merged object are scaled with its record.
    IsoPoolCodec::TIsoCommand size;
    size.functionCode = IsoPoolCodec::kChangeSize;
    size.changeSize.width = 10;
    CHECK_FALSE(pool.ScaleCommand(1, size));  // nothing merged yet
    pool.MergeNewObjects();
    CHECK(pool.ScaleCommand(1, size));
    CHECK(size.changeSize.width == 24);
    CHECK(pool.ScaleCommand(99, size));
    CHECK(size.changeSize.width == 24);
    CHECK(pool.GetObjectScale(1).factor == doctest::Approx(2.4f));
    CHECK(pool.GetObjectScale(99).factor == 1.0f);

    // Resized objects become fixed, so a later pool scaling leaves them alone.
    pool.CreateNewObjectList(5);
    auto* late = new isoobjContainer(&pool, 2, 10, 10, false);
    const std::string log = logOf("cObjPool", LEV_WARNING, [&] {
      CHECK_FALSE(pool.ResizeNewObjects({2, 3}, TIsoMaskSize(TIsoSize(100), TIsoSize(60, 32)),
                                        TIsoMaskSize(TIsoSize(200), TIsoSize(60, 32)), 0));
    });
    CHECK(contains(log, "ObjectPool::ResizeNewObjects() reports: Object not found. ObjId 3"));
    CHECK(late->GetWidth() == 20);
    CHECK(pool.ScaleObjects());
    CHECK(late->GetWidth() == 20);
  }

  TEST_CASE("objects made while the default scaling is off keep their sizes and their commands") {
    ObjectPool pool(0, 10, true);
    TIsoVtInfo vt = fullVt();
    vt.dataMaskWidth = 480;
    vt.dataMaskHeight = 480;
    pool.SetVtInfo(vt);
    pool.SetPictureScaling(3);
    CHECK(pool.isDefaultScalable());
    auto* designed = new isoobjContainer(&pool, 1, 100, 50, false);
    pool.setDefaultScaling(false);
    auto* sized = new isoobjContainer(&pool, 2, 100, 50, false);
    pool.setDefaultScaling(true);
    auto* later = new isoobjContainer(&pool, 3, 100, 50, false);
    CHECK(designed->IsScalable());
    CHECK_FALSE(sized->IsScalable());
    CHECK(later->IsScalable());

    REQUIRE(pool.ScalePool(200, 60, 32));
    CHECK(designed->GetWidth() == 240);
    CHECK(sized->GetWidth() == 100);
    CHECK(sized->GetHeight() == 50);
    CHECK(later->GetWidth() == 240);

    // A size sent to the VT later for the object that is already sized goes out as given.
    pool.MergeNewObjects();
    for (const auto& [id, expected] : {std::pair<uint16_t, uint16_t>{1, 24}, {2, 10}}) {
      CAPTURE(id);
      IsoPoolCodec::TIsoCommand size;
      size.functionCode = IsoPoolCodec::kChangeSize;
      size.changeSize.width = 10;
      CHECK(pool.ScaleCommand(id, size));
      CHECK(size.changeSize.width == expected);
    }
  }

  TEST_CASE("the state signal fires once per change and the on-VT flag follows the state") {
    std::vector<ObjectPool::TState> seen;
    libbase::Slot<ObjectPool::TState> slot([&](ObjectPool::TState state) { seen.push_back(state); });
    {
      ObjectPool pool(0, 10, true);
      pool.getStateSignal().connect(&slot);
      pool.SetState(ObjectPool::kStateBuilding);
      pool.SetState(ObjectPool::kStateOnVt);
      CHECK(pool.isOnVt());
      pool.SetState(ObjectPool::kStateOnVt);
      pool.SetState(ObjectPool::kStateFinalised);
      CHECK_FALSE(pool.isOnVt());
    }
    CHECK(seen == std::vector<ObjectPool::TState>{ObjectPool::kStateOnVt, ObjectPool::kStateFinalised,
                                                  ObjectPool::kStateDestroyed});
  }

  TEST_CASE("pool errors keep the first and the last of each channel and log the last") {
    ObjectPool pool(3, 10, true);
    pool.SetError(0, 0, 1, 2, 3, 4);  // code 0 is no error
    CHECK(pool.GetFirstError(0).Count == 0);
    const std::string log = logOf("cObjPool", LEV_WARNING, [&] {
      pool.SetError(0, 7, 10, 1, 20, kIsoNoObject);
      pool.SetError(0, 8, 11, 27, kIsoNoObject, kIsoNoObject);
      pool.SetError(2, 8, 12, 27, kIsoNoObject, kIsoNoObject);  // no such channel
    });
    CHECK(pool.GetFirstError(0).Error == 7);
    CHECK(pool.GetFirstError(0).Count == 2);
    CHECK(pool.GetLastError(0).Error == 8);
    CHECK(pool.GetLastError(0).ObjId == 11);
    CHECK(pool.GetLastError(0).Count == 2);
    CHECK(pool.GetLastError(1).Count == 0);
    CHECK(contains(log, "ObjectPool error! WsId 3"));
    CHECK(contains(log, "                 Count 2"));
    CHECK(contains(log, "               ObjType 27"));
    CHECK(contains(log, "             PrevObjId 65535"));
  }

  TEST_CASE("the font sizes and styles and types and colours the VT supports") {
    ObjectPool pool(0, 10, true);
    TIsoVtInfo vt;
    struct Case {
      uint16_t sizes;
      int code;
      bool supported;
    };
    for (const Case c : {Case{0x0000, 0, true}, Case{0x0001, 1, true}, Case{0x0000, 1, false}, Case{0x0040, 7, true},
                         Case{0x003F, 7, false}, Case{0x0080, 8, false}, Case{0x0100, 8, true},
                         Case{0x4000, 14, true}, Case{0xFFFF, 15, false}, Case{0xFFFF, -1, false}}) {
      vt.fontSizes = c.sizes;
      pool.SetVtInfo(vt);
      CAPTURE(c.code);
      CHECK(pool.IsFontSizeSupported(c.code) == c.supported);
    }
    vt.fontTypeAttributes = 0x81;
    vt.graphicType = 1;
    pool.SetVtInfo(vt);
    CHECK(pool.IsFontStyleSupported(0x80));
    CHECK_FALSE(pool.AreFontStylesSupported(0x82));
    CHECK(pool.GetNumberOfColours() == 16);

    // Font types by VT version and NAME; 3 and 6 never.
    const uint64_t otherMaker = uint64_t(100) << 21;
    CHECK(isostrIsFontTypeSupported(1, 2, otherMaker));
    CHECK_FALSE(isostrIsFontTypeSupported(2, 2, otherMaker));
    CHECK_FALSE(isostrIsFontTypeSupported(5, 3, 0));
    CHECK(isostrIsFontTypeSupported(5, 3, otherMaker));
    isostrSetRestrictedVtManufacturer(100);
    CHECK_FALSE(isostrIsFontTypeSupported(5, 3, otherMaker));
    CHECK(isostrIsFontTypeSupported(5, 4, otherMaker));
    isostrSetRestrictedVtManufacturer(0xFFFF);
    CHECK(isostrIsFontTypeSupported(65534, 4, 0));
    for (uint32_t version : {2u, 4u}) {
      CHECK_FALSE(isostrIsFontTypeSupported(3, version, otherMaker));
      CHECK_FALSE(isostrIsFontTypeSupported(6, version, otherMaker));
    }
  }

  TEST_CASE("shared fonts are made once per set of attributes and queued when the pool is on the VT") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    new isoobjFontAttrib(&pool, 20, 1, 2, 0, 0);
    auto* proportional = new isoobjFontAttrib(&pool, 21, 1, 0, 0x80, 0);
    proportional->SetSizeFromHeight(40, false);
    pool.MergeNewObjects();
    auto* shared = new SharedIsoObjects(&pool);
    CHECK(pool.getObjectIdMap() == shared);

    CHECK(shared->GetFontAttributes(20, 0) == 20);
    CHECK(shared->GetFontAttributes(20, kIsoWideFontType) == 20);
    const uint16_t latin9 = shared->GetFontAttributes(20, 1);
    CHECK(latin9 == 50000);
    CHECK(shared->GetFontAttributes(20, 1) == latin9);
    CHECK(shared->Find("1-2-0-1") == latin9);
    // Made without a new-object list, the font is merged at once.
    const auto* made = dynamic_cast<isoobjFontAttrib*>(pool.GetObject(latin9, 23));
    REQUIRE(made != nullptr);
    CHECK(made->getFontSize() == 2);
    CHECK_FALSE(pool.HasNewObjectList());
    CHECK(pool.GetPendingUploadIds().empty());

    // A proportional font keeps its pixel height in the other code page.
    pool.SetState(ObjectPool::kStateOnVt);
    const uint16_t greek = shared->GetFontAttributes(21, 7);
    const auto* greekFont = dynamic_cast<isoobjFontAttrib*>(pool.GetObject(greek, 23));
    REQUIRE(greekFont != nullptr);
    CHECK(greekFont->getPixelHeight() == 40);
    CHECK(pool.GetPendingUploadIds() == std::vector<uint16_t>{greek});
    CHECK(pool.GetPendingSubPoolNumber() == 1);
    pool.ClearPendingUploadIds();
    CHECK(pool.GetPendingSubPoolNumber() == 0);
    pool.AddPendingUploadId(7);
    CHECK(pool.GetPendingSubPoolNumber() == 2);
    CHECK(shared->GetFontAttributes(999, 1) == kIsoNoObject);
  }
}
