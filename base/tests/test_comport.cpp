// Serial port layer: ring and pass-through modes, driver requests, formatted output and alerts.
#include "base/src/serial/comport.h"

#include <doctest/doctest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// A driver whose line is two byte lists: the test feeds the input and reads what was "sent".
struct FakeLine {
  bool byteFunctions = true;
  uint32_t mode = 0;
  std::deque<uint8_t> input;
  std::vector<uint8_t> sent;
  std::vector<uint32_t> commands;
  uint32_t lineCodes[4] = {};
  bool startRefused = false;
  bool txDone = false;
  std::string passThrough;
};
FakeLine g_line;

bool fakeRead(uint8_t* byte, uint32_t) {
  if (g_line.input.empty()) return false;
  *byte = g_line.input.front();
  g_line.input.pop_front();
  return true;
}

bool fakeWrite(uint8_t* byte, uint32_t) {
  g_line.sent.push_back(*byte);
  return true;
}

bool fakeDriver(ComDriverRequest* request, uint32_t) {
  g_line.commands.push_back(request->command);
  switch (request->command) {
    case COM_OPEN: case COM_RESET: case COM_TX_BUFFER_SIZE: case COM_RX_BUFFER_SIZE:
      return true;
    case COM_CAPABILITIES: {
      auto* caps = reinterpret_cast<ComDriverCaps*>(request->argument);
      caps->mode = g_line.mode;
      caps->readByte = g_line.byteFunctions ? fakeRead : nullptr;
      caps->writeByte = g_line.byteFunctions ? fakeWrite : nullptr;
      return true;
    }
    case COM_SET_LINE:
      std::memcpy(g_line.lineCodes, reinterpret_cast<uint32_t*>(request->argument), sizeof g_line.lineCodes);
      return true;
    case COM_START_TX:
      if (g_line.startRefused) return false;
      g_line.sent.push_back(*reinterpret_cast<uint8_t*>(request->argument));
      return true;
    case COM_TX_DONE:
      g_line.txDone = true;
      return true;
    case COM_GET_STATUS:
      *reinterpret_cast<uint32_t*>(request->argument) = 0;
      return true;
    case COM_WRITE_BLOCK: {
      const auto* block = reinterpret_cast<const ComWriteBlock*>(request->argument);
      g_line.passThrough.append(reinterpret_cast<const char*>(block->data), block->length);
      return true;
    }
    case COM_RX_WAITING: case COM_TX_PENDING:
      request->argument = 0;
      return true;
    default:
      return false;
  }
}

// Lets the driver "send" every queued byte: each completed byte calls the transmit handler.
void drainTransmitter(uint16_t port) {
  for (int i = 0; i < 100000 && comportTxPending(port) > 0; ++i) comportTxHandler(port);
}

std::string sentText() { return std::string(g_line.sent.begin(), g_line.sent.end()); }

void openRing(uint16_t rxSize, uint16_t txSize) {
  g_line = FakeLine{};
  REQUIRE(comportInit());
  ComPortHandler rx = nullptr, tx = nullptr;
  REQUIRE(comportOpen(0, fakeDriver, rxSize, txSize, &rx, &tx, 7));
  CHECK((rx == comportRxHandler));
  CHECK((tx == comportTxHandler));
}

int compareInt(const void* key, const void* element) {
  const int a = *static_cast<const int*>(key);
  const int b = *static_cast<const int*>(element);
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

TEST_SUITE("base") {

TEST_CASE("comport: ring writes are all or nothing and wrap in order") {
  openRing(16, 8);
  CHECK_FALSE(comportWrite(0, "ab", 2));  // not configured yet: nothing queued
  CHECK(g_line.sent.empty());
  REQUIRE(comportSetParameters(0, 7, 3, 2, 0));
  CHECK(g_line.lineCodes[0] == 7);

  CHECK(comportWrite(0, "12345678", 8));  // exactly the free room
  CHECK(comportTxPending(0) == 8);
  CHECK_FALSE(comportWrite(0, "9", 1));
  CHECK(comportGetErrors(0) == COM_ERROR_TX_REFUSED);
  CHECK(comportGetErrors(0) == 0);
  drainTransmitter(0);
  CHECK(g_line.txDone);
  CHECK(sentText() == "12345678");

  // The write position now sits at the end of the ring: the next write wraps.
  CHECK(comportWrite(0, "abc", 3));
  drainTransmitter(0);
  CHECK(comportWrite(0, "defghij", 7));
  drainTransmitter(0);
  CHECK(sentText() == "12345678abcdefghij");
}

TEST_CASE("comport: a refused start leaves the transmitter idle so the next write restarts it") {
  openRing(16, 16);
  REQUIRE(comportSetParameters(0, 7, 3, 2, 0));
  g_line.startRefused = true;
  CHECK(comportWrite(0, "ab", 2));
  CHECK(g_line.sent.empty());
  g_line.startRefused = false;
  CHECK(comportWrite(0, "cd", 2));
  drainTransmitter(0);
  CHECK(sentText() == "abcd");
}

TEST_CASE("comport: receive ring keeps byte order when it overflows") {
  openRing(4, 4);
  const std::string input = "abcdef";
  g_line.input.assign(input.begin(), input.end());
  for (size_t i = 0; i < input.size(); ++i) comportRxHandler(0);
  CHECK(comportAvailable(0) == 4);
  CHECK(comportGetErrors(0) == COM_ERROR_RX_OVERFLOW);
  std::string received;
  while (comportAvailable(0) > 0) received += char(comportGetChar(0));
  CHECK(received == "abcd");
  CHECK(comportGetChar(0) == 0);  // empty: 0, ring unchanged
  CHECK(comportAvailable(0) == 0);
  g_line.input.assign({'x', 'y'});
  comportRxHandler(0);
  comportRxHandler(0);
  CHECK(char(comportGetChar(0)) == 'x');
  CHECK(char(comportGetChar(0)) == 'y');
}

TEST_CASE("comport: zero sizes give one-byte rings and pass-through has no handlers") {
  openRing(0, 0);
  REQUIRE(comportSetParameters(0, 3, 3, 2, 0));
  CHECK(comportWrite(0, "x", 1));
  CHECK_FALSE(comportWrite(0, "y", 1));
  drainTransmitter(0);
  CHECK(sentText() == "x");

  g_line = FakeLine{};
  g_line.byteFunctions = false;
  ComPortHandler rx = comportRxHandler, tx = comportTxHandler;
  REQUIRE(comportOpen(1, fakeDriver, 100, 100, &rx, &tx, 0));
  CHECK((rx == nullptr));
  CHECK((tx == nullptr));
  CHECK(comportWrite(1, "pass", 4));  // pass-through writes need no configuration
  CHECK(g_line.passThrough == "pass");
  CHECK(comportAvailable(1) == 0);

  g_line = FakeLine{};
  g_line.mode = 1;
  REQUIRE(comportOpen(2, fakeDriver, 10, 10, &rx, &tx, 0));
  CHECK((rx == comportPollHandler));
  CHECK((tx == nullptr));

  CHECK_FALSE(comportWrite(3, "x", 1));  // never opened
  CHECK_FALSE(comportWrite(4, "x", 1));  // beyond the table
  CHECK(comportClose(0));
  CHECK_FALSE(comportWrite(0, "x", 1));
}

TEST_CASE("comport: formatted print limits") {
  openRing(16, 400);
  REQUIRE(comportSetParameters(0, 7, 3, 2, 0));
  const std::string format249(249, 'f');
  const std::string format250(250, 'f');
  CHECK(comportPrintf(0, 0, "%s", format249.c_str()));  // the argument is not the format
  drainTransmitter(0);
  CHECK(g_line.sent.size() == 249);
  g_line.sent.clear();
  CHECK_FALSE(comportPrintf(0, 0, format250.c_str(), 0));
  CHECK(comportPrintf(0, 0, format249.c_str(), 0));
  drainTransmitter(0);
  CHECK(g_line.sent.size() == 249);
  // Formatted output is cut at 250 characters, never written beyond the buffer.
  g_line.sent.clear();
  CHECK(comportPrintf(0, 0, "%s%s", format249.c_str(), format249.c_str()));
  drainTransmitter(0);
  CHECK(g_line.sent.size() == 250);
}

TEST_CASE("table search: binary search matches linear search") {
  std::vector<int> table;
  for (int i = 0; i < 37; ++i) table.push_back(i * 3);
  for (uint16_t count : {uint16_t(1), uint16_t(8), uint16_t(9), uint16_t(10), uint16_t(37)}) {
    for (int key = -1; key < 115; ++key) {
      CAPTURE(count);
      CAPTURE(key);
      const void* linear = tableSearchLinear(table.data(), count, sizeof(int), compareInt, &key);
      CHECK(tableSearch(table.data(), count, sizeof(int), compareInt, &key) == linear);
    }
  }
}

}  // TEST_SUITE
