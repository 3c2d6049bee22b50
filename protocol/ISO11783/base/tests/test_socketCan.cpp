// The SocketCAN port driver on the simulated bus: names, open and close, reading and writing
// through the driver and the port layer, the retry flag, and what the kernel back-end runs.
#include <doctest/doctest.h>

#include <linux/can/error.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/linux/base/src/can/canSocket.h"
#include "platform/linux/base/src/util/commandRunner.h"
#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "sim/can/canHubFixture.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

std::vector<std::vector<std::string>> g_commands;

void recordCommands() {
  g_commands.clear();
  libbase::setCommandRunner([](const std::vector<std::string>& argv, bool) {
    g_commands.push_back(argv);
    libbase::TCommandResult result;
    result.started = true;
    result.exitStatus = 0;
    return result;
  });
}

std::unique_ptr<libbase::TCanSocket> peer(const std::string& ifname) {
  auto can = libbase::TCanSocket::open(ifname);
  REQUIRE(can);
  REQUIRE(can->setReceiveTimeout(1000));
  return can;
}

can_frame kernelFrame(canid_t id, uint8_t len) {
  can_frame f{};
  f.can_id = id;
  f.len = len;
  for (uint8_t i = 0; i < 8; ++i) f.data[i] = static_cast<uint8_t>(0xA0 + i);
  return f;
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("port numbers name can and vcan interfaces and the -i option keeps its meaning") {
  CHECK(socketCanInterfaceName(0) == "can0");
  CHECK(socketCanInterfaceName(3) == "can3");
  CHECK(socketCanInterfaceName(11) == "can11");
  CHECK(socketCanInterfaceName(12) == "vcan0");
  CHECK(socketCanInterfaceName(15) == "vcan3");
  CHECK(socketCanInterfaceName(16).empty());
  CHECK(socketCanPortFromOption("2") == 2);
  CHECK(socketCanPortFromOption("v0") == 12);
  CHECK(socketCanPortFromOption("v4") == 16);  // the null port
  CHECK(socketCanPortFromOption("v5") == 17);  // which the layer refuses
  CHECK(socketCanPortFromOption("NULL") == 16);
  for (const char* bad : {"", "v", "x1", "1x", "-1", "null", "99999999999"}) CHECK(socketCanPortFromOption(bad) == -1);
  CHECK(socketCanVcanOffset() == 12);
  socketCanSetVcanOffset(20);
  CHECK(socketCanVcanOffset() == 12);
  socketCanSetVcanOffset(8);
  CHECK(socketCanInterfaceName(8) == "vcan0");
  socketCanSetVcanOffset(12);
  CHECK(socketCanOpen(16));
  CHECK_FALSE(socketCanOpen(17));
}

TEST_CASE("records from the socket: data frames are taken and remote and error and short ones skipped") {
  CanFrame frame{};
  can_frame k = kernelFrame(CAN_EFF_FLAG | 0x18EF2680u, 12);
  REQUIRE(socketCanDecode(&k, sizeof k, &frame) == SOCKETCAN_DATA);
  CHECK((frame.id == 0x18EF2680u && frame.extended == 1 && frame.length == 8 && frame.data[7] == 0xA7));
  k = kernelFrame(0xFFFFF123u & ~(CAN_EFF_FLAG | CAN_RTR_FLAG | CAN_ERR_FLAG), 2);
  REQUIRE(socketCanDecode(&k, sizeof k, &frame) == SOCKETCAN_DATA);
  CHECK((frame.id == 0x123u && frame.extended == 0 && frame.length == 2));
  k = kernelFrame(CAN_RTR_FLAG | 0x100u, 0);
  CHECK(socketCanDecode(&k, sizeof k, &frame) == SOCKETCAN_SKIPPED);
  k = kernelFrame(CAN_ERR_FLAG | CAN_ERR_PROT, 8);
  CHECK(socketCanDecode(&k, sizeof k, &frame) == SOCKETCAN_SKIPPED);
  k = kernelFrame(CAN_ERR_FLAG | CAN_ERR_BUSOFF, 8);
  CHECK(socketCanDecode(&k, sizeof k, &frame) == SOCKETCAN_BUS_OFF);
  CHECK(socketCanDecode(&k, sizeof k - 1, &frame) == SOCKETCAN_SKIPPED);
  // The controller's error states, from the controller byte of the frame.
  const struct {
    canid_t errorClass;
    uint8_t controller;
    SocketCanRecord record;
  } states[] = {
      {CAN_ERR_CRTL, CAN_ERR_CRTL_TX_PASSIVE, SOCKETCAN_ERROR_PASSIVE},
      {CAN_ERR_CRTL | CAN_ERR_ACK | CAN_ERR_CNT, CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_RX_WARNING,
       SOCKETCAN_ERROR_PASSIVE},
      {CAN_ERR_CRTL, CAN_ERR_CRTL_ACTIVE, SOCKETCAN_ERROR_ACTIVE},
      {CAN_ERR_CRTL, CAN_ERR_CRTL_TX_WARNING, SOCKETCAN_ERROR_ACTIVE},
      {CAN_ERR_CRTL, CAN_ERR_CRTL_RX_OVERFLOW, SOCKETCAN_SKIPPED},
      {CAN_ERR_RESTARTED, 0, SOCKETCAN_RESTARTED},
  };
  for (const auto& row : states) {
    CAPTURE(row.errorClass);
    k = kernelFrame(CAN_ERR_FLAG | row.errorClass, 8);
    k.data[1] = row.controller;
    CHECK(socketCanDecode(&k, sizeof k, &frame) == row.record);
  }
}

TEST_CASE("each change of the controller's error state is told once") {
  const struct {
    SocketCanRecord record;
    const char* line;  // null: no change
  } steps[] = {
      {SOCKETCAN_ERROR_ACTIVE, nullptr},
      {SOCKETCAN_ERROR_PASSIVE, "error passive: the bus or a node has errors"},
      {SOCKETCAN_ERROR_PASSIVE, nullptr},
      {SOCKETCAN_DATA, nullptr},
      {SOCKETCAN_ERROR_ACTIVE, "error active again"},
      {SOCKETCAN_BUS_OFF, "bus-off: nothing is sent or received until the controller restarts"},
      {SOCKETCAN_BUS_OFF, nullptr},
      {SOCKETCAN_RESTARTED, "back from bus-off, error active"},
      {SOCKETCAN_RESTARTED, nullptr},
      {SOCKETCAN_BUS_OFF, "bus-off: nothing is sent or received until the controller restarts"},
      {SOCKETCAN_ERROR_PASSIVE, "back from bus-off, error passive"},
      {SOCKETCAN_BUS_OFF, "bus-off: nothing is sent or received until the controller restarts"},
      {SOCKETCAN_DATA, "back from bus-off, error active"},  // a restart that was not told
      {SOCKETCAN_SKIPPED, nullptr},
  };
  SocketCanErrorState state = SOCKETCAN_STATE_ACTIVE;
  int step = 0;
  for (const auto& row : steps) {
    CAPTURE(step++);
    const char* line = socketCanErrorChange(state, row.record);
    CHECK(std::string(line != nullptr ? line : "(none)") == std::string(row.line != nullptr ? row.line : "(none)"));
  }
}

TEST_CASE("frames travel both ways through the driver and the port layer on the simulated bus") {
  SimCanHub hub({"can3", "vcan0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  recordCommands();
  REQUIRE(canPortInit(17));
  REQUIRE(canPortRegisterDriver(3, &socketCanDriver, 3, 1000));
  CHECK(g_commands.empty());  // no ifconfig on the simulator
  CHECK(canPortQueueSize(3) == 500);
  CHECK_FALSE(socketCanOpen(3));  // already open
  REQUIRE(canPortBitTiming(3, CAN_BITRATE_250K));
  REQUIRE(socketCanOpen(12));
  auto bus = peer("can3");
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can3", "participants") == 2; }));

  // Remote and error frames on the bus never reach the reader; the data frame does, length cut to 8.
  REQUIRE(bus->write(kernelFrame(CAN_RTR_FLAG | 0x7FF, 0)) == libbase::TCanResult::Ok);
  REQUIRE(hub.command("can3", "busoff restart 1 pid " + std::to_string(getpid())));
  rtkDelay(20);
  REQUIRE(bus->write(kernelFrame(CAN_EFF_FLAG | 0x18EA2680u, 3)) == libbase::TCanResult::Ok);
  CanFrame in{};
  REQUIRE(canPortRead(3, &in));
  CHECK((in.id == 0x18EA2680u && in.extended == 1 && in.length == 3 && in.data[0] == 0xA0));

  const CanFrame out = {0x0CFE6CEEu, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}};
  CHECK(canPortWrite(3, &out));
  can_frame seen{};
  REQUIRE(bus->read(seen) == libbase::TCanResult::Ok);
  CHECK(seen.can_id == (CAN_EFF_FLAG | 0x0CFE6CEEu));
  CHECK(std::memcmp(seen.data, out.data, 8) == 0);
  const CanFrame standard = {0xFFFF, 0, 1, {9}};  // only 11 bits of a standard id are sent
  CHECK(socketCanWrite(&standard, 3));
  REQUIRE(bus->read(seen) == libbase::TCanResult::Ok);
  CHECK(seen.can_id == 0x7FFu);

  // The null port swallows frames and answers true; nothing reaches a bus.
  CHECK(socketCanWrite(&out, 16));
  CanDriverCmd send{CAN_CMD_SEND, reinterpret_cast<uintptr_t>(&out)};
  CHECK(socketCanDriver(&send, 16));
  CanDriverCmd unknown{12, 0};
  CHECK_FALSE(socketCanDriver(&unknown, 3));
  CHECK(hub.count("vcan0", "frames") == 0);
  socketCanClose(3);
  socketCanClose(12);
  libbase::setCommandRunner(nullptr);
}

TEST_CASE("with the retry flag off a full transmit queue drops the frame and reports it unsent") {
  SimCanHub hub({"can2"});
  REQUIRE(hub.running());
  REQUIRE(canPortInit(17));
  REQUIRE(canPortRegisterDriver(2, &socketCanDriver, 2, 1000, 0));
  auto bus = peer("can2");
  REQUIRE(hub.command("can2", "pause"));
  const CanFrame frame = {0x18EF2680u, 1, 1, {0}};
  uint32_t tx0 = 0;
  canPortFrameCounts(nullptr, &tx0);
  int sent = 0;
  while (sent < 100 && canPortWrite(2, &frame)) ++sent;
  // Once the hub has taken its share, the socket's own room is used up as well.
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can2", "queued") == 4; }));
  while (sent < 100 && canPortWrite(2, &frame)) ++sent;
  CHECK(sent >= 4);
  CHECK(sent < 100);
  uint32_t tx = 0;
  canPortFrameCounts(nullptr, &tx);
  CHECK(tx - tx0 == static_cast<uint32_t>(sent));  // the refused frame is not counted as sent
  CHECK_FALSE(socketCanWrite(&frame, 2));

  // With the flag on, the write waits for room and goes out once the bus runs again.
  REQUIRE(canPortSetRetry(2, 1));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    CHECK(socketCanWrite(&frame, 2));
    done = true;
  });
  rtkDelay(50);
  CHECK_FALSE(done.load());
  REQUIRE(hub.command("can2", "resume"));
  writer.join();
  int received = 0;
  can_frame seen{};
  bus->setReceiveTimeout(300);
  while (bus->read(seen) == libbase::TCanResult::Ok) ++received;
  CHECK(received == sent + 1);
  socketCanClose(2);
}

TEST_CASE("close ends a waiting read and the port opens again") {
  SimCanHub hub({"can1"});
  REQUIRE(hub.running());
  REQUIRE(socketCanOpen(1));
  std::atomic<int> result{-1};
  std::thread reader([&] {
    CanFrame frame{};
    result = socketCanRead(&frame, 1) ? 1 : 0;
  });
  rtkDelay(50);
  CHECK(result.load() == -1);
  socketCanClose(1);
  reader.join();
  CHECK(result.load() == 0);
  CanFrame frame{};
  CHECK_FALSE(socketCanRead(&frame, 1));  // closed: at once
  CanDriverCmd receive{CAN_CMD_RECEIVE, reinterpret_cast<uintptr_t>(&frame)};
  CHECK_FALSE(socketCanDriver(&receive, 1));  // no frame handed out
  CHECK_FALSE(socketCanWrite(&frame, 1));
  REQUIRE(socketCanOpen(1));
  auto bus = peer("can1");
  REQUIRE(bus->write(kernelFrame(0x55, 1)) == libbase::TCanResult::Ok);
  REQUIRE(socketCanRead(&frame, 1));
  CHECK(frame.id == 0x55u);
  socketCanClose(1);
  socketCanClose(1);  // a closed port is left as it is
}

TEST_CASE("on the kernel back-end the interface is brought up without a shell before it is opened") {
  ::unsetenv("SIMCAN_DIR");
  recordCommands();
  // This machine has no CAN interface of that name: the open fails and says why.
  CHECK_FALSE(socketCanOpen(9));
  REQUIRE(g_commands.size() == 1);
  CHECK(g_commands[0] == std::vector<std::string>{"ifconfig", "can9", "up"});
  CHECK(socketCanOpenError(9).rfind("can9: ", 0) == 0);
  CanFrame frame{};
  CHECK_FALSE(socketCanWrite(&frame, 9));
  libbase::setCommandRunner(nullptr);
}

}  // TEST_SUITE
