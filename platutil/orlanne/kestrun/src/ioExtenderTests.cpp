// I/O-extender register test commands: raw 32-bit register access checked against each block's size.
#include "platutil/orlanne/kestrun/src/testCommand.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"

#include "platform/linux/orlanne/ioextend/src/ioextend.h"

namespace {

bool g_opened = false;

// The highest byte offset the test station may touch in each block.
bool offsetAccepted(uint8_t block, uint16_t offset) {
  switch (block) {
    case IOEXTEND_BLOCK_PWM: return offset <= 0x54;
    case IOEXTEND_BLOCK_FRQ: return offset <= 0x124;
    case IOEXTEND_BLOCK_DIO: return offset <= 0x24;
    case IOEXTEND_BLOCK_ID: return offset <= 0x04;
    default: return false;
  }
}

}  // namespace

bool testHandlerIoExtender(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                           SerialLinkResult* result) {
  // The first time the handler is asked anything, the registers start from zero.
  if (!g_opened) {
    ioextend_Init();
    ioextend_Reset();
    g_opened = true;
  }
  static const TTestCommand kCommands[] = {{0x2300, 7}, {0x2302, 3}};
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  const uint8_t block = testData(frame, 0);
  const uint16_t offset = testData16(frame, 1);
  const bool accepted = offsetAccepted(block, offset);
  if (code == 0x2300) {
    if (accepted) ioextend_WriteRegister(block, offset, testData32(frame, 3));
    testReply(result, 0x2301, TReplyData().u8(block).u16(offset).u8(accepted ? 1 : 0));
  } else {
    const uint32_t value = accepted ? ioextend_ReadRegister(block, offset) : 0;
    testReply(result, 0x2303, TReplyData().u8(block).u16(offset).u32(value).u8(accepted ? 1 : 0));
  }
  return true;
}

void ioExtenderTestReset() { g_opened = false; }
