// Masks, containers, keys and buttons: their change events, error bits, notifications and latching.
#include <doctest/doctest.h>

#include <memory>
#include <vector>

#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

namespace {
// A stand-in of type 4, so that a mask finds a soft-key mask to change to.
class SoftKeys : public isobaseObj {
public:
  SoftKeys(ObjectPool* pool, uint16_t id) : isobaseObj(pool, id, 4) {}
  uint32_t GetPackedSize() const override { return 0; }
  uint8_t* Pack(uint8_t* out) const override { return out; }
  const uint8_t* Unpack(const uint8_t* in, size_t) override { return in; }
};

// A merged pool on a VT of the given version; the objects are made by the caller first.
struct Pool {
  explicit Pool(uint8_t version = 4) : pool(0, 10, true) { pool.SetVtInfo(fullVt(version)); }
  void ready() { pool.MergeNewObjects(); }
  // Dispatches the event and gives its error bits.
  uint8_t send(TIsoEventBase&& event) {
    pool.HandleEvent(event);
    lastHandled = event.IsHandled();
    return event.GetErrorBits();
  }
  std::vector<std::pair<uint32_t, uint16_t>> notifications() {
    std::vector<std::pair<uint32_t, uint16_t>> out;
    while (TIsoEventBase* n = pool.GetNotification()) {
      out.emplace_back(n->GetCode(), n->GetTargetId());
      delete n;
    }
    return out;
  }
  ObjectPool pool;
  bool lastHandled = false;
};

TIsoEventAttribVal attribute(uint16_t id, uint8_t attribute, uint32_t value) {
  return TIsoEventAttribVal(kEvChangeAttribute, id, kIsoAnyType, attribute, value);
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("a mask's soft-key mask changes only to a soft-key mask and only by its own mask type") {
    Pool p;
    auto* mask = new isoobjDataMask(&p.pool, 1, kIsoNoObject, 1);
    new SoftKeys(&p.pool, 40);
    new isoobjContainer(&p.pool, 41, 1, 1, false);
    p.ready();
    CHECK(p.send(TIsoEventObjPos(kEvChangeSoftKeyMask, 1, kIsoAnyType, 1, 41, TIsoPos())) == kErrInvalidAttribute);
    CHECK(mask->GetSoftKeyMask() == kIsoNoObject);
    CHECK(p.send(TIsoEventObjPos(kEvChangeSoftKeyMask, 1, kIsoAnyType, 2, 40, TIsoPos())) == kErrOther);
    CHECK(p.send(TIsoEventObjPos(kEvChangeSoftKeyMask, 1, kIsoAnyType, 1, 40, TIsoPos())) == 0);
    CHECK(mask->GetSoftKeyMask() == 40);
    // By attribute, a missing mask is an invalid value; none at all is accepted.
    CHECK(p.send(attribute(1, 2, 41)) == kErrInvalidValue);
    CHECK(p.send(attribute(1, 2, kIsoNoObject)) == 0);
    CHECK(mask->GetSoftKeyMask() == kIsoNoObject);
    CHECK(p.send(attribute(1, 7, 0)) == kErrInvalidAttribute);
    CHECK(p.notifications().empty());
    CHECK(p.send(attribute(1, 1, 9)) == 0);
    CHECK(mask->GetBackgroundColour() == 9);
    CHECK(p.send(TIsoEventColor(kEvChangeBackgroundColour, 1, kIsoAnyType, 9)) == 0);  // unchanged: no notification
    CHECK(p.notifications() == std::vector<std::pair<uint32_t, uint16_t>>{{kEvObjectChanged, kIsoNoObject}});
  }

  TEST_CASE("attribute changes need a VT of version 2 and button options one of version 4") {
    Pool old(1);
    auto* mask = new isoobjAlarmMask(&old.pool, 1, kIsoNoObject, 1, 1, 1);
    auto* key = new isoobjKey(&old.pool, 2, 5, 1);
    old.ready();
    CHECK(old.send(attribute(1, 1, 9)) == kErrInvalidAttribute);
    CHECK(old.send(attribute(1, 3, 0)) == kErrInvalidAttribute);
    CHECK(old.send(attribute(2, 2, 6)) == kErrInvalidAttribute);
    CHECK(mask->GetBackgroundColour() == 1);
    CHECK(key->GetKeyCode() == 5);

    Pool v3(3);
    auto* button = new isoobjButton(&v3.pool, 3, 60, 30, 0, 1, 1, 0);
    v3.ready();
    CHECK(v3.send(attribute(3, 1, 80)) == 0);
    CHECK(button->GetWidth() == 80);
    CHECK(v3.send(attribute(3, 6, 0x01)) == kErrInvalidAttribute);
    CHECK(button->GetOptions() == 0);
  }

  TEST_CASE("alarm priority and signal are range-checked by attribute while the priority event is taken as it is") {
    Pool p;
    auto* mask = new isoobjAlarmMask(&p.pool, 1, kIsoNoObject, 1, 1, 1);
    p.ready();
    CHECK(p.send(attribute(1, 3, 3)) == kErrInvalidValue);
    CHECK(p.lastHandled);
    CHECK(p.send(attribute(1, 4, 4)) == kErrInvalidValue);
    CHECK(p.send(attribute(1, 4, 3)) == 0);
    CHECK(mask->GetAcousticSignal() == 3);
    p.notifications();
    CHECK(p.send(TIsoEventPriority(kEvChangePriority, 1, kIsoAnyType, 3)) == 0);
    CHECK(mask->GetPriority() == 3);
    CHECK(p.notifications().empty());
  }

  TEST_CASE("a container notifies a visibility change once and a new size only while visible") {
    Pool p;
    auto* c = new isoobjContainer(&p.pool, 1, 10, 10, true);
    p.ready();
    p.send(TIsoEventBase(kEvHide, 1, kIsoAnyType));
    CHECK(p.notifications().empty());
    p.send(TIsoEventSize(kEvChangeSize, 1, kIsoAnyType, 30, 20));
    CHECK(c->getSize() == TIsoSize(30, 20));
    CHECK(p.notifications().empty());
    p.send(TIsoEventBase(kEvShow, 1, kIsoAnyType));
    p.send(TIsoEventBase(kEvShow, 1, kIsoAnyType));
    p.send(TIsoEventSize(kEvChangeSize, 1, kIsoAnyType, 31, 20));
    CHECK(p.notifications() ==
          std::vector<std::pair<uint32_t, uint16_t>>{{kEvObjectChanged, 1}, {kEvObjectChanged, 1}});
    CHECK_FALSE(c->IsHidden());
  }

  TEST_CASE("a key keeps a key code of 0 out and takes key events without a change") {
    Pool p;
    auto* key = new isoobjKey(&p.pool, 1, 5, 1);
    p.ready();
    CHECK(p.send(attribute(1, 2, 0)) == kErrInvalidValue);
    CHECK(key->GetKeyCode() == 5);
    CHECK(p.send(attribute(1, 3, 1)) == kErrInvalidAttribute);
    for (const uint32_t code : {19u, 20u, 24u, 25u}) {
      CHECK(p.send(TIsoEventBase(code, 1, kIsoAnyType)) == 0);
      CHECK(p.lastHandled);
    }
    p.send(TIsoEventBase(kEvShow, 1, kIsoAnyType));
    CHECK_FALSE(p.lastHandled);
  }

  TEST_CASE("button options and latching and enabling refused while input is active") {
    Pool p;
    auto* button = new isoobjButton(&p.pool, 1, 60, 30, isoobjButton::kLatchable, 1, 1, 0);
    p.ready();
    CHECK_FALSE(button->IsLatched());
    CHECK(p.send(attribute(1, 6, 0x41)) == kErrInvalidValue);
    CHECK(p.send(attribute(1, 6, 0x03)) == 0);
    CHECK(button->IsLatched());
    button->Release();
    CHECK_FALSE(button->IsLatched());
    CHECK(button->GetOptions() == 0x01);
    button->Release();
    CHECK(button->GetOptions() == 0x03);

    isoobjButton plain(nullptr, 2, 10, 10, 0, 1, 1, 0);
    plain.Press();
    CHECK(plain.IsLatched());
    plain.Release();
    CHECK_FALSE(plain.IsLatched());

    p.notifications();
    CHECK(p.send(TIsoEventBase(kEvDisable, 1, kIsoAnyType)) == 0);
    CHECK(button->IsDisabled());
    CHECK(p.send(TIsoEventBase(kEvDisable, 1, kIsoAnyType)) == 0);  // already: nothing to tell
    button->SetInputActive(true);
    CHECK(p.send(TIsoEventBase(kEvEnable, 1, kIsoAnyType)) == kErrValueInUse);
    CHECK(button->IsDisabled());
    CHECK(p.notifications() == std::vector<std::pair<uint32_t, uint16_t>>{{kEvDisable, 1}});
  }
}
