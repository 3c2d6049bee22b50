// MD5 digest: the RFC 1321 test suite, feeding in parts, stored digests and a file against md5sum.
#include "platform/linux/base/src/util/md5.h"

#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <random>

TEST_SUITE("base") {
TEST_CASE("the RFC 1321 test suite") {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    MD5 digest{std::string(c.text)};
    CHECK(digest.hexdigest() == c.digest);
    CHECK(digest.hexdigest() == c.digest);  // a second call does not finalize again
  }
}

TEST_CASE("feeding in parts of any size gives the same digest") {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 37 + 11);
  MD5 whole{text};
  const std::string expected = whole.hexdigest();
  for (std::size_t part : {1u, 63u, 64u, 65u, 127u}) {
    CAPTURE(part);
    MD5 pieces;
    for (std::size_t at = 0; at < text.size(); at += part) {
      const std::size_t n = std::min(part, text.size() - at);
      if (part == 1) pieces.update(static_cast<unsigned char>(text[at]));
      else if (part == 63) pieces.update(text.data() + at, static_cast<int>(n));
      else pieces.update(reinterpret_cast<const unsigned char*>(text.data()) + at, static_cast<uint32_t>(n));
    }
    CHECK(pieces.hexdigest() == expected);
  }
  MD5 nothing;
  nothing.update("ignored", 0);
  nothing.update("ignored", -3);
  CHECK(nothing.hexdigest() == "d41d8cd98f00b204e9800998ecf8427e");
  nothing.reset();
  nothing.update("abc", 3);
  CHECK(nothing.hexdigest() == "900150983cd24fb0d6963f7d28e17f72");
}

TEST_CASE("a stored digest compares with the digest of the data") {
  MD5 data{std::string("abc")};
  std::array<uint8_t, 16> stored{};
  for (int i = 0; i < 16; ++i) stored[static_cast<std::size_t>(i)] = data.digest()[i];
  MD5 fromStore(stored);
  CHECK(fromStore == data);
  CHECK(fromStore.hexdigest() == "900150983cd24fb0d6963f7d28e17f72");
  MD5 other{std::string("abd")};
  CHECK_FALSE(other == data);
  CHECK((data < other) != (other < data));
  CHECK(data[-1] == 0x90);
  CHECK(data[20] == 0x72);
  CHECK(MD5().stateString().substr(0, 9) == "67452301:");
}

TEST_CASE("a random file digests as md5sum says") {
  TestFolder tmp;
  std::mt19937 random(12345);
  std::string content(3 * 1024 * 1024 + 17, '\0');
  for (char& c : content) c = static_cast<char>(random());
  writeText(tmp / "random", content);
  MD5 digest(reinterpret_cast<const unsigned char*>(content.data()), static_cast<uint32_t>(content.size()));
  char expected[33] = {};
  FILE* pipe = popen(("md5sum '" + (tmp / "random") + "'").c_str(), "r");
  REQUIRE(pipe != nullptr);
  REQUIRE(std::fread(expected, 1, 32, pipe) == 32);
  pclose(pipe);
  CHECK(digest.hexdigest() == expected);
}
}
