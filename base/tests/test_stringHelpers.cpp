// Tests of the string and sort helpers.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "base/src/text/stringHelpers.h"

TEST_SUITE("base") {
  TEST_CASE("stringPrintf returns the whole text around its first buffer size") {
    for (size_t length : {0u, 1u, 99u, 100u, 101u, 1000u, 70000u}) {
      const std::string expected(length, 'x');
      CHECK(stringPrintf("%s", expected.c_str()) == expected);
    }
    CHECK(stringPrintf("%d-%s-%c", -12, "ab", 'z') == "-12-ab-z");
  }

  TEST_CASE("stringPrintf gives the empty text for a format that cannot be formatted") {
    // A wide character that the C locale cannot encode makes vsnprintf fail.
    const wchar_t unencodable[] = {static_cast<wchar_t>(0x4e16), 0};
    CHECK(stringPrintf("a%lsb", unencodable).empty());
  }

  TEST_CASE("replaceAll replaces every occurrence once") {
    struct Case {
      const char* text;
      const char* search;
      const char* replacement;
      const char* result;
      int count;
    };
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa", 3},  // replacements are not searched again
        {"abcabc", "bc", "", "aa", 2},
        {"abc", "x", "y", "abc", 0},
        {"abc", "", "y", "abc", 0},  // empty search text: nothing to replace, and no endless loop
        {"", "a", "b", "", 0},
        {"a.b.c", ".", "::", "a::b::c", 2},
    };
    for (const Case& c : cases) {
      std::string text = c.text;
      CAPTURE(c.text);
      CAPTURE(c.search);
      CHECK(stdlibHelpers::replaceAll(text, c.search, c.replacement) == c.count);
      CHECK(text == c.result);
    }
  }

  TEST_CASE("prefix tests and trimming") {
    CHECK(stdlibHelpers::startsWith("abc", "ab"));
    CHECK_FALSE(stdlibHelpers::startsWith("ab", "abc"));
    CHECK(stdlibHelpers::startsWith("ab", ""));
    CHECK_FALSE(stdlibHelpers::startsWith("xab", "ab"));
    CHECK(stdlibHelpers::startsWithAny("cInit", {"x", "cI"}));
    CHECK_FALSE(stdlibHelpers::startsWithAny("cInit", {"x", "y"}));
    CHECK_FALSE(stdlibHelpers::startsWithAny("cInit", {}));

    CHECK(stdlibHelpers::trim("  a b  ", ' ') == "a b");
    CHECK(stdlibHelpers::trim("\t a ", ' ') == "\t a");
    CHECK(stdlibHelpers::trim("    ", ' ') == "");
    CHECK(stdlibHelpers::trim("", ' ') == "");
    CHECK(stdlibHelpers::trim("xxaxx", 'x') == "a");
  }

  TEST_CASE("stringSplit keeps inner empty fields and drops a trailing one") {
    using V = std::vector<std::string>;
    CHECK(stringSplit("a.b.c", '.') == V{"a", "b", "c"});
    CHECK(stringSplit("a..b", '.') == V{"a", "", "b"});
    CHECK(stringSplit(".a", '.') == V{"", "a"});
    CHECK(stringSplit("a.", '.') == V{"a"});
    CHECK(stringSplit("abc", '.') == V{"abc"});
    CHECK(stringSplit("", '.') == V{""});
  }
}

namespace {

int gCompareCalls = 0;

// Elements of three bytes: a big-endian 16-bit key and a tag byte that tells them apart.
int compareKey3(const void* a, const void* b) {
  ++gCompareCalls;
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  const int kx = x[0] << 8 | x[1];
  const int ky = y[0] << 8 | y[1];
  return kx - ky;
}

}  // namespace

TEST_SUITE("base") {
  TEST_CASE("genericSort sorts odd-width elements of many sizes") {
    std::mt19937 random(7);
    for (uint16_t count : {2, 3, 8, 9, 10, 31, 200, 5000, 65535}) {
      for (int keys : {3, 60000}) {  // many duplicates, and mostly distinct keys
        std::vector<uint8_t> data(static_cast<size_t>(count) * 3);
        for (uint16_t i = 0; i < count; ++i) {
          const int key = static_cast<int>(random() % static_cast<unsigned>(keys));
          data[i * 3u] = static_cast<uint8_t>(key >> 8);
          data[i * 3u + 1] = static_cast<uint8_t>(key);
          data[i * 3u + 2] = static_cast<uint8_t>(i);
        }
        std::vector<uint8_t> tagsBefore;
        for (uint16_t i = 0; i < count; ++i) tagsBefore.push_back(data[i * 3u + 2]);
        genericSort(data.data(), count, 3, compareKey3);
        CAPTURE(count);
        CAPTURE(keys);
        for (uint16_t i = 1; i < count; ++i) REQUIRE(compareKey3(&data[(i - 1) * 3u], &data[i * 3u]) <= 0);
        // Elements were moved whole: the multiset of tags is unchanged.
        std::vector<uint8_t> tagsAfter;
        for (uint16_t i = 0; i < count; ++i) tagsAfter.push_back(data[i * 3u + 2]);
        std::sort(tagsBefore.begin(), tagsBefore.end());
        std::sort(tagsAfter.begin(), tagsAfter.end());
        CHECK(tagsBefore == tagsAfter);
      }
    }
  }

  TEST_CASE("genericSort handles trivial input and equal keys without quadratic work") {
    uint8_t one[3] = {1, 2, 3};
    gCompareCalls = 0;
    genericSort(one, 0, 3, compareKey3);
    genericSort(one, 1, 3, compareKey3);
    genericSort(one, 5, 0, compareKey3);
    CHECK(gCompareCalls == 0);

    std::vector<uint8_t> equal(65535u * 3, 0);
    gCompareCalls = 0;
    genericSort(equal.data(), 65535, 3, compareKey3);
    CHECK(gCompareCalls <= 2 * 65535);

    // Sorted and reverse-sorted input.
    std::vector<uint8_t> reversed;
    for (int i = 4000; i > 0; --i) {
      reversed.push_back(static_cast<uint8_t>(i >> 8));
      reversed.push_back(static_cast<uint8_t>(i));
      reversed.push_back(0);
    }
    genericSort(reversed.data(), 4000, 3, compareKey3);
    for (size_t i = 1; i < 4000; ++i) REQUIRE(compareKey3(&reversed[(i - 1) * 3], &reversed[i * 3]) < 0);
    genericSort(reversed.data(), 4000, 3, compareKey3);
    for (size_t i = 1; i < 4000; ++i) REQUIRE(compareKey3(&reversed[(i - 1) * 3], &reversed[i * 3]) < 0);
  }
}
