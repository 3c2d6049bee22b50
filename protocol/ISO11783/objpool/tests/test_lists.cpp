// The pool's containers: the object list, the intrusive item lists and the block-allocated item queue.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/list/isoItem.h"
#include "protocol/ISO11783/objpool/src/list/itemQueue.h"
#include "protocol/ISO11783/objpool/src/list/objectList.h"

namespace {
class Entry : public ObjectListBaseObj {
public:
  Entry(uint16_t key, int& deleted) : ObjectListBaseObj(key), mDeleted(deleted) {}
  ~Entry() override { ++mDeleted; }

private:
  int& mDeleted;
};

std::vector<uint16_t> ids(IsoItem* head) {
  std::vector<uint16_t> out;
  for (auto* item = static_cast<IsoItemChild*>(head); item != nullptr; item = item->GetNextItem())
    out.push_back(item->childId);
  return out;
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("the object list replaces and deletes only when told and walks every entry once") {
    int deleted = 0;
    ObjectList list(4);
    Entry a(1, deleted);
    auto* b = new Entry(1, deleted);
    list.Insert(&a, false);
    list.Insert(b, false);  // replaces a, which lives on
    CHECK(list.Find(1) == b);
    CHECK(deleted == 0);
    list.Insert(new Entry(1, deleted), true);  // replaces and deletes b
    CHECK(deleted == 1);
    list.Insert(nullptr, true);
    Entry c(5, deleted);
    list.Insert(&c, false);
    CHECK(list.Count() == 2);

    list.Rewind();
    uint16_t id = 0;
    CHECK(list.GetNext(&id) != nullptr);
    CHECK(id == 1);
    CHECK(list.GetNext(&id) == &c);
    CHECK(list.GetNext() == nullptr);
    Entry late(9, deleted);
    list.Insert(&late, false);
    CHECK(list.GetNext() == nullptr);  // stays at the end until rewound
    list.Rewind();
    // Removing the entry under the cursor moves the cursor on.
    list.GetNext();
    CHECK(list.Remove(5));
    CHECK(list.GetNext() == &late);
    CHECK_FALSE(list.Remove(5));
    delete list.Find(1);
    CHECK(list.FreeCapacity() == 8);  // a starting room of 10
    list.Reserve(20);
    CHECK(list.FreeCapacity() == 20);
  }

  TEST_CASE("child items are placed by their insert-before id and unlink when destroyed") {
    IsoItem* head = nullptr;
    new IsoItemChild(&head, 3, TIsoPos(), kIsoNoObject);
    new IsoItemChild(&head, 5, TIsoPos(), kIsoNoObject);
    new IsoItemChild(&head, 7, TIsoPos(), 7);  // its own id: to the front
    CHECK(ids(head) == std::vector<uint16_t>{7, 3, 5});
    new IsoItemChild(&head, 9, TIsoPos(), 5);
    CHECK(ids(head) == std::vector<uint16_t>{7, 3, 9, 5});
    new IsoItemChild(&head, 4, TIsoPos(), 8);  // no 8: stays last
    CHECK(ids(head) == std::vector<uint16_t>{7, 3, 9, 5, 4});
    CHECK(IsoItem::Count(head) == 5);
    CHECK(IsoItem::Count(head->GetNext()) == 4);

    delete head;
    CHECK(ids(head) == std::vector<uint16_t>{3, 9, 5, 4});
    CHECK(head->GetPrevious() == nullptr);
    while (head != nullptr) delete head;
    CHECK(IsoItem::Count(head) == 0);
  }

  TEST_CASE("macro command items keep their own copy of a text") {
    IsoItem* head = nullptr;
    IsoPoolCodec::TIsoCommand command;
    command.functionCode = IsoPoolCodec::kChangeStringValue;
    std::vector<char> text = {'a', 'b', 'c'};
    command.changeStringValue.text = text.data();
    command.changeStringValue.length = 3;
    command.changeStringValue.textOwned = true;
    auto* item = new IsoItemCommand(&head, command);
    text.assign(3, 'x');
    CHECK(std::string(item->command().changeStringValue.text) == "abc");
    CHECK_FALSE(item->command().changeStringValue.textOwned);
    delete item;
  }

  TEST_CASE("the item queue keeps order per queue and grows by blocks and serves the lowest queue first") {
    queue q(2, 2, 32);
    CHECK(q.GetBlockCount() == 1);
    for (uint16_t i = 0; i < 32; ++i) REQUIRE(q.Put(0, &i));
    CHECK(q.GetBlockCount() == 1);
    const uint16_t extra = 99;
    CHECK(q.Put(1, &extra));
    CHECK(q.GetBlockCount() == 2);
    CHECK(q.GetHighWater() == 33);
    uint16_t out = 0;
    for (uint16_t i = 0; i < 32; ++i) {
      REQUIRE(q.GetAny(&out));
      REQUIRE(out == i);
    }
    CHECK(q.GetAny(&out));
    CHECK(out == 99);
    CHECK_FALSE(q.GetAny(&out));
    CHECK_FALSE(q.Put(2, &extra));
    CHECK_FALSE(q.Put(-1, &extra));
    CHECK_FALSE(q.Get(2, &out));
    q.Put(1, nullptr);
    q.Put(1, &extra);
    q.Flush(1);
    CHECK(q.GetCount(1) == 0);
    CHECK(q.GetItemsInUse() == 0);
  }
}
