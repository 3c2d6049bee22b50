// Pool helpers: text buffers, font-size steps, run-length pictures, depth conversion and the object helpers.
#include <doctest/doctest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/helpers/fontSizes.h"
#include "protocol/ISO11783/objpool/src/helpers/pictureData.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {
using Bytes = std::vector<uint8_t>;
const uint8_t* text(const char* t) { return reinterpret_cast<const uint8_t*>(t); }
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("text buffers keep their size and pad with blanks and end in three zero bytes") {
    Bytes buffer;
    CHECK(isoobjCopyString(buffer, 10, 0, text("abc"), 0, true) == 10);
    CHECK(buffer == Bytes{'a', 'b', 'c', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0});
    CHECK(isoobjCopyString(buffer, 10, 0, text("abcdefghijkl"), 12, false) == 10);
    CHECK(std::string(buffer.begin(), buffer.begin() + 10) == "abcdefghij");
    CHECK(isoobjCopyString(buffer, 10, 20, nullptr, 0, false) == 20);
    CHECK(buffer.size() == 23);
    CHECK(isoobjCopyString(buffer, 0, 0, text("x"), 0, false) == 0);

    // A UTF-16 text is padded with 16-bit blanks after its units.
    Bytes wide;
    const uint8_t units[] = {0xFF, 0xFE, 'A', 0, 0, 0};
    CHECK(isoobjTextByteLength(units) == 4);
    CHECK(isoobjCopyString(wide, 0, 10, units, 0, true) == 10);
    CHECK(wide == Bytes{0xFF, 0xFE, 'A', 0, ' ', 0, ' ', 0, ' ', 0, 0, 0, 0});
  }

  TEST_CASE("a text given with its length is read no further: UTF-16 in whole units, 8-bit up to a zero byte") {
    // Each text alone in a block of its size, no terminator after it (a read past it is a fault).
    const Bytes wide{0xFF, 0xFE, 0xA9, 0x03, 0x20, 0x00, 0x14, 0x04};
    const Bytes narrow{'a', 'b', 0, 'c'};
    struct TCase {
      const Bytes* text;
      uint32_t copyLength, expected;
    } cases[] = {{&wide, 8, 8}, {&wide, 5, 4}, {&wide, 1, 1}, {&narrow, 4, 2}, {&narrow, 1, 1}};
    for (const TCase& c : cases) {
      CAPTURE(c.copyLength);
      std::unique_ptr<uint8_t[]> block(new uint8_t[c.text->size()]);
      std::copy(c.text->begin(), c.text->end(), block.get());
      CHECK(isoobjTextCopyLength(block.get(), c.copyLength) == c.expected);
    }
    // Copied into a longer buffer: the units, then 16-bit blanks.
    std::unique_ptr<uint8_t[]> block(new uint8_t[wide.size()]);
    std::copy(wide.begin(), wide.end(), block.get());
    Bytes buffer;
    CHECK(isoobjCopyString(buffer, 12, 0, block.get(), isoobjTextCopyLength(block.get(), 8), true) == 12);
    CHECK(buffer == Bytes{0xFF, 0xFE, 0xA9, 0x03, 0x20, 0x00, 0x14, 0x04, ' ', 0, ' ', 0, 0, 0, 0});
  }

  TEST_CASE("font sizes step along their chains and as far as the VT supports them") {
    CHECK(isoobjFontSizeForHeight(30, nullptr) == 5);
    CHECK(isoobjFontSizeForHeight(7, nullptr) == 0);
    CHECK(isoobjFontSizeForHeight(200, nullptr) == 14);
    CHECK(isoobjNextSmallerFontSize(7, nullptr) == 4);
    CHECK(isoobjNextLargerFontSize(0, nullptr) == 2);
    CHECK(isoobjNextSmallerFontSize(20, nullptr) == 14);
    CHECK(isoobjFontWidth(20) == 6);
    CHECK(isoobjFontHeight(2) == 12);
    ObjectPool pool(0, 10, true);
    TIsoVtInfo vt;
    vt.fontSizes = 0x0002;  // sizes 0 and 2 only
    pool.SetVtInfo(vt);
    CHECK(isoobjNextLargerFontSize(3, &pool) == 3);
    CHECK(isoobjNextLargerFontSize(0, &pool) == 2);
    CHECK(isoobjNextSmallerFontSize(6, &pool) == 2);
    CHECK(isoobjFontSizeForHeight(100, &pool) == 2);
  }

  TEST_CASE("run-length pictures decode pair by pair and never read a lone last byte") {
    const uint8_t pairs[] = {3, 0x0A, 2, 0x0B};
    uint8_t out[5] = {};
    CHECK(isoobjDecodeRunLength(out, 5, pairs, 4) == 5);
    CHECK(Bytes(out, out + 5) == Bytes{0x0A, 0x0A, 0x0A, 0x0B, 0x0B});
    CHECK(isoobjDecodeRunLength(out, 4, pairs, 4) == 3);  // the second pair does not fit
    // Odd input: the lone byte lies at the very end of its own allocation, where ASan would see a read.
    Bytes odd{2, 0x0C, 5};
    CHECK(isoobjDecodeRunLength(out, 5, odd.data(), odd.size()) == 0);
    CHECK(isoobjDecodeRunLength(out, 3, pairs, 4) == 0);  // input left over when the output is full
    CHECK(isoobjDecodeRunLength(nullptr, 2, pairs, 4) == 0);
  }

  TEST_CASE("pictures widen from 1 and 4 bits per pixel and refuse buffers too small for them") {
    const uint8_t row[] = {0xB0};
    uint8_t eight[4] = {};
    CHECK(isoobjConvertPicture(eight, 4, 8, 1, row, 1, 1, 1, 4, 1));
    CHECK(Bytes(eight, eight + 4) == Bytes{1, 0, 1, 1});
    uint8_t four[2] = {};
    CHECK(isoobjConvertPicture(four, 2, 4, 1, row, 1, 1, 1, 4, 1));
    CHECK(Bytes(four, four + 2) == Bytes{0x10, 0x11});
    // An odd width ends with the next, unused bit in the low nibble.
    uint8_t three[2] = {};
    CHECK(isoobjConvertPicture(three, 2, 4, 1, row, 1, 1, 1, 3, 1));
    CHECK(Bytes(three, three + 2) == Bytes{0x10, 0x11});
    const uint8_t nibbles[] = {0x12, 0x30};
    uint8_t wide[4] = {};
    CHECK(isoobjConvertPicture(wide, 4, 8, 4, nibbles, 2, 4, 1, 3, 1));
    CHECK(Bytes(wide, wide + 3) == Bytes{1, 2, 3});
    // Rows aligned to 4 bytes on the output side: the second row starts at byte 4.
    const uint8_t rows[] = {0x80, 0x40};
    uint8_t aligned[8] = {};
    CHECK(isoobjConvertPicture(aligned, 8, 8, 4, rows, 2, 1, 1, 2, 2));
    CHECK(Bytes(aligned, aligned + 8) == Bytes{1, 0, 0, 0, 0, 1, 0, 0});
    CHECK_FALSE(isoobjConvertPicture(aligned, 7, 8, 4, rows, 2, 1, 1, 2, 2));
    CHECK_FALSE(isoobjConvertPicture(aligned, 8, 8, 4, rows, 1, 1, 1, 2, 2));
    CHECK_FALSE(isoobjConvertPicture(aligned, 8, 2, 1, rows, 2, 8, 1, 2, 1));
  }

  TEST_CASE("object helpers find objects in both lists and confirm what a pool holds") {
    ObjectPool pool(0, 10, true);
    new isoobjContainer(&pool, 1, 1, 1, false);
    pool.MergeNewObjects();
    pool.CreateNewObjectList(5);
    auto* key = new isoobjKey(&pool, 2, 1, 1);
    CHECK(isoobjGetObject(&pool, 1, 3) != nullptr);
    CHECK(isoobjGetObject(&pool, 2, kIsoAnyType) == key);
    CHECK(isoobjGetObject(&pool, 2, 3) == nullptr);
    isoobjSetBackgroundColourAll(&pool, kIsoAnyType, 7);
    CHECK(key->GetBackgroundColour() == 7);  // reached although not merged
    CHECK_FALSE(isoobjSetBackgroundColour(&pool, 1, 8));  // a container has none
    CHECK(isoobjAddChild(&pool, 1, 2, 3, 4, kIsoNoObject));
    new isoobjNumberVariable(&pool, 5, 0);
    CHECK_FALSE(isoobjAddChild(&pool, 5, 1, 0, 0, kIsoNoObject));  // no child list
    CHECK_FALSE(isoobjAddChild(&pool, 9, 1, 0, 0, kIsoNoObject));
    CHECK(isoobjSetFixedSize(&pool, 2, true));
    CHECK_FALSE(key->IsScalable());

    CHECK(isoobjAddObject(true, &pool, key));
    CHECK(key->IsSoftKeyArea());
    CHECK_FALSE(isoobjAddObject(false, &pool, new isoobjKey(nullptr, 3, 1, 1)));  // held by nobody: deleted
    // Held by another pool: refused but left to that pool.
    ObjectPool other(0, 10, true);
    auto* foreign = new isoobjKey(&other, 4, 1, 1);
    CHECK_FALSE(isoobjAddObject(false, &pool, foreign));
    CHECK(other.GetNewObject(4, 5) == foreign);
    CHECK_FALSE(isoobjAddObject(false, &pool, nullptr));
  }
}
