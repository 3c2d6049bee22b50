// Platform detection from the product file and the handler contract's length checks.
#include "kestrunTestSupport.h"

#include "platutil/orlanne/kestrun/src/testCommand.h"

#include <string>

TEST_SUITE("prodtest") {
TEST_CASE("the first known name on a Platform= line gives the code") {
  struct TCase {
    const char* product;
    int code;
  };
  const TCase cases[] = {
      {"Platform=quenby\n", PLATFORM_QUENBY},
      {"Platform=unknown\nName=x\nPlatform=Hollyford\n", PLATFORM_HOLLYFORD},
      {"Name=orlanne\nPlatform=vantry\n", PLATFORM_VANTRY},         // only Platform= lines count
      {"Platform=rb71_vela-orlanne\n", PLATFORM_ORLANNE},           // the list's order decides
      {"Platform=hollyford\n", PLATFORM_NONE},                      // case counts
      {"Platform=Pinecrest\r\nPlatform=orlanne\n", PLATFORM_PINECREST},
      {"", PLATFORM_NONE},
  };
  for (const TCase& c : cases) {
    CAPTURE(c.product);
    TKestrunTree tree("-");  // a product file is there; its text is replaced below
    writeText(tree.file(KESTRUN_PRODUCT_FILE), c.product);
    CHECK(platformFromProductFile() == c.code);
    // Read once: a changed file is not seen any more.
    writeText(tree.file(KESTRUN_PRODUCT_FILE), "Platform=tolbrek\n");
    CHECK(platformFromProductFile() == c.code);
  }
  TKestrunTree none;
  CHECK(platformFromProductFile() == PLATFORM_NONE);
  CHECK(platformSetUp(PLATFORM_HOLLYFORD).canPortCount == 6);
  CHECK(platformSetUp(PLATFORM_QUENBY).serialPort2 == false);
  CHECK(platformSetUp(PLATFORM_VANTRY).ioExtender == false);
}

TEST_CASE("a handler reads no payload whose length does not fit") {
  static const TTestCommand commands[] = {{0x2600, 1}};
  uint8_t frame[8] = {0x00, 0x26, 2, 0, 0};
  uint8_t answer[16];
  SerialLinkResult result{SL_RESULT_UNKNOWN, 0, 0, answer, sizeof answer};
  // Phase 2 with a length its phase 1 would have refused, or no frame at all.
  CHECK(testCommandStep(SL_PHASE_EXECUTE, 0x2600, 2, frame, &result, commands) == TTestStep::Answered);
  CHECK(result.resultCode == SL_RESULT_LENGTH_BAD);
  CHECK(testCommandStep(SL_PHASE_EXECUTE, 0x2600, 1, nullptr, &result, commands) == TTestStep::Answered);
  frame[2] = 1;
  CHECK(testCommandStep(SL_PHASE_EXECUTE, 0x2600, 1, frame, &result, commands) == TTestStep::Execute);
  CHECK(testCommandStep(SL_PHASE_LENGTH, 0x2601, 1, nullptr, &result, commands) == TTestStep::NotMine);
  CHECK(result.resultCode == SL_RESULT_LENGTH_BAD);
}
}
