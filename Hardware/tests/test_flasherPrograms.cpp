// Fenwold and Eskdale as programs on the simulated bus: Eskdale starting Fenwold and flashing a
// module, the controller's client flashing through a Fenwold it starts, the options, messages,
// exit codes, log files and the stop after the last client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "Hardware/src/client/canFlasherClient.h"
#include "Hardware/src/protocol/firmwareFolder.h"
#include "Hardware/tests/flasherRig.h"
#include "Hardware/tests/hexRecords.h"
#include "Hardware/tests/programRunner.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/freePort.h"

using namespace CANFlasher;
using namespace flashertest;

namespace {

// A port that nothing listens on right now.
int freePort() { return testport::freeTcpPort(); }

bool listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = testport::loopback(port);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

void writeScript(const std::string& path, const std::string& body) {
  writeText(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// Waits for the simulated module's image file to hold the bytes.
bool imageIs(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string expected(bytes.begin(), bytes.end());
  return SimCanHub::waitUntil([&] { return readText(path) == expected; }, 5000);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits until a fenwold started without detaching says it runs.
bool runs(Program& server) {
  return SimCanHub::waitUntil([&] { return contains(server.out(), "Fenwold is running\n"); }, 10000);
}

// Waits until the hub has this many participants on the bus.
bool participants(const SimCanHub& hub, const std::string& bus, size_t count) {
  return SimCanHub::waitUntil([&] { return hub.participants(bus).size() >= count; }, 5000);
}

}  // namespace

TEST_SUITE("e2e") {
TEST_CASE("eskdale starts fenwold through start-stop-daemon and flashes the module and fenwold stops after it") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  TestFolder folder;
  // A home folder whose name a shell would take for commands.
  const std::string home = folder / "ho me;touch pwned$(id)";
  const std::string hexfile = home + "/.velmora/ardmoor/hexfile";
  REQUIRE(makeDirectoryPath(home + "/.velmora/bin"));
  REQUIRE(makeDirectoryPath(hexfile));
  REQUIRE(::symlink(binPath("fenwold").c_str(), (home + "/.velmora/bin/fenwold").c_str()) == 0);
  writeText(hexfile + "/fw.hex", hextest::image(3000));
  REQUIRE(makeDirectoryPath(folder / "bin"));
  // start-stop-daemon's stand-in: notes its arguments one per line and starts the program as -S does.
  writeScript(folder / "bin/start-stop-daemon",
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$SSD_LOG\"\n"
              "exe=\nwhile [ $# -gt 0 ]; do case \"$1\" in -a) exe=$2; shift 2;; --) shift; break;; *) shift;; esac; done\n"
              "exec \"$exe\" \"$@\"\n");

  Program module({binPath("sim-bootloader"), "--address", "0x17", "--image", folder / "image.bin", "can0"},
                 folder.path(), "module");
  REQUIRE(participants(hub, "can0", 1));
  const int port = freePort();
  std::string out, err;
  const int status = runProgram({binPath("eskdale"), "-u", hexfile + "/fw.hex", "-a", "0x17", "-p", std::to_string(port)},
                                folder.path(), "eskdale", &out, &err,
                                {{"HOME", home},
                                 {"PATH", folder / "bin" + ":" + std::getenv("PATH")},
                                 {"SSD_LOG", folder / "ssd.args"}},
                                30000);
  CHECK(status == 0);
  CAPTURE(err);
  CHECK(contains(out, "    state    Programming\x1b[0K\n"));
  CHECK(contains(out, "    state    Done\x1b[0K\n    progress 100%\x1b[0K\n    adr      17\x1b[0K\n    serial   0"));
  CHECK(readText(folder / "ssd.args") == "-n\nfenwold\n-a\n" + home + "/.velmora/bin/fenwold\n-S\n--\n-q\n-i\n0\n-p\n" +
                                             std::to_string(port) + "\n");
  // The module writes its image on the completion frame, which follows the report of Done.
  CHECK(imageIs(folder / "image.bin", hextest::imageBytes(3000)));
  CHECK_FALSE(pathExists("pwned"));
  // The server that eskdale started ends once eskdale, its last client, has gone.
  CHECK(SimCanHub::waitUntil([&] { return !listening(port); }, 5000));
}

TEST_CASE("the controller's client flashes through a fenwold it starts on a virtual bus and stops it within bounds") {
  SimCanHub hub({"vcan0"});
  REQUIRE(hub.running());
  TestFolder folder;
  REQUIRE(makeDirectoryPath(clBinDir()));
  const std::string server = combinePath(clBinDir(), "fenwold");
  ::unlink(server.c_str());
  REQUIRE(::symlink(binPath("fenwold").c_str(), server.c_str()) == 0);
  const std::string hex = firmwareFile("quenmoss.app-Ver-2_01.hex", hextest::image(2500, 3));
  // A module that loses one answer and spoils another: each costs one repeat.
  Program module({binPath("sim-bootloader"), "--address", "9", "--drop", "3", "--spoil", "7", "--image",
                  folder / "image.bin", "vcan0"},
                 folder.path(), "module");
  REQUIRE(participants(hub, "vcan0", 1));

  CANFlasherClient client(freePort(), "127.0.0.1");
  REQUIRE(client.startServer("vcan0"));
  client.setKeepConnection(true);
  REQUIRE(SimCanHub::waitUntil([&] { return client.connectOnce(); }, 10000));
  REQUIRE(client.startFlash(ModeIsoStyle, 9, 0, hex) == CANFlasherClient::FlashStarted);
  REQUIRE(SimCanHub::waitUntil([&] { return client.requestEnded(); }, 20000));
  CHECK(client.getRequestState() == TUploadState(ModeIsoStyle, StateDone, 100, 9, 0));
  CHECK(imageIs(folder / "image.bin", hextest::imageBytes(2500, 3)));
  const pid_t pid = client.serverPid();
  CHECK(client.stopServer());
  CHECK(::kill(pid, 0) != 0);
}

TEST_CASE("fenwold's options and exit codes") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  TestFolder folder;
  const std::string fenwold = binPath("fenwold");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-p", "3000", "-h"}, 0, "Default values:\n   interface       0\n   portnum         3000\n   folder          \n"},
      {{"-i", "NULL", "-p2000", "-h"}, 0, "   interface       16\n   portnum         2000\n"},
      {{"-ivcan1", "-p", "65535", "-h"}, 0, "   interface       13\n   portnum         65535\n"},
      {{"-?"}, 1, "Usage: " + fenwold + " [<option>]*\n  Available options:\n"},
      {{"-x"}, 1, "   -G              Global access. Allows connection from remote clients.\n"},
      {{"-i"}, 1, "Usage: "},
      {{"-p", "1999"}, 1, "Invalid port number: 1999\nValid range        : [2000..65535]\n"},
      {{"-p", "65536"}, 1, "Invalid port number: 65536\n"},
      {{"-G"}, 1, "Global access (-G) is not available"},
      {{"-i", "can12"}, 1, "Invalid CAN interface: can12"},
      {{"-n", "-i", "5", "-p", std::to_string(freePort())}, 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{fenwold};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out, err;
    CAPTURE(argv.size() > 1 ? argv[1] : std::string());
    CHECK(runProgram(argv, folder.path(), "fenwold", &out, &err) == c.status);
    CHECK(contains(err, c.err));
  }
  std::string out;
  runProgram({fenwold, "-n", "-i", "5", "-p", std::to_string(freePort())}, folder.path(), "fenwold", &out);
  CHECK(contains(out, "Fenwold reports: Error Initiating CAN-port\n"));
}

TEST_CASE("fenwold signalled while idle stops in order and -q and -f do nothing without detaching") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  TestFolder folder;
  const std::string fenwold = binPath("fenwold");
  {
    const int port = freePort();
    Program server({fenwold, "-n", "-q", "-f", folder.path(), "-p", std::to_string(port)}, folder.path(), "server");
    REQUIRE(runs(server));
    server.signal(SIGTERM);
    CHECK(server.wait() == 0);
    CHECK(contains(server.out(), "Velmora Computer Fenwold Version "));
    CHECK(contains(server.out(), "Fenwold is running\n"));
    CHECK(contains(server.out(), "Fenwold: HandleControlC( 15 )\n"));
    CHECK(contains(server.out(), "Fenwold is shutting down\n"));
  }
  {
    // A client that comes and goes is the last one: the server stops.
    const int port = freePort();
    Program server({fenwold, "-n", "-p", std::to_string(port)}, folder.path(), "server");
    REQUIRE(runs(server));
    CHECK(listening(port));
    CHECK(server.wait() == 0);
    CHECK(contains(server.out(), "CANFlasherServer::clientDisconnected( 0 ) -> 0\n"));
    CHECK(contains(server.out(), "Fenwold is shutting down\n"));
  }
}

TEST_CASE("fenwold whose last client is killed during an upload finishes it on the module before it stops") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  TestFolder folder;
  Program module({binPath("sim-bootloader"), "--address", "0x17", "--image", folder / "image.bin", "can0"},
                 folder.path(), "module");
  REQUIRE(participants(hub, "can0", 1));
  const int port = freePort();
  Program server({binPath("fenwold"), "-n", "-i", "0", "-p", std::to_string(port)}, folder.path(), "server");
  REQUIRE(runs(server));
  const std::string hex = firmwareFile("fw.hex", hextest::image(12000));
  Program eskdale({binPath("eskdale"), "-u", hex, "-a", "0x17", "-p", std::to_string(port)}, folder.path(), "eskdale");
  REQUIRE(SimCanHub::waitUntil([&] { return contains(eskdale.out(), "    state    Programming\x1b[0K\n"); }, 15000));
  eskdale.kill(SIGKILL);
  // The module gets its whole image, then the server stops by itself.
  const std::vector<uint8_t> image = hextest::imageBytes(12000);
  CHECK(SimCanHub::waitUntil([&] { return readText(folder / "image.bin") == std::string(image.begin(), image.end()); },
                             30000));
  CHECK(server.wait(15000) == 0);
  CHECK(contains(server.out(), "stopping once it has ended\n"));
  CHECK(contains(server.out(), "Fenwold is shutting down\n"));
}

TEST_CASE("eskdale flashes a HEX file from a USB stick outside the controller's firmware folder") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  TestFolder folder;
  Program module({binPath("sim-bootloader"), "--address", "0x17", "--image", folder / "image.bin", "can0"},
                 folder.path(), "module");
  REQUIRE(participants(hub, "can0", 1));
  const int port = freePort();
  Program server({binPath("fenwold"), "-n", "-i", "0", "-p", std::to_string(port)}, folder.path(), "server");
  REQUIRE(runs(server));
  const std::string stick = folder / "media/usb0";
  REQUIRE(makeDirectoryPath(stick));
  writeText(stick + "/fw.hex", hextest::image(2000));
  std::string out, err;
  CHECK(runProgram({binPath("eskdale"), "-u", stick + "/fw.hex", "-a", "0x17", "-p", std::to_string(port)},
                   folder.path(), "eskdale", &out, &err, {}, 30000) == 0);
  CAPTURE(err);
  CHECK(contains(out, "    state    Done\x1b[0K\n"));
  CHECK(SimCanHub::waitUntil([&] { return imageIs(folder / "image.bin", hextest::imageBytes(2000)); }, 10000));
}

TEST_CASE("fenwold detached logs into its folder under the detached process's id and stops after its client") {
  TestFolder folder;
  const std::string fenwold = binPath("fenwold");
  {
    const int port = freePort();
    Program parent({fenwold, "-i", "NULL", "-p", std::to_string(port), "-f", folder.path()}, folder.path(), "parent");
    CHECK(parent.wait() == 0);
    CHECK(contains(parent.out(), "Detaching CAN-Flasher process - PID " + std::to_string(parent.pid()) + "\n"));
    REQUIRE(SimCanHub::waitUntil([&] { return listening(port); }, 10000));
    std::string log;
    for (const std::string& path : globPaths(folder / "DOREZUdezez_*.log", true)) log = path;
    REQUIRE_FALSE(log.empty());
    CHECK(log != folder / ("DOREZUdezez_" + std::to_string(parent.pid()) + ".log"));
    CHECK(pathExists(log.substr(0, log.size() - 4) + ".err"));
    CHECK(SimCanHub::waitUntil([&] { return !listening(port); }, 5000));
    CHECK(SimCanHub::waitUntil([&] { return contains(readText(log), "Fenwold is shutting down\n"); }, 5000));
    CHECK(contains(readText(log), "Fenwold is running\n"));
  }
}

namespace {

// A fenwold on the null port, kept running by a client of the test that stays connected while
// each run of eskdale, its only other client, comes and goes.
struct NullServer {
  explicit NullServer(const std::string& folder)
      : port(freePort()),
        server({binPath("fenwold"), "-n", "-i", "NULL", "-p", std::to_string(port)}, folder, "server"),
        holder(port) {
    holder.setKeepConnection(true);
    ready = runs(server) && SimCanHub::waitUntil([&] { return holder.connectOnce(); }, 5000);
  }
  int port;
  Program server;
  CANFlasherClient holder;
  bool ready = false;
};

}  // namespace

namespace {

// One run of eskdale per case: its exit status and a part of its standard output and error.
struct EskdaleCase {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

void checkEskdale(const std::vector<EskdaleCase>& cases, const TestFolder& folder) {
  for (const EskdaleCase& c : cases) {
    std::vector<std::string> argv{binPath("eskdale")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out, err;
    CAPTURE(argv.size() > 1 ? argv.back() : std::string());
    CHECK(runProgram(argv, folder.path(), "eskdale", &out, &err,
                     {{"PATH", folder / "bin" + ":" + std::getenv("PATH")}}) == c.status);
    CHECK(contains(out, c.out));
    CHECK(contains(err, c.err));
    if (c.args.empty()) CHECK((out + err).empty());
  }
}

}  // namespace

TEST_CASE("eskdale's options and their errors") {
  TestFolder folder;
  const std::string eskdale = binPath("eskdale");
  checkEskdale({
      {{}, 0, "", ""},
      {{"-h"}, 0, "", "Default values:\n   hexfile         'Null'\n   mode            'ISOStyle'\n   address         0xfe\n"},
      {{"-?"}, 1, "", "Usage: " + eskdale + " [<option>]*\n"},
      {{"-a", "0x1f", "-m", "bogus", "-n", "4294967295", "-i", "2", "-h"}, 0, "",
       "   address         0x1f\n   serialnum       4294967295\n   portnum         41265\n   host name       "
       "'localhost'\n   interface       CAN2\n"},
      {{"-a", "31", "-m", "KRCAN", "-u", "x.hex", "-h"}, 0, "", "   hexfile         'x.hex'\n   mode            'KRCAN'\n   address         0x1f\n"},
      {{"-p", "1999"}, 1, "", "Invalid port number: 1999\nValid range        : [2000..65535]\n"},
      {{"-a", "zz"}, 1, "", "Invalid address: zz"},
      {{"-v"}, 0, "\n", ""},
      {{"-s", "192.0.2.1", "-u", "x.hex", "-a", "5"}, 1, "", "is not this machine"},
  }, folder);
}

TEST_CASE("eskdale's messages against a running fenwold") {
  TestFolder folder;
  NullServer null(folder.path());
  REQUIRE(null.ready);
  const std::string hex = firmwareFile("fw.hex", hextest::image(64));
  const std::string bad = firmwareFile("bad.hex", hextest::data(0, {1, 2}) + "\n");
  REQUIRE(::mkfifo((folder / "fw.fifo").c_str(), 0600) == 0);
  writeText(folder / "huge.hex", "");
  REQUIRE(::truncate((folder / "huge.hex").c_str(), static_cast<off_t>(kMaxFirmwareFileBytes + 1)) == 0);
  REQUIRE(makeDirectoryPath(folder / "bin"));
  writeScript(folder / "bin/start-stop-daemon", "exit 1\n");
  const std::string p = std::to_string(null.port);
  checkEskdale({
      {{"-u", hex, "-p", p}, 1, "", "Invalid address\n"},
      {{"-u", "/no/such.hex", "-a", "5", "-p", p}, 1, "", "Unable to find specified file\n"},
      {{"-u", firmwareFolder(), "-a", "5", "-p", p}, 1, "", "Unable to find specified file\n"},
      {{"-u", folder / "fw.fifo", "-a", "5", "-p", p}, 1, "", "Unable to find specified file\n"},
      {{"-u", folder / "huge.hex", "-a", "5", "-p", p}, 1, "", "The hex file is larger than any firmware image"},
      {{"-u", hex, "-a", "5", "-p", std::to_string(freePort())}, 1, "", "Unable to start server application\n"},
      {{"-u", bad, "-a", "5", "-p", p}, 1, "    state    Error! The hex file is incorrectly formatted.\x1b[0K\n", ""},
  }, folder);
}

TEST_CASE("eskdale on a fenwold whose port no module answers: the table ends in state 100") {
  TestFolder folder;
  NullServer null(folder.path());
  REQUIRE(null.ready);
  const std::string hex = firmwareFile("fw.hex", hextest::image(64));
  const std::string eskdale = binPath("eskdale");
  const std::string p = std::to_string(null.port);
  {
    std::string out;
    std::string err;
    CHECK(runProgram({eskdale, "-u", hex, "-a", "5", "-p", p}, folder.path(), "eskdale", &out, &err, {}, 20000) == 1);
    CAPTURE(err);
    CAPTURE(out);
    CHECK(contains(out, "    state    Searching for device\x1b[0K\n"));
    CHECK(contains(out, "    state    Error! Device not found.\x1b[0K\n"));
  }
}

TEST_CASE("eskdale's exit status tells a script the outcome that its table shows") {
  // Done ends with 0 (the first test of this file); every other ending says what happened.
  enum class Ending { BadFile, Locked, Interrupt, Terminate };
  struct Case {
    Ending ending;
    int status;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {Ending::BadFile, 1, "    state    Error! The hex file is incorrectly formatted.\x1b[0K\n"},
      {Ending::Locked, 1, "    state    Locked\x1b[0K\n"},
      {Ending::Interrupt, 128 + SIGINT, "Eskdale: handleShutDownSignal( 2 )\n"},
      {Ending::Terminate, 128 + SIGTERM, "Eskdale: handleShutDownSignal( 15 )\n"},
  };
  TestFolder folder;
  const std::string hex = firmwareFile("fw.hex", hextest::image(64));
  const std::string bad = firmwareFile("bad.hex", hextest::data(0, {1, 2}) + "\n");
  for (const Case& c : cases) {
    CAPTURE(c.status);
    NullServer null(folder.path());
    REQUIRE(null.ready);
    if (c.ending == Ending::Locked) null.holder.setFlag(true);
    Program eskdale({binPath("eskdale"), "-u", c.ending == Ending::BadFile ? bad : hex, "-a", "5", "-p",
                     std::to_string(null.port)},
                    folder.path(), "eskdale");
    if (c.ending == Ending::Interrupt || c.ending == Ending::Terminate) {
      REQUIRE(SimCanHub::waitUntil([&] { return contains(eskdale.out(), "Searching for device"); }, 10000));
      eskdale.signal(c.ending == Ending::Interrupt ? SIGINT : SIGTERM);
    }
    CHECK(eskdale.wait() == c.status);
    CHECK(contains(eskdale.out(), c.shown));
  }
}
}
