// The designed pool as the terminal gets it: descriptor, round trip, scaling and paging per VT, slot table, texts and layout rules.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolPrepare.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "apps/corrimal/pool/corrimalPoolIds.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/language/xlateSlots.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/src/list/isoItem.h"

namespace {

const TObjPoolDescriptor& descriptor() { return kCorrimalPoolDescriptors[0]; }

uint16_t idAt(uint32_t offset) {
  const uint8_t* p = descriptor().poolData + offset;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A VT as its capability record describes it.
TIsoVtInfo vt(uint16_t mask, uint8_t keyWidth, uint8_t keyHeight, uint8_t physicalKeys, uint8_t version = 3) {
  TIsoVtInfo info;
  info.vtVersion = version;
  info.softKeyWidth = keyWidth;
  info.softKeyHeight = keyHeight;
  info.virtualSoftKeys = 64;
  info.physicalSoftKeys = physicalKeys;
  info.fontSizes = 0xFFFF;
  info.graphicType = 2;
  info.dataMaskWidth = mask;
  info.dataMaskHeight = mask;
  return info;
}

// The pool unpacked into a new pool as the VT client makes it.
struct Unpacked {
  explicit Unpacked(const TIsoVtInfo& info)
      : pool(0, static_cast<uint16_t>(descriptor().objectCount + 4500), true) {
    pool.SetVtInfo(info);
    pool.SetPictureScaling(3);
    count = isoobjUnpackObjects(&pool, descriptor().poolData, descriptor().poolSize,
                                descriptor().poolData + descriptor().softKeyAreaStart);
  }
  ObjectPool pool;
  uint16_t count = 0;
};

std::string text(const uint8_t* t) { return t ? reinterpret_cast<const char*>(t) : "(none)"; }

PoolCompiler::Contract contract() { return PoolCompiler::readContract(std::string(NOZZLE_POOL_SOURCE_DIR) + "/contract.txt"); }

}  // namespace

TEST_SUITE("app") {
  TEST_CASE("the descriptor tells the real pool: size and count and offsets and the soft-key area at its end") {
    const TObjPoolDescriptor& d = descriptor();
    CHECK(d.minimumVtVersion == 2);
    CHECK(d.minimumGraphicType == 0);
    CHECK(d.softKeyWidth == 60);
    CHECK(d.softKeyHeight == 32);
    CHECK(d.maskSize == 200);
    CHECK(d.poolData[0] == 17);
    REQUIRE(d.objectCount > 1000);
    CHECK(d.recordOffsets[0] == 1);
    // Offsets in pool order rise; by id they list the same records ordered by id.
    std::vector<uint32_t> sorted(d.recordOffsets, d.recordOffsets + d.objectCount);
    CHECK(std::is_sorted(sorted.begin(), sorted.end()));
    std::vector<uint32_t> byId(d.recordOffsetsById, d.recordOffsetsById + d.objectCount);
    CHECK(std::is_sorted(byId.begin(), byId.end(), [](uint32_t a, uint32_t b) { return idAt(a) < idAt(b); }));
    std::sort(byId.begin(), byId.end());
    CHECK(byId == sorted);
    CHECK(std::find(sorted.begin(), sorted.end(), d.softKeyAreaStart) != sorted.end());
    CHECK(d.softKeyAreaStart < d.poolSize);
  }

  TEST_CASE("the pool unpacks whole and packs back to the same records and keeps every record of the soft-key area at its end") {
    Unpacked u(vt(200, 60, 32, 6));
    REQUIRE(u.count == descriptor().objectCount);
    REQUIRE(u.pool.MergeNewObjects());
    CHECK(isoobjGetPoolSize(&u.pool, true) == descriptor().poolSize);
    const TObjPoolDescriptor& d = descriptor();
    for (uint32_t i = 0; i < d.objectCount; ++i) {
      const uint32_t offset = d.recordOffsets[i];
      const uint32_t end = i + 1 < d.objectCount ? d.recordOffsets[i + 1] : d.poolSize;
      isobaseObj* object = u.pool.GetObject(idAt(offset), kIsoAnyType);
      REQUIRE(object != nullptr);
      CAPTURE(object->getObjectId());
      std::vector<uint8_t> packed(object->GetPackedSize());
      REQUIRE(object->Pack(packed.data()) == packed.data() + packed.size());
      CHECK(std::equal(packed.begin(), packed.end(), d.poolData + offset, d.poolData + end));
      CHECK(object->IsSoftKeyArea() == (offset >= d.softKeyAreaStart));
      CHECK(object->CheckReferences(0));
    }
    CHECK(u.pool.GetFirstError(0).Count == 0);
  }

  TEST_CASE("the pool scales and pages its soft keys for each VT and packs again") {
    struct Profile {
      uint16_t mask;
      uint8_t keyWidth, keyHeight, keys;
    };
    const std::vector<Profile> profiles = {{200, 60, 32, 6}, {480, 64, 64, 10}, {800, 80, 80, 12}, {480, 60, 32, 12},
                                           {240, 60, 32, 6}};
    const PoolCompiler::Contract c = contract();
    // The library carries the contract's lists for the working set.
    CHECK(std::vector<uint16_t>(kCorrimalPreScaled, kCorrimalPreScaled + kCorrimalPreScaledCount) == c.preScaled);
    CHECK(std::vector<uint16_t>(kCorrimalNeverScaled, kCorrimalNeverScaled + kCorrimalNeverScaledCount) == c.neverScaled);
    CHECK(c.preScaled.size() == 143);
    CHECK(c.neverScaled.size() == 10);
    for (const Profile& p : profiles) {
      CAPTURE(p.mask);
      CAPTURE(static_cast<int>(p.keys));
      ObjectPool pool(0, static_cast<uint16_t>(descriptor().objectCount + 4500), true);
      std::vector<uint8_t> packed;
      PoolCompiler::TVtShape shape;
      shape.mask = p.mask;
      shape.keyWidth = p.keyWidth;
      shape.keyHeight = p.keyHeight;
      shape.physicalKeys = p.keys;
      REQUIRE(PoolCompiler::preparePool(pool, shape, descriptor().poolData, descriptor().poolSize,
                                        descriptor().poolData + descriptor().softKeyAreaStart,
                                        static_cast<uint16_t>(descriptor().objectCount), c.preScaled, c.neverScaled,
                                        packed));
      CHECK(packed.size() > descriptor().poolSize);  // the pages are new objects
      // Containers of the masks grow with the mask; the never-scaled pictures keep their size.
      Unpacked designed(vt(200, 60, 32, 6));
      REQUIRE(designed.pool.MergeNewObjects());
      const std::set<uint16_t> preScaled(c.preScaled.begin(), c.preScaled.end());
      int containers = 0;
      designed.pool.RewindObjects();
      while (isobaseObj* o = designed.pool.GetNextObject()) {
        if (o->getObjectType() != 3 || o->IsSoftKeyArea() || preScaled.count(o->getObjectId())) continue;
        const isobaseObj* scaled = pool.GetObject(o->getObjectId(), 3);
        REQUIRE(scaled != nullptr);
        CAPTURE(o->getObjectId());
        CHECK(std::abs(scaled->GetWidth() - o->GetWidth() * p.mask / 200.0) <= 1.0);
        ++containers;
      }
      CHECK(containers > 50);
      for (uint16_t id : c.neverScaled) {
        CAPTURE(id);
        CHECK(pool.GetObject(id, kIsoAnyType)->GetWidth() == designed.pool.GetObject(id, kIsoAnyType)->GetWidth());
      }
      // Every soft-key mask, pages included, shows at most the VT's keys, and each names keys only.
      pool.RewindObjects();
      uint32_t masks = 0;
      while (isobaseObj* o = pool.GetNextObject()) {
        CHECK(o->Validate(0, kIsoNoObject));
        if (o->getObjectType() != 4) continue;
        ++masks;
        CHECK(o->GetChildCount() <= p.keys);
      }
      CHECK(masks >= 30);
      CHECK(pool.GetFirstError(0).Count == 0);
      // A scaled key stays a key: the run screen's first page keeps Home first.
      auto* run = pool.getObject<isoobjSoftkeyMask>(4019);
      REQUIRE(run != nullptr);
      REQUIRE(run->GetFirstChild() != nullptr);
      CHECK(run->GetFirstChild()->childId == 27013);
    }
  }

  TEST_CASE("the slot table holds the rows the program reads and none of the variables it writes") {
    CHECK(xlateSlot(2).objectId == 22002);
    CHECK(xlateSlot(77).objectId == 22160);
    CHECK(xlateSlot(78).objectId == 22170);
    CHECK(std::string(xlateSlot(285).defaultText) == "New Software Found");
    CHECK(std::string(xlateSlot(292).defaultText) == "Pressure");
    CHECK(std::string(xlateSlot(1).defaultText) == "sample text");
    std::set<uint16_t> ids;
    int rowsWithObject = 0;
    for (uint32_t slot = 1; slot <= kXlateLastSlot; ++slot) {
      const TXlateSlot& row = xlateSlot(slot);
      if (row.objectId == 0xFFFF) {
        CHECK(row.defaultText != nullptr);
        continue;
      }
      ++rowsWithObject;
      CHECK(ids.insert(row.objectId).second);
      CHECK(row.objectId >= 22002);
      CHECK(row.objectId <= 22999);
    }
    CHECK(rowsWithObject == 390);
    for (uint16_t written : {22038, 22083, 22356, 22401, 22403}) CHECK(ids.count(written) == 0);
    for (uint16_t aligned : {22034, 22036}) CHECK(ids.count(aligned) == 1);
    for (int slot : {0, 1, 30, 31, 32, 56, 57, 58, 83, 111, 112, 223, 226, 229, 232, 283, 293, 297, 298, 318, 320})
      CHECK(xlateSlot(static_cast<uint32_t>(slot)).objectId == 0xFFFF);
  }

  TEST_CASE("every slot String Variable is in the pool and the generated languages give the screens their texts") {
    Unpacked u(vt(200, 60, 32, 6, 4));
    REQUIRE(u.pool.MergeNewObjects());
    for (uint32_t slot = 1; slot <= kXlateLastSlot; ++slot) {
      const uint16_t id = xlateSlot(slot).objectId;
      if (id != 0xFFFF) CHECK(u.pool.GetObject(id, 22) != nullptr);
    }
    xlateSetBasePath(NOZZLE_POOL_LANGUAGE_DIR);
    TIsoFontSupport all;
    all.fontTypes = 0xFFFFFFFFu;
    REQUIRE(xlateLoad(&u.pool, all));
    REQUIRE(xlateSelectLanguage('d' | ('e' << 8)));
    CHECK(text(xlateGetTextForObject(22005)) == "Maschineneinstellung");
    CHECK(text(xlateGetText(290)).find("H\xE4ndler") != std::string::npos);
    REQUIRE(xlateSelectLanguage('e' | ('l' << 8)));
    CHECK(text(xlateGetTextForObject(22024)) == "\xD0\xDF\xE5\xF3\xE7");  // "Pressure" in ISO 8859-7
    REQUIRE(xlateSelectLanguage('e' | ('n' << 8)));
    CHECK(text(xlateGetTextForObject(22005)) == "Machine Setup");
  }

  TEST_CASE("alarm masks carry the key their handler expects and the others the acknowledge key") {
    Unpacked u(vt(200, 60, 32, 6));
    REQUIRE(u.pool.MergeNewObjects());
    std::map<uint16_t, uint16_t> keyOf;  // alarm mask -> its one key
    for (uint16_t m : {2007, 2008, 2009, 2010, 2011, 2015, 2029}) keyOf[m] = 5028;
    keyOf[2017] = 5040;
    for (uint16_t m : {2018, 2019, 2020, 2021, 2022, 2023, 2024, 2030}) keyOf[m] = 5009;
    std::vector<uint16_t> alarms = {2000, 2001};
    for (uint16_t m = 2003; m <= 2036; ++m)
      if (m != 2025) alarms.push_back(m);
    for (uint16_t m : alarms) {
      CAPTURE(m);
      auto* mask = u.pool.getObject<isoobjAlarmMask>(m);
      REQUIRE(mask != nullptr);
      // The first three children are the two symbol containers and the alarm code.
      const IsoItemChild* child = mask->GetFirstChild();
      for (uint16_t first : {3000, 3001, 12000}) {
        REQUIRE(child != nullptr);
        CHECK(child->childId == first);
        child = child->GetNextItem();
      }
      auto* keys = u.pool.getObject<isoobjSoftkeyMask>(mask->GetSoftKeyMask());
      REQUIRE(keys != nullptr);
      REQUIRE(keys->GetChildCount() == 1);
      const uint16_t key = keys->GetFirstChild()->childId;
      auto* k = u.pool.getObject<isoobjKey>(key);
      REQUIRE(k != nullptr);
      if (keyOf.count(m)) {
        CHECK(key == keyOf[m]);
        CHECK(k->GetKeyCode() != 0);
      } else {
        CHECK(key == 5001);  // acknowledges the shown alarm: key code 0
        CHECK(k->GetKeyCode() == 0);
      }
    }
  }

  TEST_CASE("the named ids header and the pool agree") {
    CHECK(CorrimalPoolId::MaskHome == 1002);
    CHECK(CorrimalPoolId::HomeKey == 27013);
    CHECK(CorrimalPoolId::WorkingSet == 0);
    Unpacked u(vt(200, 60, 32, 6));
    REQUIRE(u.pool.MergeNewObjects());
    CHECK(u.pool.GetObject(CorrimalPoolId::MaskRun, 1) != nullptr);
    CHECK(u.pool.GetObject(CorrimalPoolId::SpeedMeter, 17) != nullptr);
  }
}
