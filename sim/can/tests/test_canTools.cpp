// The bus tools: cansend syntax, candump -L lines, the pcap capture, sim-canctl, and frame bit lengths.
#include <doctest/doctest.h>

#include <arpa/inet.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "sim/can/canHubFixture.h"
#include "sim/can/tools/canFrameText.h"
#include "tests/support/testFolder.h"

namespace {

// Runs a program of the build with arguments; its exit status and standard output.
int runTool(const std::vector<std::string>& arguments, std::string* output = nullptr) {
  std::string command;
  for (const std::string& argument : arguments) command += "'" + argument + "' ";
  command += "2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  std::string text;
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string tool(const char* name) { return std::string(NOZZLE_BIN_DIR) + "/" + name; }

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("cansend texts become frames and frames print as candump writes them") {
  struct Case {
    const char* text;
    const char* printed;  // null: refused
    canid_t id;
    uint8_t len;
  };
  const Case cases[] = {
      {"18EF2680#FE00AABBCCDDEEFF", "18EF2680#FE00AABBCCDDEEFF", CAN_EFF_FLAG | 0x18EF2680u, 8},
      {"123#01.02", "123#0102", 0x123, 2},
      {"7FF#", "7FF#", 0x7FF, 0},
      {"00000001#r", "00000001#R", CAN_EFF_FLAG | CAN_RTR_FLAG | 1u, 0},
      {"321#R3", "321#R3", CAN_RTR_FLAG | 0x321u, 3},
      {"800#00", nullptr, 0, 0},             // beyond 11 bits
      {"20000040#00", nullptr, 0, 0},        // an error frame
      {"12#00", nullptr, 0, 0},              // neither 3 nor 8 digits
      {"123#010203040506070809", nullptr, 0, 0},
      {"123#0", nullptr, 0, 0},
      {"123##100", nullptr, 0, 0},           // CAN FD
      {"123#R9", nullptr, 0, 0},
      {"12G#00", nullptr, 0, 0},
      {"123", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    can_frame frame{};
    std::string error;
    const bool parsed = simcan::parseCansend(c.text, &frame, &error);
    CHECK(parsed == (c.printed != nullptr));
    if (!parsed) {
      CHECK_FALSE(error.empty());
      continue;
    }
    CHECK(frame.can_id == c.id);
    CHECK(frame.len == c.len);
    CHECK(simcan::frameText(frame) == c.printed);
  }
  can_frame error{};
  error.can_id = CAN_ERR_FLAG | 0x40;
  error.len = 8;
  CHECK(simcan::candumpLine(1702745000, 123456, "can0", error) == "(1702745000.123456) can0 20000040#0000000000000000");
}

TEST_CASE("frame bit lengths count the stuff bits of the frame's content") {
  struct Case {
    canid_t id;
    std::vector<uint8_t> data;
    uint32_t bits;
  };
  const Case cases[] = {
      {0x000, {}, 53},  // 34 dominant bits in a row: a stuff bit after every five
      {0x000, {0, 0, 0, 0, 0, 0, 0, 0}, 127},
      {CAN_EFF_FLAG, {}, 74},
      {CAN_EFF_FLAG | 0x18EF2680u, {0xFE, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, 137},
      {CAN_EFF_FLAG | 0x1FFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 149},
      {0x123, {1, 2}, 67},
  };
  for (const Case& c : cases) {
    can_frame frame{};
    frame.can_id = c.id;
    frame.len = static_cast<uint8_t>(c.data.size());
    std::copy(c.data.begin(), c.data.end(), frame.data);
    CAPTURE(c.id);
    CHECK(libbase::canFrameBits(frame) == c.bits);
  }
  can_frame remote{};
  remote.can_id = CAN_RTR_FLAG | 0x7FF;
  remote.len = 8;  // a remote frame carries its length but no data
  CHECK(libbase::canFrameBits(remote) == 50);
  CHECK(libbase::canBitsToNs(125, 250000) == 500000);
}

TEST_CASE("sim-cansend frames appear in sim-candump lines and its pcap capture") {
  SimCanHub hub;
  REQUIRE(hub.running());
  TestFolder folder;
  const std::string capture = folder / "bus.pcap";
  const std::string lines = folder / "lines.txt";
  // candump runs in the background through a shell, stopping by itself after two frames.
  const std::string dump = "'" + tool("sim-candump") + "' -n 2 -w '" + capture + "' '" + hub.path("can0") +
                           "' > '" + lines + "' &";
  REQUIRE(std::system(dump.c_str()) == 0);
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can0", "participants") == 1; }));
  // Two frames of one call go out in their order; a call with a bad frame sends none of its frames.
  CHECK(runTool({tool("sim-cansend"), hub.path("can0"), "123#00", "123#xyz"}) == 2);
  CHECK(runTool({tool("sim-cansend"), hub.path("can0"), "18EF2680#FE00AA", "123#R"}) == 0);
  CHECK(runTool({tool("sim-cansend"), hub.folder() + "/can9", "123#00"}) == 1);
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can0", "participants") == 0; }));

  const std::string text = readText(lines);
  const size_t first = text.find(") can0 18EF2680#FE00AA\n");
  CHECK(text.rfind('(', 0) == 0);
  CHECK(first != std::string::npos);
  CHECK(text.find(") can0 123#R\n") > first);

  const std::string pcap = readText(capture);
  REQUIRE(pcap.size() == 24 + 2 * (16 + 16));
  uint32_t word;
  std::memcpy(&word, pcap.data(), 4);
  CHECK(word == 0xA1B2C3D4u);
  std::memcpy(&word, pcap.data() + 20, 4);
  CHECK(word == 227);  // LINKTYPE_CAN_SOCKETCAN
  std::memcpy(&word, pcap.data() + 24 + 16, 4);
  CHECK(ntohl(word) == (CAN_EFF_FLAG | 0x18EF2680u));
  CHECK(static_cast<uint8_t>(pcap[24 + 16 + 4]) == 3);
  CHECK(static_cast<uint8_t>(pcap[24 + 16 + 8 + 2]) == 0xAA);
}

TEST_CASE("sim-canctl reports the buses and refuses what it does not know") {
  SimCanHub hub({"can0", "can1"});
  REQUIRE(hub.running());
  std::string output;
  CHECK(runTool({tool("sim-canctl"), hub.folder(), "status"}, &output) == 0);
  CHECK(output.find("bus=can0 ") != std::string::npos);
  CHECK(output.find("bus=can1 ") != std::string::npos);
  CHECK(runTool({tool("sim-canctl"), hub.folder(), "can1", "pause"}) == 0);
  CHECK(hub.busStatus("can1")["paused"] == "1");
  CHECK(hub.busStatus("can0")["paused"] == "0");
  CHECK(runTool({tool("sim-canctl"), hub.folder(), "can2", "pause"}, &output) == 1);
  CHECK(output.rfind("error no bus 'can2'", 0) == 0);
  CHECK(runTool({tool("sim-canctl"), hub.folder(), "can0", "jump"}) == 1);
  TestFolder empty;
  CHECK(runTool({tool("sim-canctl"), empty.path(), "status"}) == 1);
  // A second hub on the same folder refuses to take over the sockets.
  CHECK(runTool({tool("sim-canhub"), hub.folder(), "can0"}) == 1);
  CHECK(runTool({tool("sim-canhub"), hub.folder(), "can0", "can0"}) == 2);
  CHECK(runTool({tool("sim-canhub"), "--bitrate", "5", hub.folder(), "can0"}) == 2);
}

}  // TEST_SUITE
