// The proprietary protocol's own segmentation and reassembly: frame counts and layouts at the
// limits, counters, gaps, restarts and announced totals that cannot be.
#include <doctest/doctest.h>

#include "implment/pulsara/tests/bytes.h"
#include "protocol/ISO11783/Proprietary/src/common/propSegments.h"

using namespace IsoProp;

namespace {

TByteBuffer counting(uint32_t n) {
  TByteBuffer payload;
  for (uint32_t i = 0; i < n; ++i) payload.push_back(static_cast<uint8_t>(i + 1));
  return payload;
}

TSegmentHeader from(uint16_t source) {
  TSegmentHeader header;
  header.source = source;
  header.destination = 3;
  header.pgn = kPgnProprietaryA;
  return header;
}

bool feed(TSegmentReassembler& rx, uint16_t source, const TByteBuffer& frame, TByteBuffer& message) {
  TSegmentHeader header;
  return rx.feed(from(source), frame.data(), frame.size(), header, message);
}

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("payloads of 9 to 95 bytes are cut into frames of at most 8 bytes and 8 or 96 bytes are not") {
  struct {
    uint32_t size;
    std::size_t frames;
    uint32_t lastFrameSize;
  } const cases[] = {{8, 0, 0}, {9, 2, 6}, {11, 2, 8}, {12, 3, 3}, {95, 16, 8}, {96, 0, 0}};
  for (const auto& c : cases) {
    CAPTURE(c.size);
    const std::vector<TByteBuffer> frames = segmentPayload(0x30, counting(c.size));
    REQUIRE(frames.size() == c.frames);
    if (frames.empty()) continue;
    CHECK(frames.back().size() == c.lastFrameSize);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      CHECK(frames[k].size() <= 8);
      CHECK(frames[k][0] == 204);
      CHECK(frames[k][1] == 0x30 + k);
    }
  }
  const std::vector<TByteBuffer> nine = segmentPayload(0x10, counting(9));
  CHECK(hexOf(nine[0]) == "CC 10 09 01 02 03 04 05");
  CHECK(hexOf(nine[1]) == "CC 11 06 07 08 09");
}

TEST_CASE("every segmented payload from 9 to 95 bytes comes back whole through the reassembly") {
  TSegmentReassembler rx;
  for (uint32_t n = 9; n <= 95; ++n) {
    CAPTURE(n);
    const TByteBuffer payload = counting(n);
    const std::vector<TByteBuffer> frames = segmentPayload(0xA0, payload);
    TByteBuffer message;
    for (std::size_t k = 0; k + 1 < frames.size(); ++k) CHECK_FALSE(feed(rx, 7, frames[k], message));
    TSegmentHeader header;
    REQUIRE(rx.feed(from(7), frames.back().data(), frames.back().size(), header, message));
    CHECK(message == payload);
    CHECK(header.source == 7);
    CHECK(header.destination == 3);
    CHECK_FALSE(rx.isBusy(7));
  }
}

TEST_CASE("a gap drops the message and the next message of the same sender still arrives") {
  TSegmentReassembler rx;
  const TByteBuffer payload = counting(20);  // 4 frames
  const std::vector<TByteBuffer> frames = segmentPayload(0x00, payload);
  TByteBuffer message;
  CHECK_FALSE(feed(rx, 5, frames[0], message));
  CHECK_FALSE(feed(rx, 5, frames[2], message));  // frame 1 lost
  CHECK_FALSE(rx.isBusy(5));
  CHECK_FALSE(feed(rx, 5, frames[3], message));

  const std::vector<TByteBuffer> next = segmentPayload(0x10, payload);
  for (std::size_t k = 0; k + 1 < next.size(); ++k) CHECK_FALSE(feed(rx, 5, next[k], message));
  CHECK(feed(rx, 5, next.back(), message));
  CHECK(message == payload);
}

TEST_CASE("senders reassemble apart and a new first frame during a busy message starts over") {
  TSegmentReassembler rx;
  const TByteBuffer a = counting(15);
  TByteBuffer b = counting(15);
  b[0] = 0xEE;
  const std::vector<TByteBuffer> fa = segmentPayload(0x00, a);
  const std::vector<TByteBuffer> fb = segmentPayload(0x50, b);
  TByteBuffer message;
  CHECK_FALSE(feed(rx, 1, fa[0], message));
  CHECK_FALSE(feed(rx, 2, fb[0], message));
  CHECK_FALSE(feed(rx, 1, fb[0], message));  // sender 1 starts a new message
  CHECK_FALSE(feed(rx, 1, fb[1], message));
  CHECK(feed(rx, 1, fb[2], message));
  CHECK(message == b);
  CHECK(rx.isBusy(2));
}

TEST_CASE("first frames that cannot start a message are dropped and leave nothing busy") {
  struct {
    const char* name;
    const char* frame;
  } const cases[] = {
      {"total 0", "CC 00 00 01 02 03 04 05"},
      {"total 96", "CC 00 60 01 02 03 04 05"},
      {"total 255", "CC 00 FF 01 02 03 04 05"},
      {"sequence low nibble not 0", "CC 01 0A 01 02 03 04 05"},
      {"first frame of 3 bytes", "CC 00 0A"},
      {"one byte", "CC"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.name);
    TSegmentReassembler rx;
    TByteBuffer message;
    CHECK_FALSE(feed(rx, 9, bytesOf(c.frame), message));
    CHECK(rx.busyCount() == 0);
  }
}

TEST_CASE("a last frame with more bytes than announced delivers them at the end") {
  TSegmentReassembler rx;
  TByteBuffer message;
  CHECK_FALSE(feed(rx, 4, bytesOf("CC 20 0A 01 02 03 04 05"), message));
  CHECK(feed(rx, 4, bytesOf("CC 21 06 07 08 09 0A 0B"), message));
  CHECK(hexOf(message) == "01 02 03 04 05 06 07 08 09 0A 0B");
}

}  // TEST_SUITE
