// Frame layouts of the nozzle-module protocol: commands, value rules, location chunks and the
// sorting of received frames.
#include <doctest/doctest.h>

#include <vector>

#include "controller/boom/src/protocol/nozzleProtocol.h"

using namespace Ardmoor::NozzleProtocol;

namespace {
std::vector<uint8_t> bytesOf(const can_frame& frame) { return std::vector<uint8_t>(frame.data, frame.data + frame.can_dlc); }
can_frame replyFrame(uint32_t id, std::initializer_list<uint8_t> bytes) {
  can_frame frame{};
  frame.can_id = id;
  for (uint8_t b : bytes) frame.data[frame.can_dlc++] = b;
  return frame;
}
}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("command frames carry the controller as source and their fixed DLC") {
    const can_frame reset = command(kBroadcast, CmdBusReset, {0, 0});
    CHECK(reset.can_id == (CAN_EFF_FLAG | 0x18EFFFF8u));
    CHECK(bytesOf(reset) == std::vector<uint8_t>{5, 0, 0});
    const can_frame number = command(kNextUnnumbered, CmdNumber, {3});
    CHECK(number.can_id == (CAN_EFF_FLAG | 0x18EF00F8u));
    CHECK(bytesOf(number) == std::vector<uint8_t>{6, 3});
    CHECK(bytesOf(limitsFrame(14, 9, 0x1234, 0x0056)) == std::vector<uint8_t>{15, 14, 9, 0x12, 0x34, 0x00, 0x56});
    const can_frame guard = programmingFrame();
    CHECK(guard.can_dlc == 8);
    CHECK(guard.can_id == (CAN_EFF_FLAG | 0x18EF00F8u));
    CHECK(guard.data[0] == CmdProgramming);
  }

  TEST_CASE("the programming guard word never shows in a trace") {
    const can_frame guard = programmingFrame();
    const std::string text = traceText(guard);
    CHECK(text == "18EF00F8#0B**************");
    CHECK(text.find(std::string(reinterpret_cast<const char*>(guard.data + 1), 7)) == std::string::npos);
    can_frame plain = guard;
    plain.data[7] ^= 0x01;  // no longer the guard word: shown as it is
    CHECK(traceText(plain).find("**") == std::string::npos);
    CHECK(traceText(command(kBroadcast, CmdBusReset, {0, 0})) == "18EFFFF8#050000");
  }

  TEST_CASE("PWM reload per frequency and the on-pulse byte") {
    const struct { int hz; uint16_t reload; } table[] = {{5, 0xFBEF}, {10, 0xFDF8}, {15, 0xFEA5}, {20, 0xFEFC}, {25, 0xFF30}};
    for (const auto& row : table) CHECK(pwmReload(row.hz) == row.reload);
    TPwmSettings settings;  // 10 Hz, on-pulse 25, 10, 5, 128, 20
    bool clamped = true;
    CHECK(bytesOf(pwmSettingsFrame(settings, &clamped)) == std::vector<uint8_t>{2, 0xFD, 0xF8, 25, 10, 5, 128, 20});
    CHECK_FALSE(clamped);
    // 25 Hz x 128 / 10 = 320 does not fit the byte: clamped to 255 and reported.
    CHECK(onPulseByte(25, 128, &clamped) == 255);
    CHECK(clamped);
    CHECK(onPulseByte(20, 127, &clamped) == 254);
    CHECK_FALSE(clamped);
  }

  TEST_CASE("segment values are scaled by the maximum duty cycle unless the profile says otherwise") {
    CHECK(bytesOf(segmentFrame(CmdPwmSegment, 1, 48, 500, 1000, false, 1000)) ==
          std::vector<uint8_t>{24, 1, 48, 0x01, 0xF4, 0x03, 0xE8});
    CHECK(bytesOf(segmentFrame(CmdPwmSegment, 1, 48, 500, 1000, false, 600)) ==
          std::vector<uint8_t>{24, 1, 48, 0x01, 0x2C, 0x02, 0x58});
    CHECK(bytesOf(segmentFrame(CmdLocationValue, 0x101, 0x130, 500, 1000, true, 600)) ==
          std::vector<uint8_t>{28, 0x01, 0x30, 0x01, 0xF4, 0x03, 0xE8});
  }

  TEST_CASE("location chunks: LSB first across module boundaries and 48 bits a chunk") {
    CHECK(chunkCount(0, 0) == 1);
    CHECK(chunkCount(48, 48) == 1);
    CHECK(chunkCount(49, 49) == 2);
    // More known nodes than the bus-end address says: the buffer grows, no bit is lost.
    CHECK(chunkCount(40, 60) == 2);
    std::vector<bool> bits(8, false);
    bits[4] = true;  // module 2's first node after module 1's nodes 1..4
    std::vector<uint8_t> buffer = packChunks(bits, 1);
    CHECK(buffer == std::vector<uint8_t>{0x10, 0, 0, 0, 0, 0});
    std::vector<bool> many(49, false);
    many[48] = true;
    buffer = packChunks(many, chunkCount(49, 49));
    REQUIRE(buffer.size() == 12);
    CHECK(buffer[6] == 0x01);
    const can_frame second = chunkFrame(CmdLocationStates, 1, buffer.data() + 6);
    CHECK(bytesOf(second) == std::vector<uint8_t>{1, 1, 0x01, 0, 0, 0, 0, 0});
  }

  TEST_CASE("received frames are sorted by code DLC and addressing") {
    TReply reply;
    // Every reply code with its DLC; one more or one less is ignored.
    const struct { uint8_t code; uint8_t dlc; } table[] = {{4, 6}, {5, 3}, {6, 3}, {7, 8}, {8, 3}, {13, 5},
                                                           {13, 6}, {14, 4}, {15, 3}, {16, 6}, {17, 6}};
    for (const auto& row : table) {
      can_frame frame{};
      frame.can_id = CAN_EFF_FLAG | 0x18EFF805u;
      frame.data[0] = row.code;
      frame.can_dlc = row.dlc;
      CHECK(classify(frame, reply) == TFrameKind::Reply);
      CHECK(reply.source == 5);
      frame.can_dlc = static_cast<uint8_t>(row.dlc + 1);
      if (!(row.code == 13 && row.dlc == 5)) CHECK(classify(frame, reply) == TFrameKind::Ignored);
    }
    CHECK(classify(replyFrame(CAN_EFF_FLAG | 0x0CEFF807u, {5, 0, 1}), reply) == TFrameKind::Reply);  // any priority
    CHECK(classify(replyFrame(CAN_EFF_FLAG | 0x18EFF907u, {5, 0, 1}), reply) == TFrameKind::Ignored);  // not to us
    CHECK(classify(replyFrame(0x07Fu, {5, 0, 1}), reply) == TFrameKind::Reply);  // standard frame 0x07F
    CHECK(reply.source == 0x7F);
    CHECK(classify(replyFrame(0x080u, {5, 0, 1}), reply) == TFrameKind::Ignored);
    CHECK(classify(replyFrame(CAN_EFF_FLAG | 0x18EFF807u, {3, 0, 1}), reply) == TFrameKind::Ignored);  // unknown code
    CHECK(classify(replyFrame(CAN_ERR_FLAG | 0x40u, {0, 0, 0, 0, 0, 0, 0, 0}), reply) == TFrameKind::ErrorFrame);
  }
}
