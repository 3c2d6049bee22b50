// The CAN port layer over a test driver: port numbers, registration, bit timing, the receive
// ring and its overflow, counters and the monitor hook.
#include <doctest/doctest.h>

#include <thread>
#include <vector>

#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/tests/fakeCanDriver.h"

namespace {

std::vector<std::pair<uint8_t, uint32_t>> g_monitored;

void monitorHook(const CanFrame*, uint8_t direction, uint32_t count) { g_monitored.emplace_back(direction, count); }

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("port numbers: a table of count ports plus the null port 16") {
  CHECK_FALSE(canPortInit(0));
  CHECK(canPortCount() == 0);
  CHECK_FALSE(canPortRegisterDriver(0, &FakeCanDriver::entry, 0, 10));
  REQUIRE(canPortInit(17));
  for (int32_t port : {0, 15, 16}) CHECK(canPortValid(port));
  for (int32_t port : {-1, 17, 100}) CHECK_FALSE(canPortValid(port));
  REQUIRE(canPortInit(5));
  CHECK(canPortValid(16));  // valid whatever the count, but without a record
  CHECK_FALSE(canPortRegisterDriver(16, &FakeCanDriver::entry, 0, 10));
  CHECK_FALSE(canPortValid(5));
  CHECK_FALSE(canPortWrite(3, nullptr));
  CanPortReaderLoop reader = nullptr;
  CHECK_FALSE(canPortOpen(3, &reader));  // no driver
  CHECK((reader == &canPortReader));
}

TEST_CASE("registration opens the port and keeps a ring only for drivers without a buffer of their own") {
  FakeCanDriver& d = FakeCanDriver::instance();
  REQUIRE(canPortInit(17));
  d.reset();
  d.ownBuffer = 500;
  d.waiting = 7;
  REQUIRE(canPortRegisterDriver(16, &FakeCanDriver::entry, 16, 1000));
  CHECK(d.commands == std::vector<uint32_t>{CAN_CMD_OPEN, CAN_CMD_READ_ROUTINE, CAN_CMD_RX_BUFFER_SIZE, CAN_CMD_RETRY});
  CHECK(d.lastRetry == 1);
  CHECK(canPortQueueSize(16) == 500);
  CHECK(canPortPending(16) == 7);  // asked of the driver
  CanPortReaderLoop reader = nullptr;
  CHECK(canPortOpen(16, &reader));

  d.reset();
  REQUIRE(canPortRegisterDriver(2, &FakeCanDriver::entry, 2, 0, 0));
  CHECK(canPortQueueSize(2) == 1);
  CHECK(d.lastRetry == 0);
  CHECK(canPortSetRetry(2, 1));
  CHECK(d.lastRetry == 1);

  d.reset();
  d.openOk = false;
  CHECK_FALSE(canPortRegisterDriver(3, &FakeCanDriver::entry, 3, 10));
  CHECK_FALSE(canPortReset(3));
  CHECK(canPortQueueSize(3) == 0);
}

TEST_CASE("a bit rate code sends timing records until the driver takes one") {
  FakeCanDriver& d = FakeCanDriver::instance();
  REQUIRE(canPortInit(17));
  d.reset();
  REQUIRE(canPortRegisterDriver(1, &FakeCanDriver::entry, 1, 10));
  for (uint32_t code : {2u, 9u}) {
    d.timings.clear();
    d.timingsRefused = 1;
    CHECK(canPortBitTiming(1, code));
    REQUIRE(d.timings.size() == 2);
    CHECK(d.timings[0].clockKhz == 2000);
    CHECK((d.timings[1].clockKhz == 2500 && d.timings[1].propSeg == 5 && d.timings[1].phaseSeg1 == 7 &&
           d.timings[1].phaseSeg2 == 7 && d.timings[1].sjw == 4));
  }
  d.timings.clear();
  d.timingsRefused = 3;
  CHECK_FALSE(canPortBitTiming(1, CAN_BITRATE_250K));
  REQUIRE(d.timings.size() == 3);
  CHECK(d.timings[2].clockKhz == 3250);
  // Every record of a rate gives the same bit time: 250 kbit/s is 4 us.
  for (const CanBitTiming& t : d.timings) {
    CHECK(1000.0 * (1 + t.propSeg + t.phaseSeg1 + t.phaseSeg2) / t.clockKhz == doctest::Approx(4.0).epsilon(0.02));
  }
}

TEST_CASE("a full ring keeps its first frames and flags the overflow and hands them out in order") {
  FakeCanDriver& d = FakeCanDriver::instance();
  REQUIRE(canPortInit(17));
  d.reset();
  REQUIRE(canPortRegisterDriver(4, &FakeCanDriver::entry, 4, 3));
  for (uint8_t i = 1; i <= 4; ++i) d.toReceive.push_back(canFrame(0x100 + i, 0, {i}));
  std::thread reader([] { canPortReader(4); });
  reader.join();
  CHECK(canPortPending(4) == 3);
  uint32_t status = 0;
  d.status = 0x1;
  REQUIRE(canPortStatus(4, &status));
  CHECK(status == (CAN_STATUS_RX_OVERFLOW | 0x1));
  for (uint8_t i = 1; i <= 3; ++i) {
    CanFrame f{};
    REQUIRE(canPortRead(4, &f));
    CHECK(f.id == 0x100u + i);
  }
  CanFrame f{};
  CHECK_FALSE(canPortRead(4, &f));  // a ring read never waits
  CHECK(canPortFlush(4));
  d.status = 0;
  REQUIRE(canPortStatus(4, &status));
  CHECK(status == 0);
}

TEST_CASE("frames are counted and shown to the monitor only when they passed") {
  FakeCanDriver& d = FakeCanDriver::instance();
  REQUIRE(canPortInit(17));
  d.reset();
  REQUIRE(canPortRegisterDriver(5, &FakeCanDriver::entry, 5, 4));
  uint32_t rx0 = 0;
  uint32_t tx0 = 0;
  canPortFrameCounts(&rx0, &tx0);
  g_monitored.clear();
  canPortSetMonitor(&monitorHook);
  const CanFrame f = canFrame(0x18EF2680, 1, {1, 2, 3});
  CHECK(canPortWrite(5, &f));
  d.sendOk = false;
  CHECK_FALSE(canPortWrite(5, &f));
  d.toReceive = {f};
  canPortReader(5);
  CanFrame in{};
  CHECK(canPortRead(5, &in));
  CHECK(in.id == 0x18EF2680u);
  canPortSetMonitor(nullptr);
  CHECK(canPortWrite(16, &f) == false);  // no driver on the null port here
  uint32_t rx = 0;
  uint32_t tx = 0;
  const uint32_t sum = canPortFrameCounts(&rx, &tx);
  CHECK(sum == rx + tx);
  CHECK(rx == rx0 + 1);
  CHECK(tx == tx0 + 1);
  CHECK(canPortFrameCounts(nullptr, nullptr) == rx0 + tx0 + 2);
  REQUIRE(g_monitored.size() == 2);
  CHECK(g_monitored[0] == std::make_pair(uint8_t(1), tx0 + 1));
  CHECK(g_monitored[1] == std::make_pair(uint8_t(0), rx0 + 1));
  REQUIRE(d.sent.size() == 1);
  CHECK(d.sent[0].length == 3);
}

}  // TEST_SUITE
