// ISO strings: code-page tables of every font type, wide-text lengths and sizes, conversions that stay in their room, UTF-8 and the best code page.
#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A wide text: the marker, the units little-endian, a zero unit.
Bytes wide(std::initializer_list<uint16_t> units) {
  Bytes text{0xFF, 0xFE};
  for (uint16_t u : units) text.insert(text.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)});
  text.insert(text.end(), {0, 0});
  return text;
}
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

constexpr uint64_t kVtName = (4ull << 21) | 1;       // manufacturer code 4
constexpr uint64_t kOtherVtName = (5ull << 21) | 1;  // manufacturer code 5
constexpr uint8_t kGuard = 0xA5;

}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("each code page maps its bytes to Unicode and back") {
    struct Case {
      uint32_t fontType;
      uint8_t byte;
      uint16_t codePoint;
    };
    // Table rows that tell the code pages apart, and the VT's own Greek characters.
    for (const Case c : {Case{1, 0xA4, 0x20AC}, Case{1, 0xBC, 0x0152}, Case{1, 0xA0, 0x00A0}, Case{2, 0xA3, 0x0141},
                         Case{2, 0xFF, 0x02D9}, Case{4, 0xA3, 0x0156}, Case{4, 0xBD, 0x014A}, Case{5, 0xCF, 0x042F},
                         Case{5, 0xF0, 0x2116}, Case{7, 0xD9, 0x03A9}, Case{7, 0xA4, 0x20AC}, Case{7, 0xA5, 0x00A5},
                         Case{7, 0xAA, 0x02DB}, Case{7, 0xAE, 0x037E}, Case{7, 0xB7, 0x0387}, Case{7, 0xD2, 0x03A2},
                         Case{7, 0xFF, 0x03CF}}) {
      CAPTURE(c.fontType);
      CAPTURE(int(c.byte));
      REQUIRE(isostrCodePage(c.fontType) != nullptr);
      CHECK(isostrCodePage(c.fontType)[c.byte - 0xA0] == c.codePoint);
      const auto& reverse = isostrReverseCodePage(c.fontType);
      REQUIRE(reverse.count(c.codePoint) == 1);
      CHECK(reverse.at(c.codePoint) == c.byte);
    }
    for (uint32_t fontType : {0u, 3u, 6u, 8u, 65534u}) {
      CHECK(isostrCodePage(fontType) == nullptr);
      CHECK(isostrReverseCodePage(fontType).empty());
    }
    // Every printable byte of every font type goes to Unicode and comes back unchanged.
    for (uint32_t fontType : {0u, 1u, 2u, 4u, 5u, 7u}) {
      Bytes all;
      for (int b = 0x20; b <= 0xFF; ++b)
        if (b < 0x7F || b >= 0xA0) all.push_back(static_cast<uint8_t>(b));
      all.push_back(0);
      std::vector<uint16_t> units(all.size());
      REQUIRE(isostrToWide(units.data(), units.size(), all.data(), fontType));
      Bytes back(all.size());
      REQUIRE(isostrFromWide(back.data(), back.size(), units.data(), fontType, false));
      CAPTURE(fontType);
      CHECK(back == all);
    }
  }

  TEST_CASE("lengths and sizes of 8-bit and wide texts") {
    CHECK(isostrLength(nullptr) == 0);
    CHECK_FALSE(isostrIsWide(nullptr));
    const Bytes ab = wide({'A', 'b'});
    CHECK(isostrIsWide(ab.data()));
    CHECK(isostrLength(ab.data()) == 2);
    CHECK(isostrSize(ab.data(), false) == 6);
    CHECK(isostrSize(ab.data(), true) == 8);
    uint16_t pairs = 9;
    const Bytes pair = wide({0xD83D, 0xDE00});
    CHECK(isostrLength(pair.data(), &pairs) == 1);
    CHECK(pairs == 1);
    CHECK(isostrSize(pair.data(), true) == 8);
    // An unpaired surrogate ends the text.
    CHECK(isostrLength(wide({0xD800, 'A', 'B'}).data()) == 0);
    CHECK(isostrLength(wide({'x', 0xDC00, 'A'}).data()) == 1);
    const Bytes plain = bytesOf(std::string("Boom\0", 5));
    CHECK(isostrLength(plain.data(), &pairs) == 4);
    CHECK(pairs == 0);
    CHECK(isostrSize(plain.data(), true) == 5);
    // A unit array on an odd address, with a byte-order mark to skip.
    alignas(2) uint8_t odd[9] = {0, 0xFF, 0xFE, 'A', 0, 'B', 0, 0, 0};
    uint16_t units[4];
    std::memcpy(units, odd + 1, 8);
    CHECK(isostrWideLength(units) == 2);
    CHECK(isostrWideLength(reinterpret_cast<const uint16_t*>(odd + 1)) == 2);
  }

  TEST_CASE("a text measured inside a buffer is found complete only with its terminator in it") {
    const Bytes ab = wide({'A', 'b'});
    size_t size = 0;
    CHECK(isostrSizeWithin(ab.data(), ab.size(), size));
    CHECK(size == 8);
    for (size_t cut = 0; cut < ab.size(); ++cut) {
      const Bytes part(ab.begin(), ab.begin() + static_cast<std::ptrdiff_t>(cut));
      CAPTURE(cut);
      CHECK_FALSE(isostrSizeWithin(part.data(), part.size(), size));
    }
    const Bytes text = bytesOf(std::string("abc\0def", 7));
    CHECK(isostrSizeWithin(text.data(), text.size(), size));
    CHECK(size == 4);
    CHECK_FALSE(isostrSizeWithin(text.data() + 4, 3, size));
  }

  TEST_CASE("wide to 8-bit maps through the code page and stops at the end of its room") {
    const std::vector<uint16_t> euro{0xFEFF, 'a', 0x20AC, 0x00E9, 0};
    uint8_t out[8];
    CHECK(isostrFromWide(out, sizeof out, euro.data(), 1, false));
    CHECK(std::string(reinterpret_cast<char*>(out)) == "a\xA4\xE9");
    CHECK(isostrFromWide(out, sizeof out, euro.data(), 0, false));
    CHECK(std::string(reinterpret_cast<char*>(out)) == "a~\xE9");
    // Font types with a table keep only ASCII as it is: e with acute is not in Cyrillic.
    CHECK(isostrFromWide(out, sizeof out, euro.data(), 5, false));
    CHECK(std::string(reinterpret_cast<char*>(out)) == "a~~");
    // Every destination size: never a byte past it, always terminated, true only when it all fit.
    const std::vector<uint16_t> longer{'0', '1', '2', '3', '4', '5', 0};
    for (size_t room = 0; room <= 9; ++room) {
      Bytes dest(room + 4, kGuard);
      const bool whole = isostrFromWide(dest.data(), room, longer.data(), 0, false);
      CAPTURE(room);
      CHECK(whole == (room >= 7));
      for (size_t i = room; i < dest.size(); ++i) CHECK(dest[i] == kGuard);
      if (room > 0) CHECK(std::strlen(reinterpret_cast<char*>(dest.data())) == std::min<size_t>(room - 1, 6));
    }
  }

  TEST_CASE("wide to wide adds the byte-order mark and keeps within its room") {
    const std::vector<uint16_t> text{'A', 'B', 'C', 0};
    for (size_t room = 0; room <= 12; ++room) {
      Bytes dest(room + 4, kGuard);
      const bool whole = isostrFromWide(dest.data(), room, text.data(), 0, true);
      CAPTURE(room);
      CHECK(whole == (room >= 10));
      for (size_t i = room; i < dest.size(); ++i) CHECK(dest[i] == kGuard);
      if (room >= 10) CHECK(Bytes(dest.begin(), dest.begin() + 10) == wide({'A', 'B', 'C'}));
    }
    // A source that has the mark already keeps just that one.
    const std::vector<uint16_t> marked{0xFEFF, 'Z', 0};
    uint8_t out[6];
    CHECK(isostrFromWide(out, sizeof out, marked.data(), 0, true));
    CHECK(Bytes(out, out + 6) == wide({'Z'}));
  }

  TEST_CASE("8-bit and wide texts to units keep within their room") {
    uint16_t units[6];
    const Bytes greek = bytesOf(std::string("\xD9\xE1", 3));
    CHECK(isostrToWide(units, 6, greek.data(), 7));
    CHECK(units[0] == 0x03A9);
    CHECK(units[1] == 0x03B1);
    CHECK(units[2] == 0);
    CHECK(isostrToWide(units, 6, greek.data(), 0));
    CHECK(units[0] == 0xD9);
    const Bytes pair = wide({'x', 0xD83D, 0xDE00});
    CHECK(isostrToWide(units, 6, pair.data(), 0));
    CHECK(units[1] == 0xD83D);
    CHECK(units[2] == 0xDE00);
    CHECK(units[3] == 0);
    for (const Bytes& source : {wide({'a', 'b', 'c', 'd'}), bytesOf(std::string("abcd", 5))}) {
      for (size_t room = 0; room <= 6; ++room) {
        std::vector<uint16_t> dest(room + 2, 0xA5A5);
        const bool whole = isostrToWide(dest.data(), room, source.data(), 1);
        CAPTURE(room);
        CHECK(whole == (room >= 5));
        CHECK(dest[room] == 0xA5A5);
        CHECK(dest[room + 1] == 0xA5A5);
        if (room > 0) CHECK(dest[std::min<size_t>(room - 1, 4)] == 0);
      }
    }
  }

  TEST_CASE("UTF-8 to one font type counts its misses and stops at a malformed sequence") {
    uint32_t misses = 9;
    CHECK(isostrFromUtf8("caf\xC3\xA9 \xE2\x82\xAC", 1, &misses) == "caf\xE9 \xA4");
    CHECK(misses == 0);
    CHECK(isostrFromUtf8("caf\xC3\xA9 \xE2\x82\xAC", 0, &misses) == "caf\xE9 ~");
    CHECK(misses == 1);
    // The byte-order mark gives nothing and is no miss; a character beyond 16 bits is a miss.
    CHECK(isostrFromUtf8("\xEF\xBB\xBF" "a\xF0\x9F\x98\x80", 0, &misses) == "a~");
    CHECK(misses == 1);
    CHECK(isostrFromUtf8("A\xF0\x9F\x98\x80", kIsoWideFontType) == std::string("\xFF\xFE" "A\0\x3D\xD8\x00\xDE", 8));
    CHECK(isostrFromUtf8(std::string("\xCE\xA9"), kIsoWideFontType) == std::string("\xFF\xFE\xA9\x03", 4));
    struct Case {
      const char* input;
      const char* output;
    };
    // A stray continuation byte, a lead of five or more bytes, a sequence cut by the end or by
    // an ASCII byte: the text ends there.
    for (const Case c : {Case{"ab\x80" "cd", "ab"}, Case{"ab\xF8\x88\x80\x80\x80", "ab"}, Case{"ab\xC3", "ab"},
                         Case{"ab\xE2\x82", "ab"}, Case{"ab\xC3x", "ab"}, Case{"", ""}}) {
      CAPTURE(c.input);
      CHECK(isostrFromUtf8(c.input, 0) == c.output);
    }
    CHECK(isostrFromUtf8(static_cast<const char*>(nullptr), 0).empty());
  }

  TEST_CASE("the best code page for a text depends on the VT") {
    struct Case {
      const char* text;
      uint32_t version;
      int fontType;
      std::string output;
    };
    for (const Case& c : {Case{"\xC3\xA9", 4, 0, "\xE9"}, Case{"\xCE\xA9", 4, 7, "\xD9"},
                          Case{"\xC5\x81\xC3\xB3" "d\xC5\xBA", 4, 2, "\xA3\xF3" "d" "\xBC"},
                          Case{"\xD0\xAF \xE2\x84\x96", 4, 5, "\xCF \xF0"}, Case{"\xE2\x82\xAC", 4, 1, "\xA4"},
                          Case{"\xE2\x82\xAC", 2, 1, "\xA4"},
                          Case{"\xCE\xA9\xD0\xAF", 4, kIsoWideFontType, std::string("\xFF\xFE\xA9\x03\x2F\x04", 6)},
                          Case{"\xCE\xA9\xD0\xAF", 2, 0, "~~"}, Case{"plain", 1, 0, "plain"}}) {
      std::string out = "unchanged";
      CAPTURE(c.text);
      CAPTURE(c.version);
      CHECK(isostrFromUtf8Best(out, c.text, c.version, kVtName) == c.fontType);
      CHECK(out == c.output);
    }
  }

  TEST_CASE("font types by VT version and maker") {
    const uint32_t restricted = isostrRestrictedVtManufacturer();
    isostrSetRestrictedVtManufacturer(4);
    for (uint32_t version : {1u, 2u, 3u, 4u, 5u, 6u}) {
      for (uint64_t name : {uint64_t{0}, kVtName, kOtherVtName}) {
        const bool latinOnly = version <= 2 || (version == 3 && name != kOtherVtName);
        CAPTURE(version);
        CAPTURE(name);
        CHECK(isostrIsFontTypeSupported(0, version, name));
        CHECK(isostrIsFontTypeSupported(1, version, name));
        CHECK(isostrIsFontTypeSupported(7, version, name) == !latinOnly);
        CHECK(isostrIsFontTypeSupported(kIsoWideFontType, version, name) == !latinOnly);
        CHECK_FALSE(isostrIsFontTypeSupported(3, version, name));
        CHECK_FALSE(isostrIsFontTypeSupported(6, version, name));
        CHECK_FALSE(isostrIsFontTypeSupported(8, version, name));
      }
    }
    isostrSetRestrictedVtManufacturer(restricted);
  }
}
