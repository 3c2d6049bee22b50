// bellhaven on the whole road: the test OEM controller on the ISOBUS, glenrick, the bridge, the
// controller service Ardmoor and the simulated nozzle chains on both boom networks. The OEM
// controller's commands reach the nozzle drivers' frames on the boom bus and its settings reach
// Ardmoor with their scaling (a Dunmere probe asks Ardmoor for them); Ardmoor's changes reach the
// OEM controller.
#include <doctest/doctest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/bellhaven/bellhavenSessionFile.h"
#include "apps/bellhaven/tests/bridgeProcesses.h"
#include "controller/boom/tests/boomRig.h"

using namespace bridgetest;

namespace {

// The commands of Ardmoor's frames on a nozzle bus (byte 0).
constexpr uint8_t kLocationStates = 1;
constexpr uint8_t kPwmSegment = 24;

uint16_t word(const can_frame& frame, int index) {
  return static_cast<uint16_t>(frame.data[index] << 8 | frame.data[index + 1]);
}

bool fromArdmoor(const can_frame& f) { return (f.can_id & 0xFFFF) == 0xFFF8; }

// The distinct PWM segments Ardmoor broadcast, "first-last:duty/duty" each.
std::string segmentsSent(const std::vector<can_frame>& frames) {
  std::string text;
  for (const can_frame& f : frames) {
    if (!fromArdmoor(f) || f.can_dlc != 7 || f.data[0] != kPwmSegment) continue;
    const std::string one = std::to_string(f.data[1]) + "-" + std::to_string(f.data[2]) + ":" +
                            std::to_string(word(f, 3)) + "/" + std::to_string(word(f, 5)) + " ";
    if (text.size() < one.size() || text.compare(text.size() - one.size(), one.size(), one) != 0) text += one;
  }
  return text;
}

// The duty of the last PWM segment Ardmoor broadcast over the locations; -1 for none.
int lastDuty(const std::vector<can_frame>& frames, uint8_t first, uint8_t last) {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    const can_frame& f = *it;
    if (!fromArdmoor(f) || f.can_dlc != 7 || f.data[0] != kPwmSegment) continue;
    if (f.data[1] == first && f.data[2] == last && word(f, 3) == word(f, 5)) return word(f, 3);
  }
  return -1;
}

// The nodes switched on by the last location-state chunk 0 Ardmoor sent; -1 when none was seen.
int nodesOnInLastStates(const std::vector<can_frame>& frames) {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    const can_frame& f = *it;
    if (!fromArdmoor(f) || f.can_dlc != 8 || f.data[0] != kLocationStates || f.data[1] != 0) continue;
    int on = 0;
    for (int i = 2; i < 8; ++i) on += __builtin_popcount(f.data[i]);
    return on;
  }
  return -1;
}

// Everything on the road: the nozzle chains of as many modules of as many drivers on each boom
// network (the left one with an input/output module and an angular-rate module at 5 deg/s),
// Ardmoor with its stored configuration of those networks, glenrick, the bridge and the test OEM
// controller.
class TNozzleRoad {
public:
  explicit TNozzleRoad(int modules = 1, int drivers = 4) {
    const std::string config = home.folder / ".velmora/storage/ardmoor/config";
    std::filesystem::create_directories(config);
    std::ofstream(config + "/PersistentArdmoor_A_BoomNetConfig1") << "1\n4\n5\n";
    std::ofstream(config + "/PersistentArdmoor_A_BoomNetConfig2") << "1\n";
    std::ofstream(config + "/PersistentArdmoor_A_SectionCount") << "1\n";
    std::ofstream(config + "/PersistentArdmoor_A_LocationsPerSection") << "4|\n";
    // The device tree its LEDs need.
    const std::string root = home.folder / "root";
    for (const char* line : {"gpio63", "gpio64", "gpio96", "gpio97", "gpio100"}) {
      std::filesystem::create_directories(root + "/sys/class/gpio/" + line);
      std::ofstream(root + "/sys/class/gpio/" + line + "/value") << "0\n";
    }
    const std::string m = std::to_string(modules), n = std::to_string(drivers);
    left.reset(new boomtest::Peer("sim-nozzlechain", {"-i", "can1", "-m", m, "-n", n, "--iom", "1000", "--ars", "5"},
                                  home.file("left.out")));
    right.reset(new boomtest::Peer("sim-nozzlechain", {"-i", "can2", "-m", m, "-n", n}, home.file("right.out")));
    startGlenrick("glenrick.out");
    startArdmoor("ardmoor.out");
    startBridge("bellhaven.out");
    oem.reset(new TOemController(home));
  }
  // glenrick and Ardmoor as first started; a later start writes to an output of its own.
  void startGlenrick(const std::string& output) {
    glenrick.reset(new Program("glenrick", {"-n", "-i", "0", "-p", std::to_string(muxPort)}, home.file(output),
                               home.environment()));
  }
  void startArdmoor(const std::string& output) {
    ardmoor.reset(new Program("ardmoor", {"-n", "-i", "l1", "-i", "r2", "-p", std::to_string(home.controllerPort)},
                              home.file(output), {{"HOME", home.folder.path()}, {"NOZZLE_SYSROOT", home.file("root")}}));
  }
  void startBridge(const std::string& output) {
    bridge.reset(new Program("bellhaven", {"-n", "-m", std::to_string(muxPort), "-l", std::to_string(home.controllerPort)},
                             home.file(output), home.environment()));
  }
  ~TNozzleRoad() {
    // The bridge first, so that it sees no controller service go.
    if (bridge) bridge->stop();
  }

  // Asks Ardmoor for a report through a probe of its own (Ardmoor takes two clients: the bridge
  // and the probe); the payload's hex, empty when none came.
  std::string ask(uint16_t request, uint16_t report) {
    const std::string log = home.file("probe.log");
    Program probe("sim-dunmere-probe",
                  {"--port", std::to_string(home.controllerPort), "--log", log, "-e", "send " + std::to_string(request) + " -",
                   "-e", "wait " + std::to_string(report) + " 3000"},
                  home.file("probe.out"));
    probe.wait(10000);
    const std::string text = readText(log);
    const std::string key = " rx " + std::to_string(report) + " ";
    const std::size_t at = text.rfind(key);
    if (at == std::string::npos) return std::string();
    const std::size_t end = text.find('\n', at);
    return text.substr(at + key.size(), end - at - key.size());
  }
  // Ardmoor's answer to the request becomes the hex within the time.
  bool answers(uint16_t request, uint16_t report, const std::string& hex, int timeoutMs = 8000) {
    std::string last;
    const bool got = waitFor(
        [&] {
          last = ask(request, report);
          return last == hex;
        },
        timeoutMs);
    if (!got) MESSAGE("request " << request << " answered " << last << " instead of " << hex);
    return got;
  }
  // How the road stands, in one line shown first at a failure (a failed case's report shows only
  // its first lines; the whole output of the bridge follows there).
  std::string summary() {
    const auto state = [](Program& program) {
      const int ended = program.wait(0);
      return ended < 0 ? std::string("runs") : "ended (" + std::to_string(ended) + ")";
    };
    std::string record = oem->record();
    while (!record.empty() && record.back() == '\n') record.pop_back();
    const std::size_t lineStart = record.rfind('\n');
    const std::string lastLine = record.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    return "Ardmoor " + state(*ardmoor) + ", the bridge said it lost Ardmoor " +
           std::to_string(count(bridge->output(), "Lost the connection to Ard Moor")) + " times, sim-oem " +
           state(oem->program()) + ", its record's last line: " + lastLine;
  }
  // A probe that only sends.
  void tell(const std::vector<std::string>& lines) {
    std::vector<std::string> arguments = {"--port", std::to_string(home.controllerPort), "--log", home.file("tell.log")};
    for (const std::string& line : lines) {
      arguments.push_back("-e");
      arguments.push_back(line);
    }
    arguments.push_back("-e");
    arguments.push_back("sleep 300");
    Program probe("sim-dunmere-probe", arguments, home.file("tell.out"));
    probe.wait(10000);
  }

  SimCanHub hub{{"can0", "can1", "can2"}};
  TBridgeHome home;
  const int muxPort = freeTcpPort();
  std::unique_ptr<boomtest::Recorder> leftBus{new boomtest::Recorder("can1")};
  std::unique_ptr<boomtest::Recorder> rightBus{new boomtest::Recorder("can2")};
  std::unique_ptr<boomtest::Peer> left;
  std::unique_ptr<boomtest::Peer> right;
  std::unique_ptr<Program> glenrick;
  std::unique_ptr<Program> ardmoor;
  std::unique_ptr<Program> bridge;
  std::unique_ptr<TOemController> oem;
};

// The last actual PWM the OEM controller received in the text of its record; -1 for none.
int lastActualPwm(const std::string& record) {
  const std::string key = "| ActualPWM pwm=";
  const std::size_t at = record.rfind(key);
  return at == std::string::npos ? -1 : std::atoi(record.c_str() + at + key.size());
}

// Whether something listens on the loopback port (Ardmoor's spot-spray port, fixed).
bool listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return connected;
}
constexpr int kSpotSprayPort = 41276;

// A 32-bit value as the probe logs it (little-endian, lower-case hex).
std::string le32(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return text;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("The OEM controller's boom and mode and PWM and sections reach the nozzle drivers and its settings Ardmoor") {
  TNozzleRoad road;
  REQUIRE(road.hub.running());
  TOemController& oem = *road.oem;
  INFO(road.bridge->output());
  INFO("left segments: " << segmentsSent(road.leftBus->frames()));
  oem.command("keepalive 1000");
  REQUIRE(road.bridge->waitForOutput("Ard Moor Running", 60000));
  // Ardmoor's eight drivers reach the OEM controller.
  REQUIRE(oem.waitLines("| SystemStatus drivers=2 solenoids=8 ", 1, 30000));

  // A boom of two sections of four nozzles in two parts, answered as accepted.
  oem.command("parts boom 2 3 1-1:4 2-2:4");
  REQUIRE(oem.waitLines("| BoomConfigurationResponse error=0", 1, 5000));
  CHECK(road.answers(1018, 1016, "000800"));
  oem.command("send SetOperatingMode 2");
  CHECK(oem.waitLines("| OperatingMode mode=2", 1, 10000));
  oem.command("send SetTargetPWM_HiRes u16:600");
  oem.command("send SetExtendedBoomStatus 0 0x01");
  CHECK(boomtest::waitFor([&] { return lastDuty(road.leftBus->frames(), 1, 4) > 0; }, 30000));
  CHECK(boomtest::waitFor([&] { return nodesOnInLastStates(road.leftBus->frames()) == 4; }, 30000));
  CHECK(boomtest::waitFor([&] { return nodesOnInLastStates(road.rightBus->frames()) == 0; }, 30000));
  const int duty = lastDuty(road.leftBus->frames(), 1, 4);
  // A lower PWM gives the drivers a lower duty (Ardmoor's regulation shapes the figure); the other
  // section switches sides.
  oem.command("send SetTargetPWM_HiRes u16:300");
  CHECK(boomtest::waitFor(
      [&] {
        const int d = lastDuty(road.leftBus->frames(), 1, 4);
        return d > 0 && d < duty;
      },
      30000));
  oem.command("send SetExtendedBoomStatus 0 0x02");
  CHECK(boomtest::waitFor([&] { return nodesOnInLastStates(road.rightBus->frames()) == 4; }, 30000));
  CHECK(boomtest::waitFor([&] { return nodesOnInLastStates(road.leftBus->frames()) == 0; }, 30000));

  // The settings, as Ardmoor then reports them.
  struct Row {
    const char* command;
    uint16_t request;
    uint16_t report;
    std::string hex;
  };
  const std::vector<Row> rows = {
      {"send SetNozzleSpacing u16:505", 1024, 1022, le32(51)},
      {"send SetMaxSensorPressure u32:500", 1027, 1025, le32(5000)},
      {"send SetMinimumPWMpercent 12", 1030, 1028, le32(120)},
      {"send SetControlHoldDelay 25", 1033, 1031, le32(2500)},
      {"send SetPressureModeCoarseGain 9", 1036, 1034, le32(9)},
      {"send SetPressureModeFineGain 7", 1039, 1037, le32(7)},
      {"send SetPWMFrequency 15", 1051, 1049, le32(15000)},
      {"send SetJumpPointPressure u32:300", 1066, 1064, le32(3000)},
      {"send SetEcuOrientation 6", 1102, 1100, le32(6)},
      {"send SetTargetPressure u32:300", 1115, 1113, le32(3000) + le32(3000)},
      {"send SetTargetPWM_HiRes u16:450", 1120, 1118, le32(450)},
      {"send SetTargetPressure u32:0x20000000", 1115, 1113, "ffffffffffffffff"},
      {"send SetOperatingMode 1", 1105, 1103, "03"},
      {"send ActualPressure u16:500", 1117, 1116, le32(500)},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.command));
    oem.command(row.command);
    CHECK(road.answers(row.request, row.report, row.hex));
  }
  oem.command("send SetVoltsAmpsLimits 120 100 u16:300 u16:50");
  CHECK(road.answers(1078, 1076, le32(12000)));
  CHECK(road.answers(1075, 1073, le32(10000)));
  CHECK(road.answers(1084, 1082, le32(3000)));
  CHECK(road.answers(1081, 1079, le32(500)));
  CHECK(oem.lines(" BAD ").empty());
}

TEST_CASE("Ardmoor's modes and pressure and modules and sections and flow and angular rates reach the OEM controller") {
  // Two modules of sixteen drivers on each side: 64 locations, enough for the compressed status.
  TNozzleRoad road(2, 16);
  REQUIRE(road.hub.running());
  TOemController& oem = *road.oem;
  INFO(road.summary());
  INFO(road.bridge->output());
  oem.command("keepalive 1000");
  REQUIRE(road.bridge->waitForOutput("Ard Moor Running", 60000));
  // The module information: four modules of 64 drivers, each driver a section of its own.
  REQUIRE(oem.waitLines("| SystemStatus drivers=4 solenoids=64 ", 1, 30000));
  CHECK(road.answers(1018, 1016, "004000"));
  std::string eachOne = "004000";
  for (int i = 0; i < 64; ++i) eachOne += "01";
  CHECK(road.answers(1021, 1019, eachOne));

  // A mode change at Ardmoor (by another client) reaches the OEM controller mapped.
  for (const auto& mode : std::vector<std::pair<std::string, std::string>>{{"01", "2"}, {"04", "3"}, {"08", "99"}, {"00", "0"}}) {
    CAPTURE(mode.first);
    oem.mark("mode " + mode.first);
    road.tell({"send 1104 " + mode.first});
    // The mode goes through the probe, Ardmoor's broadcast and the bridge: generous on a loaded machine.
    CHECK(waitFor([&] { return oem.since("mode " + mode.first).find("| OperatingMode mode=" + mode.second + "\n") != std::string::npos; },
                  10000));
  }

  // The input/output module's pressure, in Ardmoor's tenths: (count - 735) x 10000 / 2939.
  CHECK(oem.waitLines("| ActualPressure pressure=90", 1, 5000));
  REQUIRE(road.left->command("pressure 2000"));
  CHECK(oem.waitLines("| ActualPressure pressure=430", 1, 5000));

  // The location status in the shorter of its forms: all 64 on is one run; every other section of
  // eight is four runs, plainer as eight bytes.
  oem.command("parts boom 8 8");
  oem.command("send RequestNozzleLocationStatus 3");
  oem.command("send RequestCompressedNozzleLocationStatus 3");
  oem.command("send SetExtendedBoomStatus 0 0xFF");
  CHECK(oem.waitLines("| CompressedNozzleLocationStatus more=0 locations=64 runs=1/64", 1, 5000));
  oem.command("send SetExtendedBoomStatus 0 0x5A");
  CHECK(oem.waitLines("| NozzleLocationStatus index=0 status=00 FF 00 FF FF 00", 1, 5000));
  CHECK(oem.waitLines("| NozzleLocationStatus index=1 status=FF 00", 1, 5000));

  // Flow once when asked; the rate adjust every 100 ms.
  oem.mark("asking for the flow");
  oem.command("send RequestFlowRate 1");
  oem.command("sleep 1000");
  oem.mark("a second later");
  CHECK(count(oem.since("asking for the flow"), "| FlowRate flow=0\n") == 1);
  const std::vector<double> adjust = oem.times("| RateAdjust rateAdjust=1000");
  REQUIRE(adjust.size() >= 10);
  CHECK((adjust.back() - adjust[adjust.size() - 11]) / 10 == doctest::Approx(0.1).epsilon(0.5));

  // Angular rates polled every 100 ms: type 3 sends every one, type 2 the first and then only
  // changes beyond the dead band of 10.
  oem.mark("every");
  oem.command("send RequestActualAngularRate 3");
  oem.command("sleep 1000");
  oem.mark("switch");
  oem.command("send RequestActualAngularRate 2");
  // An answer to the faster poll may still be on its way when the request changes: the first
  // answers are counted only once they had time to arrive.
  oem.command("sleep 300");
  oem.mark("changes");
  CHECK(count(oem.since("every"), "| ActualAngularRate rate=500\n") >= 5);
  CHECK(count(oem.since("switch"), "| ActualAngularRate rate=500\n") >= 1);
  oem.command("sleep 600");
  REQUIRE(road.left->command("rate 5.05"));
  oem.command("sleep 600");
  oem.mark("within the dead band");
  CHECK(count(oem.since("changes"), "| ActualAngularRate ") == 0);
  REQUIRE(road.left->command("rate 20"));
  CHECK(waitFor([&] { return oem.since("within the dead band").find("| ActualAngularRate rate=2000\n") != std::string::npos; },
                3000));
  oem.command("send RequestActualAngularRatePerAxis 1");
  CHECK(oem.waitLines("| ActualAngularRatePerAxis ", 1, 3000));
  CHECK(oem.lines(" BAD ").empty());
}

}  // TEST_SUITE

namespace {

// The OEM controller's usual set-up with its flow rate asked for continuously and its location
// status; then a fault of the bridge's side and a restart of Ardmoor. The OEM controller's whole
// session goes on: its flow rate at its period after the fault, the actual PWM near its target,
// the location status and the spot-spray port once the new Ardmoor runs.
void sessionGoesOn(TNozzleRoad& road, const std::function<void()>& fault) {
  REQUIRE(road.hub.running());
  TOemController& oem = *road.oem;
  oem.command("keepalive 1000");
  REQUIRE(road.bridge->waitForOutput("Ard Moor Running", 60000));
  REQUIRE(oem.waitLines("| SystemStatus drivers=2 solenoids=8 ", 1, 30000));
  for (const char* command : {"parts boom 2 3 1-1:4 2-2:4", "send SetOperatingMode 2", "send SetTargetPWM_HiRes u16:500",
                              "send SetExtendedBoomStatus 0 0x01", "send RequestCompressedNozzleLocationStatus 3",
                              "send RequestFlowRate 3"})
    oem.command(command);
  // Ardmoor's regulation swings the actual value about its target.
  const auto nearTarget = [&](const std::string& since) {
    return waitFor(
        [&] {
          const int pwm = lastActualPwm(oem.since(since));
          return pwm >= 400 && pwm <= 600;
        },
        30000);
  };
  // Ardmoor reports its flow with every regulation step: several a second.
  const auto flowGoesOn = [&](const std::string& since) {
    return waitFor([&] { return count(oem.since(since), "| FlowRate ") >= 4; }, 10000);
  };
  oem.mark("set up");
  REQUIRE(nearTarget("set up"));
  REQUIRE(flowGoesOn("set up"));
  REQUIRE(waitFor([] { return listening(kSpotSprayPort); }, 10000));

  fault();
  oem.mark("after the fault");
  CHECK(nearTarget("after the fault"));
  CHECK(flowGoesOn("after the fault"));
  // The location status it asked for before goes on at its period, though nothing changed.
  CHECK(waitFor([&] { return oem.since("after the fault").find("LocationStatus ") != std::string::npos; }, 10000));

  road.ardmoor->signal(SIGKILL);
  REQUIRE(road.ardmoor->wait(5000) == 128 + SIGKILL);
  REQUIRE(road.bridge->waitForOutput("Lost the connection to Ard Moor: reconnecting", 5000));
  road.startArdmoor("ardmoor-again.out");
  REQUIRE(road.bridge->waitForOutput("Ard Moor is back after", 30000));
  oem.mark("ardmoor back");
  // Not the zero of a controller service that never heard of the OEM controller's set-up.
  CHECK(nearTarget("ardmoor back"));
  CHECK(flowGoesOn("ardmoor back"));
  CHECK(waitFor([] { return listening(kSpotSprayPort); }, 10000));
  oem.mark("sections off");
  oem.command("send SetExtendedBoomStatus 0 0x00");
  CHECK(waitFor([&] { return oem.since("sections off").find("LocationStatus ") != std::string::npos; }, 10000));
  oem.mark("sections on");
  oem.command("send SetExtendedBoomStatus 0 0x03");
  CHECK(waitFor([&] { return oem.since("sections on").find("LocationStatus ") != std::string::npos; }, 10000));
  MESSAGE("actual PWM " << lastActualPwm(oem.record()) << " after the restarts");
  CHECK(oem.lines(" BAD ").empty());
}

// The bridge's session file holds the OEM controller's session with every item of its usual
// set-up above: the boom, the mode, the PWM, the sections and both requests.
bool holdsSetUp(const TBridgeHome& home) {
  Bellhaven::TStoredSession stored;
  std::string reason;
  if (!Bellhaven::decodeSessionFile(readText(home.file(".velmora/storage/bellhaven/config/PersistentOemSession")),
                                    stored, reason) ||
      !stored.present)
    return false;
  const std::vector<std::vector<uint8_t>> oneOfEach = {{0x38}, {0x10}, {0x13}, {0x18, 0}, {0x63}, {0x60}};
  for (const std::vector<uint8_t>& message : oneOfEach) {
    uint16_t key = 0;
    IsoFriendly::TClientSession::keyOf(message, key);
    bool found = false;
    for (const IsoFriendly::TClientSession::TEntry& entry : stored.session.entries()) found = found || entry.key == key;
    if (!found) return false;
  }
  return true;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("glenrick killed and started again and then Ardmoor restarted: the OEM controller's session goes on") {
  TNozzleRoad road;
  INFO(road.summary());
  INFO(road.bridge->output());
  sessionGoesOn(road, [&] {
    road.glenrick->signal(SIGKILL);
    REQUIRE(road.glenrick->wait(5000) == 128 + SIGKILL);
    REQUIRE(road.bridge->waitForOutput("Lost the connection to glenrick: reconnecting", 5000));
    // Away long enough for the OEM controller's keep-alives to miss the bridge.
    REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientDisconnected\n", 8000));
    road.startGlenrick("glenrick-again.out");
    REQUIRE(road.bridge->waitForOutput("glenrick is back after", 15000));
  });
}

TEST_CASE("glenrick stopped past the OEM client's time-out and continued and then Ardmoor restarted: the OEM controller's session goes on") {
  TNozzleRoad road;
  INFO(road.summary());
  INFO(road.bridge->output());
  sessionGoesOn(road, [&] {
    // Its connections stay open: only the OEM controller's keep-alives stop reaching the bridge.
    road.glenrick->signal(SIGSTOP);
    CHECK(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientDisconnected\n", 8000));
    CHECK(road.bridge->waitForOutput("The OEM controller's session is kept", 8000));
    road.glenrick->signal(SIGCONT);
    CHECK(road.bridge->waitForOutput("The OEM controller is heard again: its session goes on", 10000));
  });
}

TEST_CASE("the bridge killed and started again and then Ardmoor restarted: the OEM controller's session goes on") {
  TNozzleRoad road;
  INFO(road.summary());
  INFO(road.bridge->output());
  sessionGoesOn(road, [&] {
    // The bridge writes its file a little after each change: killed before the set-up is in it,
    // it would have nothing to give back.
    REQUIRE(waitFor([&] { return holdsSetUp(road.home); }, 10000));
    road.bridge->signal(SIGKILL);
    REQUIRE(road.bridge->wait(5000) == 128 + SIGKILL);
    road.startBridge("bellhaven-again.out");
    REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientConnected\n", 30000));
    CHECK(road.bridge->waitForOutput("is given back from its file", 10000));
  });
}

}  // TEST_SUITE
