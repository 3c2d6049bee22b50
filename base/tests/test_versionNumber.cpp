// Tests of the version numbers.
#include <doctest/doctest.h>

#include "base/src/version/versionNumber.h"

TEST_SUITE("base") {
  TEST_CASE("version texts parse into their fields or into the invalid version") {
    struct Case {
      const char* text;
      int major;
      int minor;
      char letter;
    };
    const Case cases[] = {
        {"1.40a", 1, 40, 'a'},
        {"2.05", 2, 5, 0},
        {"abc-Ver-1_40b", 1, 40, 'b'},
        {"1.4a0", 1, 4, 0},  // the last character is not a letter
        {"255.255z", 255, 255, 'z'},
        {"1.a", 1, 0, 'a'},
        {"abc-Rev-1_40b", 0, 0, 0},
        {"1.40.2", 0, 0, 0},
        {"140", 0, 0, 0},
        {"", 0, 0, 0},
        {"a-b", 0, 0, 0},
        {"abc-Ver-1.40", 0, 0, 0},
        {"300.01", 0, 0, 0},  // above 255: invalid, not wrapped to 44
        {"1.256", 0, 0, 0},
        {"99999999999999999999.1", 0, 0, 0},
    };
    for (const Case& c : cases) {
      CAPTURE(c.text);
      const TVersion v{std::string(c.text)};
      CHECK(v.major() == c.major);
      CHECK(v.minor() == c.minor);
      CHECK(v.letter() == c.letter);
      CHECK(v.development() == 0);
      CHECK(v.isValid() == (c.major != 0 || c.minor != 0 || c.letter != 0));
    }
  }

  TEST_CASE("versions compare by their numeric value") {
    const TVersion plain(1, 40, 0);
    const TVersion z(1, 40, 'z');
    const TVersion a(1, 40, 'a');
    TVersion dev(0, 0, 0);
    dev.setDevelopment();
    TVersion dev2(9, 9, 'x');
    dev2.setDevelopment();
    const TVersion invalid{std::string("junk")};
    const TVersion invalid2(0, 0, 0);

    CHECK(plain > z);  // no letter ranks above every letter
    CHECK(z > a);
    CHECK(TVersion(1, 41, 'a') > plain);
    CHECK(TVersion(2, 0, 0) > TVersion(1, 99, 'z'));
    CHECK(dev > TVersion(255, 255, 0));
    CHECK(dev == dev2);
    CHECK(invalid < a);
    CHECK(invalid == invalid2);
    CHECK(invalid.value() == 0);
    CHECK(plain.value() == 0x000128FFu);
    CHECK(plain <= TVersion(std::string("1.40")));
    CHECK(plain >= TVersion(std::string("1.40")));
    CHECK(plain != a);
  }

  TEST_CASE("versions print with fixed widths or trimmed") {
    CHECK(TVersion(1, 40, 0).toString(false) == " 1.40 ");
    CHECK(TVersion(1, 40, 0).toString(true) == "1.40");
    CHECK(TVersion(12, 5, 'a').toString(false) == "12.05a");
    TVersion dev(1, 2, 3);
    dev.setDevelopment();
    CHECK(dev.toString(false) == "  dev ");
    CHECK(dev.toString(true) == "dev");
    const TVersion copy = dev;
    CHECK(copy.toString(true) == "dev");
  }
}
