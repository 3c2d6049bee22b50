// Change events: classes per code, copies, texts, and their way through the pool: dispatch, follow-ups, locking, notifications.
#include <doctest/doctest.h>

#include <memory>
#include <vector>

#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/logText.h"

using namespace pooltest;

namespace {
// Stands in for the soft-key mask a data mask shows and hides: records what reaches it.
class Recorder : public isobaseObj {
public:
  Recorder(ObjectPool* pool, uint16_t id, std::vector<uint32_t>& seen) : isobaseObj(pool, id, 4), mSeen(seen) {}
  void eventHandler(TIsoEventBase& event, int32_t depth) override {
    mSeen.push_back(event.GetCode());
    event.MarkHandled(true);
    isobaseObj::eventHandler(event, depth);
  }
  uint32_t GetPackedSize() const override { return 0; }
  uint8_t* Pack(uint8_t* out) const override { return out; }
  const uint8_t* Unpack(const uint8_t* in, size_t) override { return in; }

private:
  std::vector<uint32_t>& mSeen;
};

std::vector<uint32_t> drain(ObjectPool& pool) {
  std::vector<uint32_t> codes;
  while (TIsoEventBase* n = pool.GetNotification()) {
    codes.push_back(n->GetCode());
    delete n;
  }
  return codes;
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("each code expects one event class") {
    struct Case {
      uint32_t code;
      uint32_t index;
    };
    for (const Case c : {Case{1, 1}, Case{7, 2}, Case{9, 7}, Case{10, 3}, Case{11, 5}, Case{12, 8}, Case{13, 6},
                         Case{15, 9}, Case{16, 0}, Case{17, 4}, Case{18, 8}, Case{19, 14}, Case{25, 1}, Case{26, 2},
                         Case{27, 0}, Case{255, 0}, Case{256, 1}, Case{262, 10}, Case{264, 11}, Case{265, 0},
                         Case{32767, 0}}) {
      CAPTURE(c.code);
      CHECK(TIsoEventBase::ClassForCode(c.code) == c.index);
    }
    const TIsoEventBase show(3, 1, 127);
    const TIsoEventBase change(9, 1, 127);
    CHECK(TIsoEventBase::IsValid(&show));
    CHECK_FALSE(TIsoEventBase::IsValid(&change));
    const TIsoEventAttribVal attribute(9, 1, 127, 2, 5u);
    CHECK(TIsoEventBase::IsValid(&attribute));
    CHECK_FALSE(TIsoEventBase::IsValid(nullptr));
  }

  TEST_CASE("copies are of the event's own class with a text buffer of their own") {
    std::unique_ptr<TIsoEventStringValue> text(
        new TIsoEventStringValue(16, 4, 8, reinterpret_cast<const uint8_t*>("abc"), 3));
    std::unique_ptr<TIsoEventBase> copy(TIsoEventBase::Clone(text.get()));
    text.reset();
    auto* copied = dynamic_cast<TIsoEventStringValue*>(copy.get());
    REQUIRE(copied != nullptr);
    CHECK(copied->GetCapacity() == 6);
    CHECK(copied->GetLength() == 3);
    CHECK(std::string(reinterpret_cast<const char*>(copied->GetText())) == "abc");
    CHECK(copied->GetText()[5] == 0);

    // A longer text takes a new buffer, a shorter one reuses it; none gives an empty text.
    copied->SetText(reinterpret_cast<const uint8_t*>("abcdefgh"), 8);
    CHECK(copied->GetCapacity() == 11);
    copied->SetText(reinterpret_cast<const uint8_t*>("xy"), 2);
    CHECK(copied->GetCapacity() == 11);
    CHECK(std::string(reinterpret_cast<const char*>(copied->GetText())) == "xy");
    copied->SetText(nullptr, 0);
    CHECK(copied->GetLength() == 0);

    const TIsoEventAttribVal scale = TIsoEventAttribVal::withFloat(9, 1, 9, 10, 0.5f);
    std::unique_ptr<TIsoEventBase> scaleCopy(TIsoEventBase::Clone(&scale));
    CHECK(dynamic_cast<TIsoEventAttribVal*>(scaleCopy.get())->GetValue<float>() == 0.5f);
    CHECK(scale.GetValue<uint8_t>() == 0);
    CHECK(TIsoEventBase::Clone(nullptr) == nullptr);
  }

  TEST_CASE("a dispatched event reaches its object and follow-ups and notifications come after it") {
    ObjectPool pool(0, 10, true);
    std::vector<uint32_t> seen;
    new Recorder(&pool, 20, seen);
    new isoobjDataMask(&pool, 10, 20, 1);
    pool.MergeNewObjects();

    TIsoEventBase show(kEvShow, 10, kIsoAnyType);
    pool.HandleEvent(show);
    CHECK(show.IsHandled());
    CHECK(seen == std::vector<uint32_t>{kEvShow});
    CHECK(drain(pool) == std::vector<uint32_t>{kEvMaskShown});

    // Unknown targets and the wrong type are ignored without a log line.
    TIsoEventBase wrongType(kEvHide, 10, 2);
    TIsoEventBase missing(kEvHide, 99, kIsoAnyType);
    const std::string log = logOf("cIsoBaseObj", LEV_DEBUG, [&] {
      pool.HandleEvent(wrongType);
      pool.HandleEvent(missing);
    });
    CHECK(log.empty());
    CHECK(seen.size() == 1);
  }

  TEST_CASE("while events are locked they wait with the follow-ups they raise until the last unlock") {
    ObjectPool pool(0, 10, true);
    std::vector<uint32_t> seen;
    new Recorder(&pool, 20, seen);
    new isoobjDataMask(&pool, 10, 20, 1);
    pool.MergeNewObjects();

    pool.LockEvents();
    pool.LockEvents();
    TIsoEventBase show(kEvShow, 10, kIsoAnyType);
    TIsoEventBase hide(kEvHide, 10, kIsoAnyType);
    pool.HandleEvent(show);
    pool.HandleEvent(hide);
    CHECK_FALSE(show.IsHandled());
    pool.UnlockEvents();
    CHECK(seen.empty());
    CHECK(pool.GetNotificationCount() == 0);
    pool.UnlockEvents();
    CHECK(seen == std::vector<uint32_t>{kEvShow, kEvHide});
    CHECK(drain(pool) == std::vector<uint32_t>{kEvMaskShown, kEvMaskHidden});
    pool.UnlockEvents();  // never below 0
    pool.HandleEvent(show);
    CHECK(seen.size() == 3);
  }

  TEST_CASE("an unhandled event is logged by objects of a pool only") {
    ObjectPool pool(0, 10, true);
    new isoobjDataMask(&pool, 10, kIsoNoObject, 1);
    pool.MergeNewObjects();
    isoobjDataMask detached(nullptr, 11, kIsoNoObject, 1);
    TIsoEventBase press(kEvKeyPress, 10, kIsoAnyType);
    TIsoEventBase detachedPress(kEvKeyPress, 11, kIsoAnyType);
    const std::string log = logOf("cIsoBaseObj", LEV_DEBUG, [&] {
      pool.HandleEvent(press);
      detached.eventHandler(detachedPress, 1);
    });
    CHECK(contains(log, "Unhandled event 24 on object type 1, ID 10"));
    CHECK_FALSE(contains(log, "ID 11"));
  }

  TEST_CASE("notifications beyond the bound drop the oldest") {
    ObjectPool pool(0, 10, true);
    for (uint32_t i = 0; i < ObjectPool::kNotificationLimit + 5; ++i) pool.PostNotification(256, static_cast<uint16_t>(i));
    CHECK(pool.GetNotificationCount() == static_cast<int>(ObjectPool::kNotificationLimit));
    std::unique_ptr<TIsoEventBase> oldest(pool.GetNotification());
    CHECK(oldest->GetTargetId() == 5);
    CHECK(oldest->GetTargetType() == kIsoAnyType);
  }
}
