// Output fields: shown and raw numbers, values in Number Variables, list items, fixed-length texts with and without padding, and their change events.
#include <doctest/doctest.h>

#include <cstring>
#include <string>

#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputList.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

using namespace pooltest;

namespace {
const uint8_t* text(const char* t) { return reinterpret_cast<const uint8_t*>(t); }
std::string bytesOf(const uint8_t* value, size_t length) { return std::string(reinterpret_cast<const char*>(value), length); }
uint8_t send(ObjectPool& pool, TIsoEventBase&& event) {
  pool.HandleEvent(event);
  return event.GetErrorBits();
}
int drain(ObjectPool& pool, uint32_t code, uint16_t id) {
  int found = 0;
  while (TIsoEventBase* note = pool.GetNotification()) {
    if (note->GetCode() == code && note->GetTargetId() == id) ++found;
    delete note;
  }
  return found;
}
isoobjOutputNumber* number(ObjectPool* pool, uint16_t id, uint16_t variable, float scale, int32_t offset) {
  return new isoobjOutputNumber(pool, id, 60, 16, 2, variable, 0.0, scale, 1, offset, 0, 0, 1, 0);
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("an Output Number stores shown values as raw values with rounding and clamping") {
    struct Case {
      double shown;
      float scale;
      int32_t offset;
      uint32_t raw;
    };
    for (const Case c : {Case{1.5, 1.0f, 0, 2}, Case{-0.5, 1.0f, 0, 0}, Case{12.3, 0.1f, -100, 223},
                         Case{7.0, 0.0f, -5, 5}, Case{1e12, 1.0f, 0, 4294967295u}}) {
      std::unique_ptr<isoobjOutputNumber> field(number(nullptr, 1, kIsoNoObject, c.scale, c.offset));
      field->SetValue(c.shown);
      CAPTURE(c.shown);
      CHECK(field->GetRawValue() == c.raw);
    }
    std::unique_ptr<isoobjOutputNumber> field(number(nullptr, 1, kIsoNoObject, 0.1f, -100));
    field->SetValue(12.3);
    CHECK(field->GetValue() == doctest::Approx(12.3).epsilon(1e-6));
    // The constructor takes the shown value too.
    isoobjOutputNumber shown(nullptr, 2, 60, 16, 2, kIsoNoObject, 50.0, 0.1f, 1, -500, 0, 0, 1, 0);
    CHECK(shown.GetOwnValue() == 1000);
  }

  TEST_CASE("output values live in a Number Variable when one is referenced and the own field otherwise") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* variable = new isoobjNumberVariable(&pool, 30, 70000);
    new isoobjOutputList(&pool, 31, 10, 10, 0, kIsoNoObject, 0);  // not a Number Variable
    auto* viaVariable = number(&pool, 1, 30, 1.0f, 0);
    auto* viaOther = number(&pool, 2, 31, 1.0f, 0);
    auto* list = new isoobjOutputList(&pool, 3, 50, 16, 3, 30, 1);
    pool.MergeNewObjects();
    viaVariable->SetValue(42.0);
    CHECK(variable->getValue() == 42);
    CHECK(viaVariable->GetOwnValue() == 0);
    CHECK(viaVariable->GetRawValue() == 42);
    viaOther->SetValue(9.0);
    CHECK(viaOther->GetOwnValue() == 9);
    CHECK(variable->getValue() == 42);
    variable->setValue(300);
    CHECK(list->GetValue() == 255);
    CHECK(list->GetValueObjectId() == 30);
    list->SetValue(2);
    CHECK(variable->getValue() == 2);
    // A change of value reaches the own field, not the variable, which gets its own event.
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 1, kIsoAnyType, 77)) == 0);
    CHECK(viaVariable->GetOwnValue() == 77);
    CHECK(variable->getValue() == 2);
    CHECK(drain(pool, kEvObjectChanged, 1) == 1);
    CHECK(send(pool, TIsoEventColor(kEvChangeValue, 1, kIsoAnyType, 5)) == kErrInvalidObject);
  }

  TEST_CASE("Output Number attribute changes are checked against their ranges and the VT version") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* field = number(&pool, 1, kIsoNoObject, 1.0f, 0);
    pool.MergeNewObjects();
    struct Case {
      uint8_t attribute;
      uint32_t value;
      uint8_t errors;
    };
    for (const Case c : {Case{4, 0xFFFF, kErrInvalidValue}, Case{5, 16, kErrInvalidValue}, Case{5, 15, 0},
                         Case{9, 8, kErrInvalidValue}, Case{9, 7, 0}, Case{10, 2, kErrInvalidValue},
                         Case{11, 16, kErrInvalidValue}, Case{12, 0, kErrInvalidAttribute},
                         Case{0, 0, kErrInvalidAttribute}, Case{7, static_cast<uint32_t>(-20), 0}}) {
      CAPTURE(int(c.attribute));
      CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, c.attribute, c.value)) == c.errors);
    }
    CHECK(field->GetOptions() == 15);
    CHECK(field->GetNumberOfDecimals() == 7);
    CHECK(field->GetOffset() == -20);
    auto scale = TIsoEventAttribVal::withFloat(kEvChangeAttribute, 1, kIsoAnyType, 8, 0.25f);
    pool.HandleEvent(scale);
    CHECK(field->GetScale() == 0.25f);
    CHECK(drain(pool, kEvObjectChanged, kIsoNoObject) == 4);
    pool.SetVtInfo(fullVt(1));
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 1, 99)) == kErrInvalidAttribute);
    CHECK(field->GetWidth() == 60);
  }

  TEST_CASE("an Output List keeps its number of items and its entries apart") {
    isoobjOutputList three(nullptr, 1, 50, 16, 3, kIsoNoObject, 0);
    Bytes packed(three.GetPackedSize());
    REQUIRE(three.Pack(packed.data()) == packed.data() + packed.size());
    CHECK(packed == Bytes(Rec(1, 37).u16(50).u16(16).u16(0xFFFF).u8(0).u8(3).u8(0).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF)));
    CHECK_FALSE(three.SetItem(5, 9));
    CHECK(three.GetEntryCount() == 0);
    CHECK(three.SetItem(2, 9));
    CHECK(three.GetEntryCount() == 3);
    CHECK(three.GetItem(0) == 0xFFFF);
    CHECK(three.GetItem(2) == 9);
    CHECK(three.GetItem(3) == 0xFFFF);
    isoobjOutputList grown(nullptr, 2, 50, 16, 0, kIsoNoObject, 0);
    for (int i = 0; i < 300; ++i) grown.AddItem(static_cast<uint16_t>(1000 + i));
    CHECK(grown.GetNumberOfItems() == 254);
    CHECK(grown.GetItem(253) == 1253);
    CHECK(grown.GetItem(254) == 0xFFFF);
    grown.SetValue(7);
    CHECK(grown.GetSelectedItem() == 1007);
  }

  TEST_CASE("Output List events: attribute changes from VT version 4 and list items inside the list") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt(3));
    auto* list = new isoobjOutputList(&pool, 1, 50, 16, 3, kIsoNoObject, 0);
    pool.MergeNewObjects();
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 1, 80)) == kErrInvalidAttribute);
    CHECK(list->GetWidth() == 50);
    pool.SetVtInfo(fullVt(4));
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 1, 80)) == 0);
    CHECK(list->GetWidth() == 80);
    CHECK(send(pool, TIsoEventAttribVal(kEvChangeAttribute, 1, kIsoAnyType, 4, 1)) == kErrInvalidAttribute);
    CHECK(send(pool, TIsoEventListItem(kEvChangeListItem, 1, kIsoAnyType, 3, 40)) == kErrInvalidAttribute);
    CHECK(send(pool, TIsoEventListItem(kEvChangeListItem, 1, kIsoAnyType, 1, 40)) == 0);
    CHECK(list->GetItem(1) == 40);
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 1, kIsoAnyType, 256)) == kErrInvalidAttribute);
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 1, kIsoAnyType, 1)) == 0);
    CHECK(list->GetSelectedItem() == 40);
    CHECK(send(pool, TIsoEventSize(kEvChangeSize, 1, kIsoAnyType, 90, 20)) == 0);
    CHECK(list->GetHeight() == 20);
  }

  TEST_CASE("a changed text keeps the field's length: the Output String leaves its old bytes and the String Variable pads") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(fullVt());
    auto* field = new isoobjOutputString(&pool, 1, 80, 16, 2, text("ABCDEFGHIJ"), 0, kIsoNoObject, 0, 0, 1);
    auto* variable = new isoobjStringVariable(&pool, 2, text("ABCDEFGHIJ"), 0);
    pool.MergeNewObjects();
    for (uint16_t id : {1, 2}) CHECK(send(pool, TIsoEventStringValue(kEvChangeValue, id, kIsoAnyType, text("XY"), 2)) == 0);
    CHECK(bytesOf(field->GetOwnValue(), 10) == std::string("XY\0\0\0FGHIJ", 10));
    CHECK(field->GetOwnLength() == 10);
    CHECK(field->GetPackedSize() == 17 + 10);
    CHECK(bytesOf(variable->getValue(), 10) == "XY        ");
    CHECK(drain(pool, kEvObjectChanged, 1) == 1);
    // A text longer than the field is refused whole.
    for (uint16_t id : {1, 2})
      CHECK(send(pool, TIsoEventStringValue(kEvChangeValue, id, kIsoAnyType, text("123456789012"), 12)) == kErrInvalidValue);
    CHECK(bytesOf(variable->getValue(), 10) == "XY        ");
    CHECK(send(pool, TIsoEventNumericValue(kEvChangeValue, 2, kIsoAnyType, 1)) == kErrInvalidAttribute);
  }

  TEST_CASE("Output String values: set lengths - an empty field and the String Variable it refers to") {
    ObjectPool pool(0, 10, true);
    auto* field = new isoobjOutputString(&pool, 1, 80, 16, 2, text("0123456789"), 0, 2, 0, 0, 1);
    auto* variable = new isoobjStringVariable(&pool, 2, text("variable"), 0);
    pool.MergeNewObjects();
    CHECK(std::string(reinterpret_cast<const char*>(field->GetValue())) == "variable");
    CHECK(field->GetLength() == 8);
    variable->SetValue(text("v"), 1);
    CHECK(field->GetLength() == 1);
    field->SetValue(text("abcdefghijklmnop"), 0);  // cut to the current length
    CHECK(field->GetOwnLength() == 10);
    CHECK(bytesOf(field->GetOwnValue(), 10) == "abcdefghij");
    field->SetValue(text("wxyz"), 4);
    CHECK(field->GetOwnLength() == 4);
    CHECK(field->GetPackedSize() == 17 + 4);
    isoobjOutputString empty(nullptr, 3, 80, 16, 2, text(""), 0, kIsoNoObject, 0, 0, 1);
    CHECK(empty.GetOwnValue() == nullptr);
    CHECK(empty.GetLength() == 0);
    CHECK(*empty.GetValue() == 0);
    CHECK(empty.GetPackedSize() == 17);
  }

  TEST_CASE("a String Variable with a wide text is padded with 16-bit blanks and packs its record") {
    const uint8_t wide[] = {0xFF, 0xFE, 'A', 0, 0, 0};
    isoobjStringVariable variable(nullptr, 5, wide, 10);
    CHECK(variable.getLength() == 10);
    CHECK(Bytes(variable.getValue(), variable.getValue() + 10) == Bytes{0xFF, 0xFE, 'A', 0, ' ', 0, ' ', 0, ' ', 0});
    Bytes packed(variable.GetPackedSize());
    REQUIRE(variable.Pack(packed.data()) == packed.data() + packed.size());
    CHECK(packed == Bytes(Rec(5, 22).u16(10).raw({0xFF, 0xFE, 'A', 0, ' ', 0, ' ', 0, ' ', 0})));
    // A record's value with zero bytes inside reads blank from the first of them.
    isoobjStringVariable read(nullptr, 1, nullptr, 0);
    const Bytes record = Rec(6, 22).u16(5).raw({'a', 'b', 0, 'x', 0});
    REQUIRE(read.Unpack(record.data(), record.size()) == record.data() + record.size());
    CHECK(bytesOf(read.getValue(), 5) == "ab   ");
  }

  TEST_CASE("output fields scale their size") {
    isoobjOutputNumber field(nullptr, 1, 101, 21, 2, kIsoNoObject, 0.0, 1.0f, 0, 0, 0, 0, 1, 0);
    isoobjOutputList list(nullptr, 2, 101, 21, 0, kIsoNoObject, 0);
    isoobjOutputString text1(nullptr, 3, 101, 21, 2, text("x"), 0, kIsoNoObject, 0, 0, 1);
    for (isobaseObj* object : std::initializer_list<isobaseObj*>{&field, &list, &text1}) {
      REQUIRE(object->ScaleBy(0.5f));
      CHECK(object->GetWidth() == 50);
      CHECK(object->GetHeight() == 10);
      REQUIRE(object->ScaleBy(-1.0f));
      CHECK(object->GetWidth() == 0);
    }
  }
}
