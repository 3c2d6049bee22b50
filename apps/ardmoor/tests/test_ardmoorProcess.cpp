// ardmoor as a process: exit statuses of the command line, the console redirect files, and the
// main road from a client's settings to the reported nozzle profile, ended by SIGTERM.
#include <doctest/doctest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller/service/tests/programs.h"
#include "controller/service/tests/serviceFixture.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "tests/support/testFolder.h"

using namespace servicetest;
namespace Msg = Dunmere::Msg;

namespace {

// A loopback port that was free a moment ago (ardmoor takes no port 0).
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::map<std::string, std::string> environmentIn(const TestFolder& folder) {
  return {{"HOME", folder.path()}, {"NOZZLE_SYSROOT", folder / "root"}};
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
  TestFolder folder;
  const std::string consoles = folder / "consoles";
  std::filesystem::create_directories(consoles);
  Program ardmoor("ardmoor", {"-n", "-q", "-r", consoles, "-t", "0", "-p", std::to_string(freePort())},
                  folder / "out", environmentIn(folder));
  CHECK(ardmoor.waitForOutput("Suppressed argument: -q"));
  std::string log, err;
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

}  // TEST_SUITE
