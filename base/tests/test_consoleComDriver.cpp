// Console COM driver: request answers and the text printed for write blocks.
#include "base/src/serial/consoleComDriver.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Runs the writes with standard output sent to a temporary file and returns what was printed.
template <typename F>
std::string captureStdout(F&& writes) {
  char name[] = "console-driver-XXXXXX";
  const int file = mkstemp(name);
  REQUIRE(file >= 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  writes();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text;
  lseek(file, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = read(file, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(file);
  unlink(name);
  return text;
}

bool writeBlock(const std::string& bytes) {
  ComWriteBlock block{reinterpret_cast<const uint8_t*>(bytes.data()), uint16_t(bytes.size())};
  ComDriverRequest request{COM_WRITE_BLOCK, reinterpret_cast<uintptr_t>(&block)};
  return consoleDriver(&request, 0);
}

bool simple(uint32_t command, uintptr_t argument = 0) {
  ComDriverRequest request{command, argument};
  return consoleDriver(&request, 0);
}

}  // namespace

TEST_SUITE("base") {

TEST_CASE("console driver: write blocks print up to their first zero byte") {
  const std::string long600(600, 'x');
  const std::string long511(511, 'y');
  struct { std::string block; std::string printed; } cases[] = {
      {"abc", "abc"},
      {std::string("abc\0", 4), "abc"},
      {std::string("ab\0cd", 5), "ab"},
      {"", ""},
      {long600, long600},
      {long511, long511},
  };
  for (const auto& c : cases) {
    CAPTURE(c.block.size());
    bool served = false;
    CHECK(captureStdout([&] { served = writeBlock(c.block); }) == c.printed);
    CHECK(served);
  }
}

TEST_CASE("console driver: request answers") {
  for (uint32_t command : {COM_OPEN, COM_RESET, COM_SET_LINE}) CHECK(simple(command));
  for (uint32_t command : {uint32_t(COM_START_TX), uint32_t(COM_TX_DONE), uint32_t(COM_GET_BYTE), 13u, 99u})
    CHECK_FALSE(simple(command));

  ComDriverCaps caps{7, nullptr, nullptr};
  CHECK(simple(COM_CAPABILITIES, reinterpret_cast<uintptr_t>(&caps)));
  CHECK(caps.mode == 0);
  CHECK((caps.readByte == nullptr));
  CHECK((caps.writeByte == nullptr));
  uint32_t status = 0xFFFFFFFF;
  CHECK(simple(COM_GET_STATUS, reinterpret_cast<uintptr_t>(&status)));
  CHECK(status == 0);
  ComDriverRequest waiting{COM_RX_WAITING, 55};
  CHECK(consoleDriver(&waiting, 0));
  CHECK(waiting.argument == 0);
  ComDriverRequest size{COM_TX_BUFFER_SIZE, 8000};
  CHECK(consoleDriver(&size, 0));
  CHECK(size.argument == 8000);

  // Through the port layer the console port runs in pass-through mode.
  REQUIRE(comportInit());
  ComPortHandler rx = comportRxHandler, tx = comportTxHandler;
  REQUIRE(comportOpen(0, consoleComDriver, 1000, 8000, &rx, &tx, 0));
  CHECK((rx == nullptr));
  CHECK((tx == nullptr));
  CHECK(comportSetParameters(0, 7, 3, 2, 0));
  CHECK(captureStdout([] { comportPrintf(0, 1, "port %d\n", 0); }) == "port 0\n");
  CHECK(comportAvailable(0) == 0);
  CHECK(comportGetChar(0) == 0);
}

}  // TEST_SUITE
