// glenrick's service port: the frame monitor commands, its print limits, the alert channel and
// a start sequence that silences it without starting a protocol.
#include <doctest/doctest.h>

#include <deque>
#include <mutex>
#include <string>

#include "apps/glenrick/muxServicePort.h"
#include "base/src/serial/comport.h"
#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/base/src/can/canMonitor.h"
#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/tests/fakeCanDriver.h"

namespace {

// A pass-through COM driver whose received bytes the test types in and whose output it reads.
struct TTypedConsole {
  std::mutex lock;
  std::deque<uint8_t> typed;
  std::string output;

  static TTypedConsole& instance() {
    static TTypedConsole console;
    return console;
  }
  static bool entry(ComDriverRequest* request, uint32_t) {
    TTypedConsole& c = instance();
    std::lock_guard<std::mutex> guard(c.lock);
    switch (request->command) {
      case COM_CAPABILITIES: *reinterpret_cast<ComDriverCaps*>(request->argument) = ComDriverCaps{0, nullptr, nullptr}; return true;
      case COM_RX_WAITING: request->argument = c.typed.size(); return true;
      case COM_TX_PENDING: request->argument = 0; return true;
      case COM_GET_BYTE:
        if (c.typed.empty()) return false;
        request->argument = c.typed.front();
        c.typed.pop_front();
        return true;
      case COM_WRITE_BLOCK: {
        const auto* block = reinterpret_cast<const ComWriteBlock*>(request->argument);
        c.output.append(reinterpret_cast<const char*>(block->data), block->length);
        return true;
      }
      default: return true;
    }
  }
  void type(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    typed.insert(typed.end(), text.begin(), text.end());
  }
  std::string take() {
    std::lock_guard<std::mutex> guard(lock);
    std::string out;
    out.swap(output);
    return out;
  }
};

void typeAndPoll(const std::string& text) {
  TTypedConsole::instance().type(text);
  comselectPoll();
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("the service port switches the frame monitor and prints up to 400 characters and goes quiet for good on a start sequence") {
  REQUIRE(muxServicePortOpen());
  muxServicePortSelect(true);
  CHECK(comselectGetMask() == 0);  // quiet: not even the alerts
  // The same port on a console the test can type into.
  ComPortHandler rx = nullptr;
  ComPortHandler tx = nullptr;
  REQUIRE(comportOpen(MUX_SERVICE_PORT, TTypedConsole::entry, 300, 16000, &rx, &tx, 0));
  REQUIRE(comportSetParameters(MUX_SERVICE_PORT, 3, 3, 2, 0));
  muxServicePortSelect(false);
  CHECK(comselectGetMask() == MUX_CHANNEL_ALERTS);
  TTypedConsole& console = TTypedConsole::instance();

  typeAndPoll("cdt");
  CHECK((canPortMonitor() == &canMonitorPrint));
  FakeCanDriver::instance().reset();
  REQUIRE(canPortInit(17));
  REQUIRE(canPortRegisterDriver(1, FakeCanDriver::entry, 0, 4));
  console.take();
  const CanFrame frame = canFrame(0x123, 0, {0x01, 0x02});
  REQUIRE(canPortWrite(1, &frame));
  const std::string line = console.take();
  CHECK(line.size() == 27);
  CHECK(line.substr(8) == " Tx      123 01 02\n");
  typeAndPoll("cdb");
  CHECK((canPortMonitor() == &canMonitorBinary));
  REQUIRE(canPortWrite(1, &frame));
  const std::string record = console.take();
  CHECK(record.size() == 13);
  CHECK(record[2] == 9);
  typeAndPoll("cdx");
  CHECK((canPortMonitor() == &canMonitorBinary));
  typeAndPoll("pingcde");
  CHECK((canPortMonitor() == nullptr));
  CHECK(console.take() == "PING\r\n");

  // glenrick's print takes format texts up to 399 characters and prints up to 400.
  const std::string format399(399, 'x');
  CHECK(comportPrintf(MUX_SERVICE_PORT, 0, "%s", format399.c_str()));
  CHECK(console.take() == format399);
  CHECK(comportPrintf(MUX_SERVICE_PORT, 0, format399.c_str()));
  CHECK_FALSE(comportPrintf(MUX_SERVICE_PORT, 0, (format399 + "x").c_str()));
  console.take();
  CHECK(comselectPrintf(0, "%s%s", format399.c_str(), format399.c_str()));
  CHECK(console.take().size() == 400);
  // Alerts print on channel 1.
  alertLog("Ver 1", "file.cpp", 12, "text", 1, 2);
  CHECK(console.take().find("ALERT LOG: Ver 1, In file.cpp line 12 Data: 'text'") == 0);

  // A start sequence of the service protocol silences the port; no protocol answers on it.
  typeAndPoll(std::string("\x00\x00\x01\x41\x42\x00", 6));
  CHECK(comselectGetState() == COMSELECT_PROTOCOL);
  typeAndPoll(std::string("\x00\x00\x01\x00\x01\x00", 6));
  comselectPoll();
  CHECK(comselectPrintf(0, "after"));
  alertLog("Ver 1", "file.cpp", 12, "text", 1, 2);
  typeAndPoll("ping");
  CHECK(console.take().empty());
  canPortInit(17);
}

}  // TEST_SUITE
