// Object records: round trips of a pool with every type, truncated and corrupted streams, unknown types, the soft-key area and the record walker.
#include <doctest/doctest.h>

#include <algorithm>
#include <random>
#include <string>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjColourMap.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/src/records/objectTypes.h"
#include "protocol/ISO11783/objpool/tests/support/logText.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

namespace {

struct Unpacked {
  explicit Unpacked(const Bytes& stream, const uint8_t* boundary = nullptr) : pool(0, 100, true) {
    pool.SetVtInfo(fullVt());
    count = isoobjUnpackObjects(&pool, stream.data(), stream.size(), boundary);
  }
  ObjectPool pool;
  uint16_t count;
};

Bytes packed(ObjectPool& pool) {
  Bytes out;
  REQUIRE(isoobjPackPool(&pool, out, true));
  return out;
}

}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("a pool with every type unpacks into its classes and packs back byte for byte") {
    const std::vector<Bytes> records = everyTypeRecords(100);
    const Bytes stream = poolOf(records);
    Unpacked u(stream);
    REQUIRE(u.count == records.size());
    // Every record became an object of its own type.
    for (const Bytes& r : records) {
      const isobaseObj* object = u.pool.GetNewObject(static_cast<uint16_t>(r[0] | (r[1] << 8)), r[2]);
      REQUIRE_MESSAGE(object != nullptr, "type " << int(r[2]));
      CHECK(object->GetPackedSize() == r.size());
    }
    REQUIRE(u.pool.MergeNewObjects());
    CHECK(isoobjGetPoolSize(&u.pool, true) == stream.size());
    CHECK(isoobjGetPoolSize(&u.pool, false) == stream.size() - 1);
    CHECK(packed(u.pool) == stream);
    CHECK(isoobjCountObjects(nullptr, stream.data(), stream.size()) == records.size());
  }

  TEST_CASE("a stream cut anywhere unpacks only up to a record boundary and never reads past its end") {
    const std::vector<Bytes> records = everyTypeRecords(100);
    const Bytes stream = poolOf(records);
    std::vector<size_t> boundaries{1};
    for (const Bytes& r : records) boundaries.push_back(boundaries.back() + r.size());
    for (size_t length = 1; length < stream.size(); ++length) {
      const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));  // exact size for ASan
      size_t whole = 0;
      while (whole + 1 < boundaries.size() && boundaries[whole + 1] <= length) ++whole;
      const bool atBoundary = boundaries[whole] == length;
      Unpacked u(cut);
      CAPTURE(length);
      CHECK(u.count == (atBoundary && whole > 0 ? whole : 0));
      ObjectPool::TErrorInfo error;
      CHECK(isoobjCountObjects(&error, cut.data(), cut.size()) == (atBoundary && whole > 0 ? whole : 0));
      if (!atBoundary) CHECK(error.Error == ObjectPool::kErrorPastEnd);
    }
  }

  TEST_CASE("every record one byte short is refused without creating its object") {
    for (const Bytes& record : everyTypeRecords(100)) {
      const Bytes shortRecord(record.begin(), record.end() - 1);
      Unpacked u(poolOf({shortRecord}));
      CAPTURE(int(record[2]));
      CHECK(u.count == 0);
      CHECK(u.pool.GetNewObjectTotal() == 0);
    }
  }

  TEST_CASE("corrupted pools unpack or fail cleanly and what unpacks packs back to what it reads") {
    const Bytes stream = poolOf(everyTypeRecords(100));
    std::mt19937 random(23);
    for (int round = 0; round < 400; ++round) {
      Bytes bad = stream;
      for (int flips = 1 + round % 4; flips > 0; --flips) bad[random() % bad.size()] = static_cast<uint8_t>(random());
      Unpacked u(bad);
      if (u.count == 0) continue;
      REQUIRE(u.pool.MergeNewObjects());
      const Bytes again = packed(u.pool);
      Unpacked v(again);
      REQUIRE(v.count != 0);
      REQUIRE(v.pool.MergeNewObjects());
      CHECK(packed(v.pool) == again);
    }
  }

  TEST_CASE("types without a class stop the unpacker with the three log lines") {
    // 34 Window Mask, 39 the standard's Colour Map number, 40 and above, and a type of the VT's
    // later classes all stop at the record.
    for (const uint8_t type : {34, 39, 40, 255}) {
      const Bytes stream = poolOf({Rec(0x0102, 21).u32(0x05050505), Rec(7, type).u32(0)});
      uint16_t count = 1;
      const std::string log = logOf("cIsoObj", LEV_DEBUG, [&] {
        ObjectPool pool(0, 10, true);
        count = isoobjUnpackObjects(&pool, stream.data(), stream.size(), nullptr);
      });
      CAPTURE(int(type));
      CHECK(count == 0);
      CHECK(contains(log, "ISO obj unpack Error at index 1 -> 8 BufBegin: \x11\x02\x01\x15\x05\x05\x05\x05\x07"));
      CHECK(contains(log, "Ix: 1, prev: Id: 258, Type: 21"));
      CHECK(contains(log, "           this: Id: 7, Type: " + std::to_string(type)));
    }
    // Before the first record the transfer code stands for the previous one.
    const Bytes first = poolOf({Rec(9, 34).u32(0)});
    const std::string log = logOf("cIsoObj", LEV_DEBUG, [&] {
      ObjectPool pool(0, 10, true);
      isoobjUnpackObjects(&pool, first.data(), first.size(), nullptr);
    });
    CHECK(contains(log, "ISO obj unpack Error at index 0 -> 1 BufBegin: \x11\x09"));
    CHECK(contains(log, "Ix: 0, prev: Id: 2321, Type: 0"));
  }

  TEST_CASE("type 35 is the Colour Map in records and in objects") {
    Unpacked u(poolOf({Rec(5, 35).u16(2).u8(7).u8(9)}));
    REQUIRE(u.count == 1);
    const auto* map = dynamic_cast<isoobjColourMap*>(u.pool.GetNewObject(5, 35));
    REQUIRE(map != nullptr);
    CHECK(map->GetIndex(1) == 9);
    CHECK(std::string(isoobjTypeName(35)) == "Colour Map");
    CHECK(isoobjTypeEntry(39) == nullptr);
  }

  TEST_CASE("only records at or after the soft-key boundary get the soft-key-area flag") {
    std::vector<Bytes> records;
    for (uint16_t id = 1; id <= 12; ++id) records.push_back(Rec(id, 21).u32(id));
    const Bytes stream = poolOf(records);
    const uint8_t* tenth = stream.data() + 1 + 9 * 7;
    Unpacked u(stream, tenth);
    REQUIRE(u.count == 12);
    for (uint16_t id = 1; id <= 12; ++id) CHECK(u.pool.GetNewObject(id, 21)->IsSoftKeyArea() == (id >= 10));
  }

  TEST_CASE("the record walker names the record where a stream stops") {
    const Bytes stream = poolOf({Rec(3, 21).u32(1), Rec(4, 40).u32(0), Rec(5, 21).u32(1)});
    ObjectPool::TErrorInfo error;
    error.Count = 9;
    CHECK(isoobjCountObjects(&error, stream.data(), stream.size()) == 0);
    CHECK(error.Error == ObjectPool::kErrorUnknownType);
    CHECK(error.ObjId == 4);
    CHECK(error.ObjType == 40);
    CHECK(error.PrevObjId == 3);
    CHECK(error.Parent == kIsoNoObject);
    CHECK(error.Count == 9);

    // The transfer code alone holds no record: 0, as for a failure.
    const Bytes code{17};
    Unpacked u(code);
    CHECK(u.count == 0);
    CHECK(isoobjCountObjects(nullptr, code.data(), code.size()) == 0);
    CHECK(isoobjUnpackObjects(nullptr, stream.data(), stream.size(), nullptr) == 0);
  }

  TEST_CASE("a child list stops at the 255 references its count byte holds and the pool still packs") {
    struct Parent {
      const char* name;
      isobaseObj* (*make)(ObjectPool&);
      uint32_t fixedSize;  // the record without its references
    };
    const Parent parents[] = {
        {"data mask", [](ObjectPool& p) -> isobaseObj* { return new isoobjDataMask(&p, 1, kIsoNoObject, 0); }, 8},
        {"container", [](ObjectPool& p) -> isobaseObj* { return new isoobjContainer(&p, 1, 10, 10, false); }, 10},
        {"alarm mask", [](ObjectPool& p) -> isobaseObj* { return new isoobjAlarmMask(&p, 1, kIsoNoObject, 0, 0, 0); }, 10},
        {"key", [](ObjectPool& p) -> isobaseObj* { return new isoobjKey(&p, 1, 1, 0); }, 7},
    };
    for (const Parent& parent : parents) {
      CAPTURE(parent.name);
      ObjectPool pool(0, 10, true);
      isobaseObj* object = parent.make(pool);
      pool.MergeNewObjects();
      for (int i = 0; i < 255; ++i) REQUIRE(isoobjAddChild(&pool, 1, 2, 0, 0, kIsoNoObject));
      bool added = true;
      const std::string log = logOf("cIsoObj", LEV_WARNING, [&] { added = isoobjAddChild(&pool, 1, 3, 0, 0, 2); });
      CHECK_FALSE(added);
      CHECK(object->GetChildCount() == 255);
      CHECK_FALSE(object->HasChild(3));
      CHECK(std::count(log.begin(), log.end(), '\n') == 1);
      CHECK(contains(log, "Object 1"));
      CHECK(contains(log, "child 3 refused"));
      Bytes out;
      CHECK(isoobjPackPool(&pool, out, true));
      CHECK(out.size() == 1 + parent.fixedSize + 6 * 255);
      // Room again once a reference goes.
      CHECK(object->RemoveChildAt(2, 0));
      CHECK(isoobjAddChild(&pool, 1, 3, 0, 0, kIsoNoObject));
    }
  }

  TEST_CASE("an object whose macro list outgrows its count byte is not packed into a corrupt record") {
    ObjectPool pool(0, 10, true);
    auto* container = new isoobjContainer(&pool, 1, 10, 10, false);
    for (int i = 0; i < 256; ++i) REQUIRE(container->AddMacro(1, 7));
    pool.MergeNewObjects();
    Bytes out;
    CHECK_FALSE(isoobjPackPool(&pool, out, true));
  }

  TEST_CASE("a pool meant for a VT is refused while it holds a Graphics Context or a Colour Map and the refusal names it") {
    const std::vector<Bytes> records = everyTypeRecords(100);
    std::vector<Bytes> uploadable;
    Bytes colourMap, graphicsContext;
    for (const Bytes& r : records) {
      if (r[2] == 35) colourMap = r;
      else if (r[2] == 36) graphicsContext = r;
      else uploadable.push_back(r);
    }
    REQUIRE_FALSE(colourMap.empty());
    REQUIRE_FALSE(graphicsContext.empty());
    struct Case {
      const char* name;
      std::vector<Bytes> records;
      std::string reason;  // empty: the pool goes to a VT as it is
    };
    // The pool of every type without one of the two, in the records' order.
    const auto with = [&](const Bytes& kept) {
      std::vector<Bytes> all;
      for (const Bytes& r : records)
        if ((r[2] != 35 && r[2] != 36) || r == kept) all.push_back(r);
      return all;
    };
    const auto idOf = [](const Bytes& r) { return std::to_string(r[0] | (r[1] << 8)); };
    const std::vector<Case> cases = {
        {"every other type", uploadable, ""},
        {"a Colour Map", with(colourMap), "object " + idOf(colourMap) + " (Colour Map, type 35)"},
        {"a Graphics Context", with(graphicsContext), "object " + idOf(graphicsContext) + " (Graphics Context, type 36)"},
    };
    for (const Case& c : cases) {
      const std::string name = c.name;
      CAPTURE(name);
      const Bytes stream = poolOf(c.records);
      Unpacked u(stream);
      REQUIRE(u.count == c.records.size());
      REQUIRE(u.pool.MergeNewObjects());
      Bytes out{1, 2, 3};
      std::string reason;
      CHECK(isoobjPackPoolForUpload(&u.pool, out, &reason) == c.reason.empty());
      CHECK(isoobjCheckUploadable(&u.pool, nullptr) == c.reason.empty());
      if (c.reason.empty()) {
        CHECK(out == stream);
      } else {
        CHECK(out.empty());
        CHECK(reason.find(c.reason) != std::string::npos);
        // The model keeps the record as it came.
        CHECK(packed(u.pool) == poolOf(c.records));
      }
    }
  }

  TEST_CASE("packing takes only merged objects in ascending id order") {
    ObjectPool pool(0, 10, true);
    const Bytes stream = poolOf({Rec(9, 21).u32(9), Rec(2, 21).u32(2)});
    REQUIRE(isoobjUnpackObjects(&pool, stream.data(), stream.size(), nullptr) == 2);
    CHECK(isoobjGetPoolSize(&pool, true) == 1);  // nothing merged yet
    pool.MergeNewObjects();
    CHECK(packed(pool) == poolOf({Rec(2, 21).u32(2), Rec(9, 21).u32(9)}));
  }
}
