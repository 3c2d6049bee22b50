// Text building helpers: formatting lengths, number texts, substrings, split and join.
#include "platform/linux/base/src/util/stringFormat.h"

#include <doctest/doctest.h>

#include <climits>

TEST_SUITE("base") {
TEST_CASE("stringFormat returns texts longer than its first buffer whole") {
  for (std::size_t length : {0u, 127u, 128u, 129u, 1000u, 70000u}) {
    const std::string expected(length, 'x');
    CHECK(stringFormat("%s", expected.c_str()) == expected);
  }
  CHECK(stringFormat("%d-%s", 42, "a") == "42-a");
}

TEST_CASE("numberToBaseString in every base and at the int limits") {
  struct Case {
    int value;
    int base;
    bool upper;
    const char* text;
  } cases[] = {
      {255, 16, false, "ff"}, {255, 16, true, "FF"},  {-10, 2, false, "-1010"},
      {0, 7, false, "0"},     {35, 36, true, "Z"},    {INT_MIN, 16, false, "-80000000"},
      {INT_MAX, 10, false, "2147483647"}, {5, 1, false, ""}, {5, 37, false, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    CAPTURE(c.base);
    CHECK(numberToBaseString(c.value, c.base, c.upper) == c.text);
  }
}

TEST_CASE("doubleToString pads to the width") {
  CHECK(doubleToString(3.14159, 2, 8) == "    3.14");
  CHECK(doubleToString(2.5f, 1, 0) == "2.5");
}

TEST_CASE("doubleToDigits rounds to significant digits and fits the maximum length") {
  struct Case {
    double value;
    int maximum;
    int significant;
    int decimals;
    const char* text;
  } cases[] = {
      {123456.7, 10, 3, 2, "123457"},
      {0.012345, 10, 3, 4, "0.0123"},
      {0.012345, 10, 3, -1, "0.0123"},
      {123456.7, 4, 3, 2, "1e+0"},
      // Half away from zero, for both signs (adding 0.49 and truncating rounded 0.5 down).
      {123456.5, 10, 3, 0, "123457"},
      {-123456.5, 10, 3, 0, "-123457"},
      {-123456.7, 10, 3, 0, "-123457"},
      // Integer parts beyond the range of int.
      {1.0e12, 20, 3, 0, "1000000000000"},
      {-9.0e15, 20, 3, 0, "-9000000000000000"},
      {5.0, 10, 3, 1, "5.0"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    CAPTURE(c.maximum);
    CHECK(doubleToDigits(c.value, c.maximum, c.significant, c.decimals) == c.text);
  }
  CHECK(doubleToDigits(1.0e300, 100, 3, 0).size() <= 38);
}

TEST_CASE("subString takes an inclusive range and counts a negative end from the back") {
  CHECK(subString("abcdef", 1, 3) == "bcd");
  CHECK(subString("abcdef", 1, -1) == "bcde");
  CHECK(subString("abcdef", 6, 8) == "");
  CHECK(subString("abcdef", 2, 99) == "cdef");
  CHECK(subString("abcdef", 3, 2) == "");
  CHECK(subString("ab", 0, -5) == "");
}

TEST_CASE("stringSplit keeps empty parts and stringJoin puts them back") {
  using V = std::vector<std::string>;
  CHECK(stringSplit("a/b//c", "/") == V{"a", "b", "", "c"});
  CHECK(stringSplit("/a/", "/") == V{"", "a", ""});
  CHECK(stringSplit("", "/").empty());
  CHECK(stringSplit("a,b;c", ",;") == V{"a", "b", "c"});
  CHECK(stringJoin({"one"}, "-") == "one");
  CHECK(stringJoin({}, "-") == "");
  CHECK(stringJoin(stringSplit("/a//b/", "/"), "/") == "/a//b/");
}

TEST_CASE("stringStartsWith and makeString") {
  CHECK(stringStartsWith("abc", "ab"));
  CHECK_FALSE(stringStartsWith("ab", "abc"));
  CHECK(stringStartsWith("abc", ""));
  CHECK(makeString(nullptr) == "");
  CHECK(makeString("abcdef", 3) == "abc");
  CHECK(makeString("abc") == "abc");
}
}
