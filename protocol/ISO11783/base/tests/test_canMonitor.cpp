// The frame monitor on a service port that takes everything, refuses, and drains again.
#include <doctest/doctest.h>

#include <string>

#include "base/src/serial/comport.h"
#include "protocol/ISO11783/base/src/can/canMonitor.h"
#include "protocol/ISO11783/base/tests/fakeCanDriver.h"

namespace {

// A pass-through COM driver that keeps what it is given, or refuses while "full".
struct CapturePort {
  std::string output;
  bool full = false;
  uint16_t pending = 0;

  static CapturePort& instance() {
    static CapturePort port;
    return port;
  }
  static bool entry(ComDriverRequest* request, uint32_t) {
    CapturePort& p = instance();
    switch (request->command) {
      case COM_WRITE_BLOCK: {
        if (p.full) return false;
        const auto* block = reinterpret_cast<const ComWriteBlock*>(request->argument);
        p.output.append(reinterpret_cast<const char*>(block->data), block->length);
        return true;
      }
      case COM_TX_PENDING: request->argument = p.pending; return true;
      default: return true;
    }
  }
  void open() {
    output.clear();
    full = false;
    pending = 0;
    REQUIRE(comportInit());
    REQUIRE(comportOpen(CAN_MONITOR_COM_PORT, &CapturePort::entry, 100, 100, nullptr, nullptr, 0));
  }
};

// The text after the 8-column time stamp of each line.
std::string withoutTimes(const std::string& text) {
  std::string result;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    result += text.substr(at + 8, end - at - 8 + 1);
    at = end + 1;
  }
  return result;
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("the text monitor prints one line a frame and reports exactly the frames it skipped") {
  CapturePort& port = CapturePort::instance();
  port.open();
  const CanFrame standard = canFrame(0x123, 0, {0x01, 0x02});
  const CanFrame extended = canFrame(0x18EF2680, 1, {0xFE});
  canMonitorPrint(&standard, 1, 1);
  CHECK(withoutTimes(port.output) == " Tx      123 01 02\n");
  CHECK(port.output[7] != ' ');  // the time is right-aligned in eight columns

  port.output.clear();
  port.full = true;
  port.pending = 400;
  canMonitorPrint(&extended, 0, 2);  // refused: skipping starts, resume level 250
  canMonitorPrint(&standard, 1, 3);
  port.full = false;
  canMonitorPrint(&extended, 0, 4);  // the port still holds more than the resume level
  CHECK(port.output.empty());
  port.pending = 250;
  canMonitorPrint(&standard, 1, 5);
  CHECK(withoutTimes(port.output) == " Frames skipped: Rx: 2, Tx: 1\n Tx      123 01 02\n");

  port.output.clear();
  CanFrame tooLong = extended;
  tooLong.length = 200;  // at most eight bytes are shown
  canMonitorPrint(&tooLong, 0, 6);
  CHECK(withoutTimes(port.output).size() == std::string(" Rx 18EF2680").size() + 8 * 3 + 1);
}

TEST_CASE("the binary monitor writes checksummed records and a skip record after draining") {
  CapturePort& port = CapturePort::instance();
  port.open();
  const CanFrame standard = canFrame(0x123, 0, {0x01, 0x02});
  canMonitorBinary(&standard, 1, 1);
  REQUIRE(port.output.size() == 13);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(port.output[i]); };
  CHECK(byte(0) == 2);
  CHECK(byte(1) == 3);
  CHECK(byte(2) == 9);
  CHECK(byte(7) == (0x20 | 2));
  CHECK((byte(8) == 0x23 && byte(9) == 0x01));
  uint8_t sum = 0;
  for (size_t i = 0; i < 12; ++i) sum = static_cast<uint8_t>(sum + byte(i));
  CHECK(byte(12) == sum);

  uint8_t record[CAN_MONITOR_RECORD_MAX];
  const CanFrame extended = canFrame(0x18EF2680, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  CHECK(canMonitorFormatRecord(extended, 0, 0x01020304, record, sizeof record) == 21);
  CHECK((record[2] == 17 && record[3] == 0x04 && record[7] == (0x10 | 8) && record[8] == 0x80 && record[11] == 0x18));

  port.output.clear();
  port.full = true;
  port.pending = 20;
  canMonitorBinary(&standard, 0, 2);
  port.full = false;
  port.pending = 0;
  canMonitorBinary(&standard, 0, 3);
  REQUIRE(port.output.size() == 8 + 13);
  CHECK(port.output.substr(0, 7) == std::string("\x02\x04\x04\x01\x00\x00\x00", 7));
  CHECK(byte(7) == 2 + 4 + 4 + 1);
}

}  // TEST_SUITE
