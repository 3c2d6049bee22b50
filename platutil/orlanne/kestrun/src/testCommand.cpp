// The handler contract's phase steps and the reply frame.
#include "platutil/orlanne/kestrun/src/testCommand.h"

#include <cstring>

TTestStep testCommandStep(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                          SerialLinkResult* result, const TTestCommand* commands, size_t count) {
  const TTestCommand* command = nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (commands[i].code == code) command = &commands[i];
  }
  if (result == nullptr) return TTestStep::NotMine;
  switch (phase) {
    case SL_PHASE_ID:
      result->resultCode = command != nullptr ? SL_RESULT_KNOWN : SL_RESULT_UNKNOWN;
      return command != nullptr ? TTestStep::Answered : TTestStep::NotMine;
    case SL_PHASE_LENGTH:
      result->resultCode = SL_RESULT_LENGTH_BAD;
      if (command == nullptr) return TTestStep::NotMine;
      if ((argument & 0xFFFFu) == command->length) result->resultCode = SL_RESULT_LENGTH_OK;
      return TTestStep::Answered;
    case SL_PHASE_EXECUTE:
      if (command == nullptr) return TTestStep::NotMine;
      // The frame is read only when it carries exactly the data this command takes.
      if (frame == nullptr || (argument & 0xFFFFu) != command->length || frame[2] != command->length) {
        result->resultCode = SL_RESULT_LENGTH_BAD;
        return TTestStep::Answered;
      }
      return TTestStep::Execute;
    default:
      return TTestStep::NotMine;
  }
}

TReplyData& TReplyData::u8(uint8_t value) {
  if (m_size < sizeof m_bytes) m_bytes[m_size++] = value;
  return *this;
}

TReplyData& TReplyData::u16(uint16_t value) { return u8(uint8_t(value & 0xFF)).u8(uint8_t(value >> 8)); }

TReplyData& TReplyData::u32(uint32_t value) { return u16(uint16_t(value & 0xFFFF)).u16(uint16_t(value >> 16)); }

void testReply(SerialLinkResult* result, uint16_t replyCode, const TReplyData& data) {
  result->answerId = replyCode;
  const size_t length = 3u + data.size();
  if (result->answerBuffer == nullptr || length > result->answerCapacity) {
    result->resultCode = SL_RESULT_DONE;
    return;
  }
  result->answerBuffer[0] = uint8_t(replyCode & 0xFF);
  result->answerBuffer[1] = uint8_t(replyCode >> 8);
  result->answerBuffer[2] = data.size();
  std::memcpy(result->answerBuffer + 3, data.bytes(), data.size());
  result->answerLength = uint16_t(length);
  result->resultCode = SL_RESULT_ANSWER;
}

void testDone(SerialLinkResult* result) { result->resultCode = SL_RESULT_DONE; }
