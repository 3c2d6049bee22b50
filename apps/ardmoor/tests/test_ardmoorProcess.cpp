// ardmoor as a process: exit statuses of the command line, the console redirect files, and the
// main road from a client's settings to the reported nozzle profile, ended by SIGTERM, and the
// same road on the simulated boom bus down to the frames the nozzle drivers receive.
#include <doctest/doctest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controller/boom/tests/boomRig.h"
#include "tests/support/programs.h"
#include "controller/service/tests/serviceFixture.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"
#include "tests/support/freePort.h"

using namespace servicetest;
namespace Msg = Dunmere::Msg;

namespace {

// A loopback port free when chosen (ardmoor takes no port 0).
int freePort() { return testport::freeTcpPort(); }

// True when a server could bind the loopback port now (as the socket layer binds it).
bool portFree(int port) { return testport::bindable(port); }

// ardmoor's camera port is fixed, and an ardmoor that cannot bind it ends at once. CTest runs this
// program's cases one at a time, but the test runs of other checkouts on the same machine, and
// any ardmoor started by hand, use the same port: the cases that start a server take turns with
// every other test run through a lock file, and wait (bounded) for the port to be let go.
class CameraPortTurn {
public:
  CameraPortTurn() {
    m_fd = ::open("/tmp/nozzle-ardmoor-camera-port.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!portFree(kCameraPort) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    REQUIRE_MESSAGE(portFree(kCameraPort), "port 41276 stays held by a program outside this test");
  }
  ~CameraPortTurn() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CameraPortTurn(const CameraPortTurn&) = delete;
  CameraPortTurn& operator=(const CameraPortTurn&) = delete;

private:
  static constexpr int kCameraPort = 41276;
  int m_fd = -1;
};

std::map<std::string, std::string> environmentIn(const TestFolder& folder) {
  return {{"HOME", folder.path()}, {"NOZZLE_SYSROOT", folder / "root"}};
}

// The commands of the controller's frames on a nozzle bus (byte 0).
constexpr uint8_t kLocationStates = 1;
constexpr uint8_t kPwmSegment = 24;

uint16_t word(const can_frame& frame, int index) {
  return static_cast<uint16_t>(frame.data[index] << 8 | frame.data[index + 1]);
}

// A PWM segment broadcast by the controller for locations first..last at one duty.
bool hasSegment(const std::vector<can_frame>& frames, uint8_t first, uint8_t last, uint16_t duty) {
  for (const can_frame& f : frames) {
    if ((f.can_id & 0xFFFF) != 0xFFF8 || f.can_dlc != 7 || f.data[0] != kPwmSegment) continue;
    if (f.data[1] == first && f.data[2] == last && word(f, 3) == duty && word(f, 5) == duty) return true;
  }
  return false;
}

// The distinct segments the controller sent, "first-last:duty/duty" each, for failure messages.
std::string segmentsSent(const std::vector<can_frame>& frames) {
  std::string text;
  for (const can_frame& f : frames) {
    if ((f.can_id & 0xFFFF) != 0xFFF8 || f.can_dlc != 7 || f.data[0] != kPwmSegment) continue;
    const std::string one = std::to_string(f.data[1]) + "-" + std::to_string(f.data[2]) + ":" +
                            std::to_string(word(f, 3)) + "/" + std::to_string(word(f, 5)) + " ";
    if (text.size() < one.size() || text.compare(text.size() - one.size(), one.size(), one) != 0) text += one;
  }
  return text;
}

// The number of nodes switched on by the last location-state chunk 0 the controller sent; -1
// when none was seen.
int nodesOnInLastStates(const std::vector<can_frame>& frames) {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    const can_frame& f = *it;
    if ((f.can_id & 0xFFFF) != 0xFFF8 || f.can_dlc != 8 || f.data[0] != kLocationStates || f.data[1] != 0) continue;
    int on = 0;
    for (int i = 2; i < 8; ++i) on += __builtin_popcount(f.data[i]);
    return on;
  }
  return -1;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("ardmoor ends with the status of its command line") {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    const char* text;
  };
  const std::vector<Row> rows = {
      {{"-h"}, 0, "usage: ardmoor [ OPTIONS ] INTERFACE INTERFACE"},
      {{"-p", "3000", "-h"}, 0, "  portnum         3000"},
      {{"-v"}, 0, "Version: "},
      {{"-p", "1999"}, 1, "Invalid argument: -p 1999"},
      {{"-t", "x"}, 1, "Invalid argument: -t x"},
      {{"-u", "-p", "1"}, 0, "[doctest]"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.arguments.back());
    TestFolder folder;
    Program ardmoor("ardmoor", row.arguments, folder / "out", environmentIn(folder));
    CHECK(ardmoor.wait() == row.status);
    const std::string out = ardmoor.output();
    CHECK(out.find("Starting PID ") == 0);
    CHECK(out.find(row.text) != std::string::npos);
  }
}

TEST_CASE("ardmoor writes its console to the redirect files and stops on SIGTERM") {
  CameraPortTurn turn;
  TestFolder folder;
  const std::string consoles = folder / "consoles";
  std::filesystem::create_directories(consoles);
  Program ardmoor("ardmoor", {"-n", "-q", "-r", consoles, "-t", "0", "-p", std::to_string(freePort())},
                  folder / "out", environmentIn(folder));
  CHECK(ardmoor.waitForOutput("Suppressed argument: -q"));
  std::string log, err;
  INFO(ardmoor.output());
  REQUIRE(waitUntil([&] {
    for (const auto& entry : std::filesystem::directory_iterator(consoles)) {
      const std::string name = entry.path().filename();
      if (name.rfind("ardmoor_", 0) == 0 && name.size() >= 16 && name.substr(name.size() - 4) == ".log") log = entry.path();
      if (name.rfind("ardmoor_", 0) == 0 && name.substr(name.size() - 4) == ".err") err = entry.path();
    }
    return !log.empty() && !err.empty() && readText(log).find("Ardmoor::threadRoutine() thread") != std::string::npos;
  }));
  ardmoor.signal(SIGTERM);
  CHECK(ardmoor.wait() == 0);
  CHECK(readText(log).find("Ardmoor server destroyed") != std::string::npos);
}

TEST_CASE("A client sets sections - duty and mode and gets the nozzle profile of every step") {
  CameraPortTurn turn;
  TestFolder folder;
  const int port = freePort();
  Program ardmoor("ardmoor", {"-n", "-t", "0", "-p", std::to_string(port)}, folder / "out", environmentIn(folder));
  INFO(ardmoor.output());
  REQUIRE(ardmoor.waitForOutput("Ardmoor::threadRoutine() thread", 30000));
  std::unique_ptr<Client> client;
  REQUIRE(waitUntil([&] {
    client.reset(new Client(port));
    return client->valid();
  }));
  // Ready since its start: the start-up data, then 1000 with 1.
  CHECK(client->waitFor(Msg::PulsaraReady, [](const Bytes& p) { return p == Bytes{1}; }));
  CHECK(client->count(Msg::NozzleSpacing) >= 1);

  REQUIRE(client->send(Msg::setNumberOfSections, {0, 1, 0}));
  REQUIRE(client->send(Msg::setLocationsPerSection, {0, 0, 0, 10}));
  REQUIRE(client->send(Msg::setSectionStates, {0, 10, 0, 0xFF, 0x03, 0, 0}));
  REQUIRE(client->send(Msg::setTargetDutyCycle, u32(600)));
  REQUIRE(client->send(Msg::setOperationMode, {1}));
  CHECK(client->waitFor(Msg::OperationMode, [](const Bytes& p) { return p == Bytes{1}; }));
  const Bytes profile = {0, 1, 0, 1, 0, 10, 0, 0x58, 0x02, 0x58, 0x02, 0, 0};
  CHECK(client->waitFor(Msg::ActualPwmProfile, [&](const Bytes& p) { return p == profile; }));

  // The settings outlive the process.
  ardmoor.signal(SIGTERM);
  CHECK(ardmoor.wait() == 0);
  CHECK(ardmoor.output().find("Ardmoor server destroyed") != std::string::npos);
  Program again("ardmoor", {"-n", "-t", "0", "-p", std::to_string(port)}, folder / "out2", environmentIn(folder));
  std::unique_ptr<Client> second;
  REQUIRE(waitUntil([&] {
    second.reset(new Client(port));
    return second->valid();
  }));
  REQUIRE(second->send(Msg::requestTargetDutyCycle, {}));
  CHECK(second->waitFor(Msg::TargetPWMDutyCycle, [](const Bytes& p) { return readU32(p, 0) == 600; }));
  again.signal(SIGTERM);
  CHECK(again.wait() == 0);
}

TEST_CASE("What a peer sets ardmoor reads back after a restart and a value no setting holds is refused at the set") {
  CameraPortTurn turn;
  TestFolder folder;
  const int port = freePort();
  // The OEM controller's SetPWMFrequency 30, SetMinimumPWMpercent 15, SetControlHoldDelay 120,
  // SetJumpPointPressure 250 and SetVoltsAmpsLimits 240 100 300 50, as the bridge sends them on.
  const struct {
    uint16_t set, request, report;
    uint32_t value;
  } sets[] = {
      {Msg::setPWMFrequency, Msg::requestPWMFrequency, Msg::PWMFrequency, 30000},
      {Msg::setMinDutyCycle, Msg::requestMinDutyCycle, Msg::MinDutyCycle, 150},
      {Msg::setControlHoldDelay, Msg::requestControlHoldDelay, Msg::ControlHoldDelay, 12000},
      {Msg::setJumpPoint, Msg::requestJumpPoint, Msg::JumpPoint, 2500},
      {Msg::setHighVoltageLimit, Msg::requestHighVoltageLimit, Msg::HighVoltageLimit, 24000},
      {Msg::setLowVoltageLimit, Msg::requestLowVoltageLimit, Msg::LowVoltageLimit, 10000},
      {Msg::setHighCurrentLimit, Msg::requestHighAmpsLimit, Msg::HighAmpsLimit, 3000},
      {Msg::setLowCurrentLimit, Msg::requestLowAmpsLimit, Msg::LowAmpsLimit, 500},
  };
  const auto connect = [port](std::unique_ptr<Client>& client) {
    return waitUntil([&] {
      client.reset(new Client(port));
      return client->valid();
    });
  };
  {
    Program ardmoor("ardmoor", {"-n", "-t", "0", "-p", std::to_string(port)}, folder / "out", environmentIn(folder));
    INFO(ardmoor.output());
    std::unique_ptr<Client> client;
    REQUIRE(connect(client));
    for (const auto& set : sets) {
      CAPTURE(set.set);
      REQUIRE(client->send(set.set, u32(set.value)));
      CHECK(client->waitFor(set.report, [&](const Bytes& p) { return p == u32(set.value); }, 30000));
    }
    // Beyond a byte of kilohertz and upside down: refused, and every client told the value in force.
    REQUIRE(client->send(Msg::setPWMFrequency, u32(300000)));
    CHECK(waitUntil([&] { return client->count(Msg::PWMFrequency) >= 2; }, 30000));
    CHECK(client->frames(Msg::PWMFrequency).back().payload == u32(30000));
    Bytes upsideDown = u32(4000);
    for (uint8_t byte : u32(2000)) upsideDown.push_back(byte);
    REQUIRE(client->send(Msg::setTargetPressureRange, upsideDown));
    CHECK(client->waitFor(Msg::TargetPressureRange, [](const Bytes& p) { return readU32(p, 0) == 2000 && readU32(p, 4) == 4000; },
                          30000));
    CHECK(ardmoor.waitForOutput("Ardmoor::setTargetPressureRange() 4000..2000 refused"));
    ardmoor.signal(SIGTERM);
    CHECK(ardmoor.wait(30000) == 0);
    CHECK(ardmoor.output().find("Ardmoor::setPWMFrequency() 300000 refused (outside 0..255000") != std::string::npos);
  }
  Program again("ardmoor", {"-n", "-t", "0", "-p", std::to_string(port)}, folder / "out2", environmentIn(folder));
  INFO(again.output());
  std::unique_ptr<Client> client;
  REQUIRE(connect(client));
  for (const auto& set : sets) {
    CAPTURE(set.request);
    REQUIRE(client->send(set.request, {}));
    CHECK(client->waitFor(set.report, [&](const Bytes& p) { return p == u32(set.value); }, 30000));
  }
  again.signal(SIGTERM);
  CHECK(again.wait(30000) == 0);
  CHECK(again.output().find("could not take the value") == std::string::npos);
}

TEST_CASE("A client sets mode and duty and the nozzle drivers on the boom bus receive them") {
  CameraPortTurn turn;
  TestFolder folder;
  SimCanHub hub({"can1", "can2"});
  REQUIRE(hub.running());
  boomtest::Recorder bus("can1");
  REQUIRE(bus.ok());
  // One harness of ten driver nodes on the left network, as test case 4 expects.
  boomtest::Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "1", "-n", "10", "--no-script"}, folder / "chain");
  const int port = freePort();
  Program ardmoor("ardmoor", {"-n", "-t", "4", "-i", "l1", "-i", "r2", "-p", std::to_string(port)}, folder / "out",
                  environmentIn(folder));
  INFO(ardmoor.output());
  INFO("segments sent: " << segmentsSent(bus.frames()));
  std::unique_ptr<Client> client;
  REQUIRE(waitUntil(
      [&] {
        client.reset(new Client(port));
        return client->valid();
      },
      60000));
  // Ready once the chain is discovered and probed.
  REQUIRE(waitUntil(
      [&] {
        client->send(Msg::requestPulsaraReady, {});
        return client->waitFor(Msg::PulsaraReady, [](const Bytes& p) { return p == Bytes{1}; }, 1000);
      },
      60000));

  REQUIRE(client->send(Msg::setMaxDutyCycle, u32(800)));
  REQUIRE(client->send(Msg::setNumberOfSections, {0, 1, 0}));
  REQUIRE(client->send(Msg::setLocationsPerSection, {0, 0, 0, 10}));
  REQUIRE(client->send(Msg::setSectionStates, {0, 10, 0, 0xFF, 0x03, 0, 0}));
  REQUIRE(client->send(Msg::setTargetDutyCycle, u32(600)));
  REQUIRE(client->send(Msg::setOperationMode, {1}));
  CHECK(client->waitFor(Msg::OperationMode, [](const Bytes& p) { return p == Bytes{1}; }, 30000));
  // The duty goes out scaled to the maximum duty cycle: 600 of 800 per mille.
  CHECK(boomtest::waitFor([&] { return hasSegment(bus.frames(), 1, 10, 480); }, 30000));
  CHECK(boomtest::waitFor([&] { return nodesOnInLastStates(bus.frames()) == 10; }, 30000));

  // A new duty and the sections switched off reach the drivers as well.
  REQUIRE(client->send(Msg::setTargetDutyCycle, u32(450)));
  CHECK(boomtest::waitFor([&] { return hasSegment(bus.frames(), 1, 10, 360); }, 30000));
  REQUIRE(client->send(Msg::setSectionStates, {0, 10, 0, 0, 0, 0, 0}));
  CHECK(boomtest::waitFor([&] { return nodesOnInLastStates(bus.frames()) == 0; }, 30000));

  ardmoor.signal(SIGTERM);
  CHECK(ardmoor.wait(30000) == 0);
}

TEST_CASE("ardmoor on a board whose sensors sim-sensors feeds reports moving readings and warns of nothing") {
  CameraPortTurn turn;
  TestFolder folder;
  const auto started = std::chrono::steady_clock::now();
  // The converter is configured; the gyroscope and the accelerometer always are.
  const std::string config = folder / ".velmora/storage/ardmoor/config";
  std::filesystem::create_directories(config);
  writeText(config + "/PersistentArdmoor_A_PlatformDevConfig", "1\n");
  Program sensors("sim-sensors", {"--root", folder / "root", "--turn-period", "4"}, folder / "sensors");
  REQUIRE(sensors.waitForOutput("a turn every"));
  const int port = freePort();
  Program ardmoor("ardmoor", {"-n", "-p", std::to_string(port), "-P", "vantry", "-R", "1"}, folder / "out",
                  environmentIn(folder));
  INFO(ardmoor.output());
  std::unique_ptr<Client> client;
  REQUIRE(waitUntil([&] {
    client.reset(new Client(port));
    return client->valid();
  }));
  // Report 1128: boom, then the rate x 100 of axes 0, 1, 2 and the rate in use; 1130: boom, then
  // the acceleration of axes 0, 1, 2; 1116: the pressure.
  const auto axis = [](const Bytes& p, int i) { return static_cast<int16_t>(p[1 + 2 * i] | p[2 + 2 * i] << 8); };
  std::set<int> yaw, pressures;
  bool gravity = false;
  const bool moving = waitUntil(
      [&] {
        client->send(Msg::requestActualAngularRate, {0});
        client->send(Msg::requestActualAcceleration, {0});
        for (const auto& f : client->frames(Msg::ActualAngularRate))
          if (f.payload.size() >= 9 && axis(f.payload, 2) != 0) yaw.insert(axis(f.payload, 2));
        for (const auto& f : client->frames(Msg::ActualAcceleration))
          if (f.payload.size() >= 7 && axis(f.payload, 2) > 950 && axis(f.payload, 2) < 1050) gravity = true;
        for (const auto& f : client->frames(Msg::ActualPressure))
          if (f.payload.size() >= 4) pressures.insert(static_cast<int>(readU32(f.payload, 0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return yaw.size() >= 3 && gravity && pressures.size() >= 3;
      },
      40000);
  CAPTURE(yaw.size());
  CAPTURE(gravity);
  CAPTURE(pressures.size());
  CHECK(moving);
  // Past the first zero-rate reset of the gyroscope (every 10 s), nothing was worth a warning.
  std::this_thread::sleep_until(started + std::chrono::seconds(12));
  CHECK(ardmoor.output().find(" W][") == std::string::npos);
  CHECK(ardmoor.output().find("Gyroscope not valid") == std::string::npos);
  ardmoor.signal(SIGTERM);
  CHECK(ardmoor.wait(30000) == 0);
  // sim-sensors sees the reader gone at its next reading of the node, which a loaded machine may
  // hold back past a stop request (and a stopping sim-sensors writes no more once nobody reads).
  CHECK(sensors.waitForOutput("the gyroscope's reader has gone"));
  sensors.signal(SIGTERM);
  CHECK(sensors.wait(10000) == 0);
}

TEST_CASE("ardmoor started on damaged settings files names each once, works with the values in force and writes them again") {
  CameraPortTurn turn;
  TestFolder folder;
  if (::geteuid() == 0) {
    MESSAGE("skipped: root's storage base is the system folder, shared with every other test run");
    return;
  }
  const std::string config = folder / ".velmora/storage/ardmoor/config";
  std::filesystem::create_directories(config);
  const auto file = [&](const std::string& key) { return config + "/PersistentArdmoor_A_" + key; };
  std::string randomBytes;
  std::mt19937 random(9);
  for (int i = 0; i < 100; ++i) randomBytes += static_cast<char>(random() & 0xFF);
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    std::string file;
    std::string content;
    uint64_t sparse;
    std::string after;  // what the file holds once written again
    size_t named;       // lines of the log that name it
  } damaged[] = {
      {file("SectionCount"), "-1\n", 0, "", 1},
      {file("LocationsPerSection"), "4|4|\n3|", 0, "", 1},
      {file("PlatformDevConfig"), "abc\n", 0, "", 1},
      {file("HighVoltageLimit"), "", 30u << 20, "15000", 1},
      {file("TargetPressure"), "3000abc", 0, "3000", 1},
      {config + "/PersistentHardwarePlatform_ReferenceVector", randomBytes, 0, "0\n0\n1\n", 1},
      {file("ProportionalGain"), "", 0, "4", 1},
      {file("OnPulseDuration"), "380", 0, "38", 1},
      // A cut that leaves the pressure range's maximum below its minimum: the maximum alone is
      // named and written again, its intact minimum kept (and named in its line).
      {file("PressureRangeMin"), "2076", 0, "2076", 1},
      {file("PressureRangeMax"), "41", 0, "4000", 1},
      // Taken as the value after the mark, and not named; the nozzle network's start stores the
      // driver settings in force again, this one without the mark.
      {file("PWMFrequency"), mark + "18000", 0, "18000", 0},
  };
  for (const auto& d : damaged) {
    writeText(d.file, d.content);
    if (d.sparse != 0) REQUIRE(truncate(d.file.c_str(), static_cast<off_t>(d.sparse)) == 0);
  }
  const int port = freePort();
  Program ardmoor("ardmoor", {"-n", "-p", std::to_string(port)}, folder / "out", environmentIn(folder));
  INFO(ardmoor.output());
  std::unique_ptr<Client> client;
  REQUIRE(waitUntil([&] {
    client.reset(new Client(port));
    return client->valid();
  }));
  REQUIRE(client->send(Msg::requestNumberOfSections, {0}));
  CHECK(client->waitFor(Msg::NumberOfSections, [](const Bytes& p) { return p == Bytes{0, 0, 0}; }, 30000));
  REQUIRE(client->send(Msg::requestHighVoltageLimit, {}));
  CHECK(client->waitFor(Msg::HighVoltageLimit, [](const Bytes& p) { return p == u32(15000); }, 30000));
  REQUIRE(client->send(Msg::requestTargetPressureRange, {}));
  CHECK(client->waitFor(Msg::TargetPressureRange, [](const Bytes& p) { return readU32(p, 0) == 2076 && readU32(p, 4) == 4000; },
                        30000));
  REQUIRE(client->send(Msg::requestPWMFrequency, {}));
  CHECK(client->waitFor(Msg::PWMFrequency, [](const Bytes& p) { return p == u32(18000); }, 30000));
  for (const auto& d : damaged) {
    CAPTURE(d.file);
    CHECK(waitUntil([&] { return readText(d.file) == d.after; }, 30000));
  }
  ardmoor.signal(SIGTERM);
  CHECK(ardmoor.wait(30000) == 0);
  const std::string output = ardmoor.output();
  for (const auto& d : damaged) {
    CAPTURE(d.file);
    size_t named = 0;
    for (size_t at = output.find(d.file + " "); at != std::string::npos; at = output.find(d.file + " ", at + 1)) ++named;
    CHECK(named == d.named);
  }
}

TEST_CASE("a boom-network file found damaged at the start is built as the configuration a client stores in its place") {
  CameraPortTurn turn;
  TestFolder folder;
  if (::geteuid() == 0) {
    MESSAGE("skipped: root's storage base is the system folder, shared with every other test run");
    return;
  }
  SimCanHub hub({"can1", "can2"});
  REQUIRE(hub.running());
  boomtest::Peer left("sim-nozzlechain", {"-i", "can1", "-m", "1", "-n", "4", "--no-script"}, folder / "left");
  boomtest::Peer right("sim-nozzlechain", {"-i", "can2", "-m", "1", "-n", "4", "--no-script"}, folder / "right");
  const std::string config = folder / ".velmora/storage/ardmoor/config";
  std::filesystem::create_directories(config);
  writeText(config + "/PersistentArdmoor_A_BoomNetConfig1", "1\n");
  std::string randomBytes;
  std::mt19937 random(1);
  for (int i = 0; i < 64; ++i) randomBytes += static_cast<char>(random() & 0xFF);
  writeText(config + "/PersistentArdmoor_A_BoomNetConfig2", randomBytes);
  // Each network drives its GPIO line while it runs: left 64, right 63.
  const auto gpio = [&](int line) { return folder / ("root/sys/class/gpio/gpio" + std::to_string(line) + "/value"); };
  for (int line : {63, 64}) {
    std::filesystem::create_directories(std::filesystem::path(gpio(line)).parent_path());
    writeText(gpio(line), "0");
  }
  const int port = freePort();
  Program ardmoor("ardmoor", {"-n", "-i", "l1", "-i", "r2", "-p", std::to_string(port)}, folder / "out",
                  environmentIn(folder));
  INFO(ardmoor.output());
  REQUIRE(ardmoor.waitForOutput("BoomNetConfig2 (64 bytes); writing it again with 0 elements", 30000));
  std::unique_ptr<Client> client;
  REQUIRE(waitUntil(
      [&] {
        client.reset(new Client(port));
        return client->valid();
      },
      60000));
  // The start built the left network alone: its one harness numbered, ready without errors.
  const auto count = [](uint8_t n) { return [n](const Bytes& p) { return p == Bytes{0, n}; }; };
  REQUIRE(client->waitFor(Msg::PulsaraReady, [](const Bytes& p) { return p == Bytes{1}; }, 60000));
  REQUIRE(client->waitFor(Msg::NoOfStartTerminators, count(1), 30000));
  CHECK(readText(gpio(64)) == "1");
  CHECK(readText(gpio(63)) == "0");

  // The terminal's configuration names a harness on the right network too: the boom is built
  // again with both, and reports the start of both chains.
  client->clear();
  REQUIRE(client->send(Msg::setBoomNetworkConfig, {0, 2, 1, 1}));
  REQUIRE(client->waitFor(Msg::NoOfStartTerminators, count(2), 60000));
  CHECK(client->waitFor(Msg::NoOfEndTerminators, count(2), 30000));
  // The left network was built anew too: its line was let go before the new one took it.
  CHECK(readText(gpio(64)) == "1");
  CHECK(readText(gpio(63)) == "1");
  CHECK(ardmoor.output().find("right {1}; Spray Boom One was built with left {1}, right {}: building it again") !=
        std::string::npos);
  // The same configuration again changes nothing.
  REQUIRE(client->send(Msg::setBoomNetworkConfig, {0, 1, 1, 1}));
  REQUIRE(client->send(Msg::requestNozzleSpacing, {}));
  REQUIRE(client->waitFor(Msg::NozzleSpacing));
  CHECK(readText(config + "/PersistentArdmoor_A_BoomNetConfig2") == "1\n");

  ardmoor.signal(SIGTERM);
  CHECK(ardmoor.wait(30000) == 0);
  const std::string output = ardmoor.output();
  size_t rebuilds = 0;
  for (size_t at = output.find("building it again"); at != std::string::npos; at = output.find("building it again", at + 1))
    ++rebuilds;
  CHECK(rebuilds == 1);
}

}  // TEST_SUITE
