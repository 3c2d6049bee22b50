// Tests of the byte buffer's byte-order helpers and of the packet's frame codec on a socket pair.
#include <doctest/doctest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/linux/base/src/sockets/libbaseData.h"
#include "platform/linux/base/src/sockets/proprietarySocketIo.h"
#include "platform/linux/base/src/sockets/proprietarySocketPacket.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const libbase::TData& d) { return d.bytes(); }

libbase::TData dataOf(const Bytes& b) { return libbase::TData(b.data(), b.size()); }

struct SocketPair {
  int fd[2] = {-1, -1};
  SocketPair() { REQUIRE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) == 0); }
  ~SocketPair() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void closeWriter() {
    ::close(fd[0]);
    fd[0] = -1;
  }
  void write(const Bytes& b) { REQUIRE(::write(fd[0], b.data(), b.size()) == static_cast<ssize_t>(b.size())); }
};

// Captures what a block writes to standard output.
std::string captureStdout(const std::function<void()>& body) {
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  body();
  std::cout.rdbuf(old);
  return captured.str();
}

}  // namespace

TEST_SUITE("sockets") {

TEST_CASE("TData appends put the bytes in the order of their family") {
  struct Case {
    const char* name;
    std::function<void(libbase::TData&)> put;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"putU16LE", [](libbase::TData& d) { d.putU16LE(0x1234); }, {0x34, 0x12}},
      {"putU16", [](libbase::TData& d) { d.putU16(0x1234); }, {0x12, 0x34}},
      {"putU32LE", [](libbase::TData& d) { d.putU32LE(0x11223344); }, {0x44, 0x33, 0x22, 0x11}},
      {"putU32", [](libbase::TData& d) { d.putU32(0x11223344); }, {0x11, 0x22, 0x33, 0x44}},
      {"putU32 count above width", [](libbase::TData& d) { d.putU32(0x1234, 6); }, {0, 0, 0, 0, 0x12, 0x34}},
      {"putU32 count below width", [](libbase::TData& d) { d.putU32(0x11223344, 2); }, {0x33, 0x44}},
      {"putU8LE count 3", [](libbase::TData& d) { d.putU8LE(5, 3); }, {0x05, 0, 0}},
      {"putU16LE count 4", [](libbase::TData& d) { d.putU16LE(0xABCD, 4); }, {0xCD, 0xAB, 0, 0}},
      {"putU24LE", [](libbase::TData& d) { d.putU24LE(0x11223344); }, {0x44, 0x33, 0x22}},
      {"putString8", [](libbase::TData& d) { d.putString8("ab"); }, {0x02, 0x61, 0x62}},
      {"putString8 empty", [](libbase::TData& d) { d.putString8(""); }, {0x00}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    libbase::TData d;
    d.putU8LE(0xEE);  // appends go at the end and leave the cursor alone
    c.put(d);
    Bytes expected = c.expected;
    expected.insert(expected.begin(), 0xEE);
    CHECK(bytesOf(d) == expected);
    CHECK(d.cursor() == 0);
  }
}

TEST_CASE("TData reads are clamped to the bytes present and move only the cursor they own") {
  libbase::TData d = dataOf({0x01, 0x02, 0x03});

  CHECK(d.getU32LE(1) == 0x0302);  // cut by the end: built from the bytes present
  CHECK(d.cursor() == 0);
  CHECK(d.getU16(1) == 0x0203);
  CHECK(d.getU32(1) == 0x0203);
  CHECK(d.getU8LE(3) == 0);  // wholly past the end
  CHECK(d.getU16LE(100) == 0);

  CHECK(d.readU16LE(2) == 0x03);
  CHECK(d.cursor() == 3);
  CHECK(d.readU16LE() == 0);  // nothing left: 0, cursor stays at the end
  CHECK(d.cursor() == 3);

  // Negative positions continue at the cursor and advance it, never past the end.
  d.setCursor(0);
  CHECK(d.getU16LE(-1) == 0x0201);
  CHECK(d.getU32LE(-1) == 0x03);
  CHECK(d.cursor() == 3);
  d.setCursor(0);
  CHECK(d.readU24LE() == 0x030201);
  d.setCursor(1);
  CHECK(d.readU16() == 0x0203);
  CHECK(d.cursor() == 3);

  // Workers with an explicit count move the caller's position past what was read.
  uint32_t pos = 2;
  CHECK(d.getU16(pos, 2) == 0x03);
  CHECK(pos == 3);
  CHECK(d.getU16(pos, 2) == 0);  // at the end: nothing read, position unchanged
  CHECK(pos == 3);
  pos = 0;
  CHECK(d.getU8LE(pos, 3) == 0x01);  // an 8-bit read of several bytes keeps the first
  CHECK(pos == 3);
  pos = 0;
  CHECK(d.getU32(pos, 2) == 0x0102);
  CHECK(pos == 2);

  const libbase::TData wide = dataOf({1, 2, 3, 4, 5, 6});
  pos = 0;
  CHECK(wide.getU32LE(pos, 6) == 0x04030201);  // low bits only
  pos = 0;
  CHECK(wide.getU32(pos, 6) == 0x03040506);
}

TEST_CASE("TData counted texts agree with their length byte") {
  libbase::TData d = dataOf({0x05, 0x61, 0x62});
  CHECK(d.readString8(-1) == "ab");  // announced 5, only 2 present
  CHECK(d.cursor() == 3);
  CHECK(d.readString8(-1).empty());

  libbase::TData two;
  two.putString8("xyz");
  two.putString8("hello");
  CHECK(two.readBytes(0) == "xyz");
  CHECK(two.readString8() == "hello");

  // A text longer than the length byte can carry is cut, so the next field still reads right.
  const std::string longText(300, 'q');
  libbase::TData cut;
  cut.putString8(longText);
  cut.putU8LE(0x7A);
  CHECK(cut.size() == 1 + 255 + 1);
  CHECK(cut[0] == 255);
  CHECK(cut.readString8(0) == std::string(255, 'q'));
  CHECK(cut.readU8LE() == 0x7A);
}

TEST_CASE("TData vector access and comparison") {
  libbase::TData d(3);
  CHECK(bytesOf(d) == Bytes{0, 0, 0});
  d.setCursor(2);
  d.resize(5, 0xFF);
  CHECK(bytesOf(d) == Bytes{0, 0, 0, 0xFF, 0xFF});
  CHECK(d.cursor() == 2);
  CHECK(d.remaining() == 3);
  CHECK(d.data(4) == d.data() + 4);
  CHECK(d.data(5) == nullptr);

  const libbase::TData text(std::string("AB"));
  CHECK(bytesOf(text) == Bytes{0x41, 0x42});
  CHECK(text.toString() == "AB");

  libbase::TData copy = d;
  CHECK(copy.cursor() == 2);
  copy.setCursor(0);
  CHECK(copy == d);  // contents only
  copy.push_back(1);
  CHECK(copy != d);
  d.clear();
  CHECK(d.empty());
  CHECK(d.remaining() == 0);
}

TEST_CASE("TPacket construction copy and dump") {
  const ProprietarySocketPacket sized(3, 7);
  CHECK(sized.size() == 3);
  CHECK(sized.command() == 7);
  CHECK(bytesOf(sized.payload()) == Bytes{0, 0, 0});
  const ProprietarySocketPacket empty(7);
  CHECK(empty.size() == 0);
  CHECK(empty.data() == nullptr);

  ProprietarySocketPacket p(2);
  p.payload().putU8LE(0x41);
  p.payload().putU8LE(0x00);
  p.payload().setCursor(1);
  const ProprietarySocketPacket copy(p);
  CHECK(copy.command() == 2);
  CHECK(copy.payload().cursor() == 1);
  CHECK(copy.payload() == p.payload());

  const std::string out = captureStdout([&] { p.dump("x"); });
  CHECK(out == "xTPacket command: 2\n"
               "   1:  65 - 41 : 'A'\n"
               "   2:   0 - 00 : '.'\n");

  ProprietarySocketPacket longer(20, 9);
  const std::string lines = captureStdout([&] { longer.dump(); });
  CHECK(std::count(lines.begin(), lines.end(), '\n') == 13);  // title plus the first 12 bytes
}

TEST_CASE("Frame bytes of a packet") {
  ProprietarySocketPacket p(1001);
  p.payload().putU16LE(0x000A);
  const Bytes expected{0x00, 0x00, 0x00, 0x0A, 0x03, 0xE9, 0x00, 0x08, 0x0A, 0x00};
  CHECK(bytesOf(p.frame()) == expected);

  SocketPair pair;
  REQUIRE(p.sendPacket(pair.fd[0]));
  Bytes wire(expected.size());
  REQUIRE(::read(pair.fd[1], wire.data(), wire.size()) == static_cast<ssize_t>(wire.size()));
  CHECK(wire == expected);
}

TEST_CASE("Frame reader accepts well-formed frames and rejects malformed ones") {
  struct Case {
    const char* name;
    Bytes wire;
    uint32_t maxPayload;
    bool ok;
    uint16_t command;
    Bytes payload;
  };
  const uint32_t max = ProprietarySocketPacket::kDefaultMaxPayload;
  const std::vector<Case> cases = {
      {"empty payload", {0, 0, 0, 8, 0x03, 0xE9, 0, 8}, max, true, 1001, {}},
      {"payload", {0, 0, 0, 10, 0x03, 0xE9, 0, 8, 0x0A, 0x00}, max, true, 1001, {0x0A, 0x00}},
      {"longer header skipped", {0, 0, 0, 15, 0, 5, 0, 12, 9, 9, 9, 9, 1, 2, 3}, max, true, 5, {1, 2, 3}},
      {"header above total", {0, 0, 0, 8, 0, 5, 0, 12, 9, 9, 9, 9}, max, false, 0, {}},
      {"header below 8", {0, 0, 0, 10, 0, 5, 0, 4, 1, 2}, max, false, 0, {}},
      {"header 0", {0, 0, 0, 0, 0, 5, 0, 0}, max, false, 0, {}},
      {"payload above the limit", {0, 0, 0, 13, 0, 5, 0, 8, 1, 2, 3, 4, 5}, 4, false, 0, {}},
      {"announced 4 GiB", {0xFF, 0xFF, 0xFF, 0xFF, 0, 5, 0, 8}, max, false, 0, {}},
      {"truncated header", {0, 0, 0}, max, false, 0, {}},
      {"peer gone mid payload", {0, 0, 0, 20, 0, 5, 0, 8, 1, 2, 3}, max, false, 0, {}},
      {"peer gone mid extra header", {0, 0, 0, 20, 0, 5, 0, 16, 1, 2}, max, false, 0, {}},
  };
  for (const Case& c : cases) {
    for (size_t capacity : {0, 3, 4096}) {  // straight from the socket, and through buffers
      CAPTURE(c.name);
      CAPTURE(capacity);
      SocketPair pair;
      pair.write(c.wire);
      pair.closeWriter();
      ProprietarySocketPacket p;
      p.payload().putU8LE(0x55);  // a failed read leaves no stale bytes behind
      if (capacity == 0) {
        CHECK(p.readPacket(pair.fd[1], c.maxPayload) == c.ok);
      } else {
        proprietarySocketIo::TBufferedReader reader(pair.fd[1], capacity);
        CHECK(p.readPacket([&](void* b, size_t n) { return reader.receive(b, n); }, c.maxPayload, pair.fd[1]) == c.ok);
      }
      CHECK(p.command() == c.command);
      CHECK(bytesOf(p.payload()) == c.payload);
    }
  }
}

TEST_CASE("Frame reader reads consecutive frames in order") {
  for (size_t capacity : {0, 5, 64, 4096}) {
    CAPTURE(capacity);
    SocketPair pair;
    const uint16_t count = 40;
    for (uint16_t i = 0; i < count; ++i) {
      ProprietarySocketPacket p(static_cast<uint32_t>(i), static_cast<uint16_t>(1000 + i));
      for (uint16_t k = 0; k < i; ++k) p.payload()[k] = static_cast<uint8_t>(i + k);
      REQUIRE(p.sendPacket(pair.fd[0]));
    }
    proprietarySocketIo::TBufferedReader reader(pair.fd[1], capacity == 0 ? 1 : capacity);
    for (uint16_t i = 0; i < count; ++i) {
      ProprietarySocketPacket p;
      if (capacity == 0)
        REQUIRE(p.readPacket(pair.fd[1]));
      else
        REQUIRE(p.readPacket([&](void* b, size_t n) { return reader.receive(b, n); }, 1024, pair.fd[1]));
      CHECK(p.command() == 1000 + i);
      REQUIRE(p.size() == i);
      for (uint16_t k = 0; k < i; ++k) REQUIRE(p.payload()[k] == static_cast<uint8_t>(i + k));
    }
  }
}

TEST_CASE("A large frame through a small socket buffer arrives whole") {
  SocketPair pair;
  const int small = 4096;
  ::setsockopt(pair.fd[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(pair.fd[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ProprietarySocketPacket big(1u << 20, 1234);
  for (uint32_t i = 0; i < big.size(); ++i) big.payload()[i] = static_cast<uint8_t>(i * 7);
  ProprietarySocketPacket tail(1, 1235);

  bool sent = false;
  std::thread writer([&] { sent = big.sendPacket(pair.fd[0]) && tail.sendPacket(pair.fd[0]); });
  ProprietarySocketPacket got;
  ProprietarySocketPacket next;
  const bool first = got.readPacket(pair.fd[1]);
  const bool second = next.readPacket(pair.fd[1]);
  writer.join();
  CHECK(sent);
  REQUIRE(first);
  CHECK(got.payload() == big.payload());
  REQUIRE(second);
  CHECK(next.command() == 1235);
}

TEST_CASE("A send that makes no progress within the send time-out fails") {
  SocketPair pair;
  timeval timeout{0, 100 * 1000};
  ::setsockopt(pair.fd[0], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  ProprietarySocketPacket big(8u << 20, 1);  // more than the pair's buffers hold; nobody reads
  CHECK_FALSE(big.sendPacket(pair.fd[0]));
}

}  // TEST_SUITE
