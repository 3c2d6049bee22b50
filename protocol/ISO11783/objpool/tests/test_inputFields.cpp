// Input fields: raw and shown numbers, values in Number Variables, list items, fixed-length texts and the refusals while input is active.
#include <doctest/doctest.h>

#include <cstring>
#include <string>

#include "protocol/ISO11783/objpool/src/objects/isoobjInputBoolean.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputList.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

namespace {
const uint8_t* text(const char* t) { return reinterpret_cast<const uint8_t*>(t); }
std::string value(const isoobjInputString& field) {
  return std::string(reinterpret_cast<const char*>(field.GetValueText()), field.GetValueLength());
}
uint8_t send(ObjectPool& pool, TIsoEventBase&& event) {
  pool.HandleEvent(event);
  return event.GetErrorBits();
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("raw and shown numbers convert with rounding away from zero and saturation") {
    CHECK(isoobjInputNumber::CalculateRealValue(1000, 0.1f, -500) == doctest::Approx(50.0).epsilon(1e-6));
    struct Case {
      double shown;
      float scale;
      int32_t offset;
      uint32_t raw;
    };
    for (const Case c : {Case{50.0, 0.1f, -500, 1000}, Case{2.5, 1.0f, 0, 3}, Case{-2.5, 1.0f, -10, 7},
                         Case{-3.0, 1.0f, 0, 0}, Case{0.0, 0.0f, -7, 7}, Case{123.0, 0.0f, 7, 0},
                         Case{1e12, 1.0f, 0, 4294967295u}, Case{4294967295.4, 1.0f, 0, 4294967295u},
                         Case{std::nan(""), 1.0f, 0, 0}}) {
      CAPTURE(c.shown);
      CHECK(isoobjInputNumber::CalculateRawValue(c.shown, c.scale, c.offset) == c.raw);
    }
    // The constructor takes shown values; the getters give them back.
    isoobjInputNumber number(nullptr, 1, 60, 16, 2, kIsoNoObject, 50.0, 0.1f, 1, 0.0, 100.0, -500, 1, 0, 0, 1, 0);
    CHECK(number.GetRawValue() == 1000);
    CHECK(number.GetMaxRaw() == 1500);
    CHECK(number.GetMaxValue() == doctest::Approx(100.0));
  }

  TEST_CASE("values live in the Number Variable when one is referenced") {
    ObjectPool pool(0, 10, true);
    auto* variable = new isoobjNumberVariable(&pool, 30, 70000);
    auto* number = new isoobjInputNumber(&pool, 1, 60, 16, 2, 30, 0.0, 1.0f, 0, 0.0, 0.0, 0, 1, 0, 0, 1, 0);
    auto* boolean = new isoobjInputBoolean(&pool, 2, 16, 30, false, true, 1, 2);
    auto* list = new isoobjInputList(&pool, 3, 50, 16, 4, 30, 0, true);
    auto* own = new isoobjInputList(&pool, 4, 50, 16, 4, kIsoNoObject, 2, true);
    pool.MergeNewObjects();
    CHECK(number->GetRawValue() == 70000);
    CHECK(number->GetValueObjectId() == 30);
    CHECK(boolean->GetValue() == 1);
    CHECK(list->GetValue() == 255);
    CHECK(own->GetValue() == 2);
    CHECK(own->GetValueObjectId() == 4);
    number->SetRealValue(12.4);
    CHECK(variable->getValue() == 12);
    boolean->SetValue(5);
    CHECK(variable->getValue() == 1);
    list->SetValue(0x1FF);
    CHECK(variable->getValue() == 0xFF);
    // A change-value event sets the field's own value, a variable or not.
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 1, kIsoAnyType, 99)) == 0);
    CHECK(variable->getValue() == 0xFF);
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 4, kIsoAnyType, 256)) == kErrInvalidAttribute);
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 4, kIsoAnyType, 3)) == 0);
    CHECK(own->GetValue() == 3);
    CHECK(send(pool, TIsoEventBase(kEvChangeValue, 2, kIsoAnyType)) == kErrInvalidObject);
  }

  TEST_CASE("list items: empty entries and the item count and the change-list-item event") {
    ObjectPool pool(0, 10, true);
    auto* list = new isoobjInputList(&pool, 1, 50, 16, 5, kIsoNoObject, 0, true);
    pool.MergeNewObjects();
    list->AddItem(10);
    list->AddItem(11);
    list->AddItem(12);
    CHECK(list->GetItemCount() == 5);
    CHECK(list->GetItemId(4) == kIsoNoObject);
    Bytes out(list->GetPackedSize());
    REQUIRE(list->Pack(out.data()) == out.data() + out.size());
    CHECK(Bytes(out.begin() + 13, out.end()) == Bytes{10, 0, 11, 0, 12, 0, 0xFF, 0xFF, 0xFF, 0xFF});

    isoobjInputList empty(nullptr, 2, 50, 16, 4, kIsoNoObject, 0, true);
    CHECK(empty.SetItemId(2, 7));
    CHECK(empty.GetListLength() == 3);
    CHECK(empty.GetItemId(2) == 7);
    CHECK(empty.GetItemId(0) == kIsoNoObject);
    CHECK_FALSE(empty.SetItemId(4, 7));

    CHECK(send(pool, TIsoEventListItem(kEvChangeListItem, 1, kIsoAnyType, 5, 20)) == kErrInvalidAttribute);
    CHECK(send(pool, TIsoEventListItem(kEvChangeListItem, 1, kIsoAnyType, 1, 20)) == 0);
    CHECK(list->GetSelectedItemId() == 10);
    CHECK(list->GetItemId(1) == 20);
    // Adding items raises the count with the list, up to 254.

    // Adding items raises the count with the list, up to 254.
    isoobjInputList grows(nullptr, 10, 1, 1, 0, kIsoNoObject, 0, true);
    for (int i = 0; i < 300; ++i) grows.AddItem(static_cast<uint16_t>(i));
    CHECK(grows.GetItemCount() == 254);
  }

  TEST_CASE("an input list keeps its options byte whole through records and enable events") {
    struct Case {
      uint8_t options;
      bool enabled;
    };
    // Enabled, real-time editing, both, neither, and bits the list does not know.
    for (const Case c : {Case{0x01, true}, Case{0x02, false}, Case{0x03, true}, Case{0x00, false}, Case{0xF2, false}}) {
      CAPTURE(int(c.options));
      ObjectPool pool(0, 10, true);
      const Bytes stream = poolOf({Rec(9, 10).u16(50).u16(16).u16(0xFFFF).u8(0).u8(0).u8(c.options).u8(0)});
      REQUIRE(isoobjUnpackObjects(&pool, stream.data(), stream.size(), nullptr) == 1);
      pool.MergeNewObjects();
      auto* list = dynamic_cast<isoobjInputList*>(pool.GetObject(9, isoobjInputList::kType));
      REQUIRE(list != nullptr);
      CHECK(list->IsEnabled() == c.enabled);
      Bytes back;
      REQUIRE(isoobjPackPool(&pool, back, true));
      CHECK(back == stream);
      // Enabling and disabling switch bit 0 alone.
      CHECK(send(pool, TIsoEventBase(c.enabled ? kEvDisable : kEvEnable, 9, kIsoAnyType)) == 0);
      CHECK(list->IsEnabled() != c.enabled);
      CHECK(list->GetOptions() == (c.options ^ isoobjInputList::kOptionEnabled));
      CHECK(send(pool, TIsoEventBase(c.enabled ? kEvEnable : kEvDisable, 9, kIsoAnyType)) == 0);
      CHECK(list->GetOptions() == c.options);
    }
  }

  TEST_CASE("an input string keeps its fixed length: short texts are padded and long ones refused") {
    ObjectPool pool(0, 10, true);
    auto* field = new isoobjInputString(&pool, 1, 80, 20, 2, text("0123456789"), 10, kIsoNoObject, kIsoNoObject,
                                        true, 0, 0, 1);
    pool.MergeNewObjects();
    CHECK(send(pool, TIsoEventStringValue(kEvChangeValue, 1, kIsoAnyType, text("abcd"), 4)) == 0);
    CHECK(value(*field) == "abcd      ");
    CHECK(send(pool, TIsoEventStringValue(kEvChangeValue, 1, kIsoAnyType, text("abcdefghijk"), 11)) == kErrInvalidValue);
    CHECK(value(*field) == "abcd      ");
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 1, kIsoAnyType, 1)) == kErrInvalidAttribute);
    // The field's own text may be set from itself.
    field->SetValue(field->GetValueText(), 4);
    CHECK(value(*field) == "abcd");
    // With a String Variable the text is not the field's.
    isoobjInputString shared(nullptr, 2, 80, 20, 2, text("ignored"), 0, 40, kIsoNoObject, true, 0, 0, 1);
    CHECK(shared.GetValueLength() == 0);
    CHECK(std::strlen(reinterpret_cast<const char*>(shared.GetValueText())) == 0);
    isoobjInputString measured(nullptr, 3, 80, 20, 2, text("hello"), 0, kIsoNoObject, kIsoNoObject, true, 0, 0, 1);
    CHECK(value(measured) == "hello");
  }

  TEST_CASE("attribute checks and the refusals while operator input is active") {
    struct Case {
      uint8_t version;
      bool active;
      uint8_t attribute;
      uint32_t value;
      uint8_t errors;
    };
    // Input Number.
    for (const Case c : {Case{4, false, 12, 2, kErrInvalidValue}, Case{4, false, 12, 1, 0},
                         Case{4, false, 11, 8, kErrInvalidValue}, Case{4, false, 4, 0xFFFF, kErrInvalidValue},
                         Case{4, false, 14, 0, kErrInvalidAttribute}, Case{1, false, 1, 5, kErrInvalidAttribute},
                         Case{4, true, 6, 30, kErrValueInUse}, Case{3, true, 6, 30, kErrOther},
                         Case{4, true, 1, 30, 0}}) {
      ObjectPool pool(0, 10, true);
      pool.SetVtInfo(fullVt(c.version));
      auto* number = new isoobjInputNumber(&pool, 1, 60, 16, 2, kIsoNoObject, 0.0, 1.0f, 0, 0.0, 0.0, 0, 1, 0, 0, 1, 0);
      pool.MergeNewObjects();
      number->SetInputActive(c.active);
      CAPTURE(int(c.attribute));
      CAPTURE(int(c.version));
      CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, c.attribute, c.value)) == c.errors);
    }
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt(3));
    auto* number = new isoobjInputNumber(&pool, 1, 60, 16, 2, kIsoNoObject, 0.0, 1.0f, 0, 0.0, 0.0, 0, 1, 0, 0, 1, 0);
    auto* field = new isoobjInputString(&pool, 2, 80, 20, 2, text("ab"), 2, kIsoNoObject, kIsoNoObject, true, 0, 0, 1);
    auto* boolean = new isoobjInputBoolean(&pool, 3, 16, kIsoNoObject, false, true, 1, 2);
    auto* list = new isoobjInputList(&pool, 4, 50, 16, 2, kIsoNoObject, 0, true);
    pool.MergeNewObjects();
    const float scale = 0.25f;
    CHECK(send(pool, TIsoEventAttribVal::withFloat(kEvChangeAttribute, 1, kIsoAnyType, 10, scale)) == 0);
    CHECK(number->GetScale() == scale);
    for (isobaseObj* object : std::vector<isobaseObj*>{number, field, boolean, list}) object->SetInputActive(true);
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 1, kIsoAnyType, 5)) == kErrOther);
    CHECK(send(pool, TIsoEventStringValue(kEvChangeValue, 2, kIsoAnyType, text("x"), 1)) == kErrValueInUse);
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 3, kIsoAnyType, 1)) == kErrInvalidValue);
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 4, kIsoAnyType, 1)) == kErrValueInUse);
    CHECK(send(pool, TIsoEventListItem(kEvChangeListItem, 4, kIsoAnyType, 0, 1)) == kErrOther);
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 3, kIsoAnyType, 4, 9u)) == kErrValueInUse);
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 2, kIsoAnyType, 7, 9u)) == kErrOther);
    for (const uint16_t id : {1, 2, 3, 4}) CHECK(send(pool, TIsoEventBase(kEvDisable, id, kIsoAnyType)) == kErrValueInUse);
    CHECK(number->IsEnabled());
    CHECK(number->GetRawValue() == 0);
    CHECK(value(*field) == "ab");
  }
}
