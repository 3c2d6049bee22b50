// Linux serial-port driver through the serial port layer on a pseudo-terminal: the stty lines of
// the line codes, the receive ring (overflow, empty), unsupported commands, writes, and bytes
// kept across a change of the line settings.
#include "platform/linux/orlanne/serial/src/comLinux.h"

#include "platform/linux/base/src/files/deviceRoot.h"
#include "sim/teststation/lib/shellRecorder.h"
#include "sim/teststation/lib/stationLink.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

struct TSerialFixture {
  TestFolder folder;
  teststation::TShellRecorder shell;
  teststation::TStationLink line;
  TSerialFixture() {
    ::mkdir(folder.file("dev").c_str(), 0755);
    filefunc::setDeviceRootForTest(folder.path());
    std::string error;
    REQUIRE_MESSAGE(line.open(folder.file("dev/ttyO1"), &error), error);
    REQUIRE(comportInit());
  }
  ~TSerialFixture() {
    comportClose(1);
    comLinuxShutdown();
    filefunc::setDeviceRootForTest("");
  }
};

bool waitAvailable(uint16_t port, uint16_t count) {
  for (int i = 0; i < 1000 && comportAvailable(port) < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return comportAvailable(port) == count;
}

// What this process's thread of that name has cost so far: voluntary context switches (its
// wake-ups) and time on a processor in ns (which a thread that spins without sleeping piles up).
struct TThreadCost {
  long wakes = -1;
  long long runNs = -1;
};

TThreadCost costOf(const std::string& name) {
  TThreadCost cost;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return cost;
  while (dirent* entry = ::readdir(tasks)) {
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    std::ifstream comm(task + "/comm");
    std::string shown;
    if (!std::getline(comm, shown) || shown != name) continue;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0) cost.wakes = std::atol(line.c_str() + 24);
    }
    std::ifstream schedstat(task + "/schedstat");
    schedstat >> cost.runNs;
  }
  ::closedir(tasks);
  return cost;
}

}  // namespace

TEST_SUITE("prodtest") {
TEST_CASE("comLinux stops watching a line whose other side hung up and takes a port opened later") {
  TSerialFixture fixture;
  REQUIRE(comportOpen(1, comLinuxDriver, 100, 100, nullptr, nullptr, 1));
  REQUIRE(fixture.line.send({0x41}));
  REQUIRE(waitAvailable(1, 1));
  fixture.line.close();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const TThreadCost before = costOf("comLinux_Read");
  REQUIRE(before.wakes >= 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Polling the hung-up line would wake the reader about a hundred times in that second, and
  // waiting on it without a pause would keep the reader on a processor all the time.
  const TThreadCost after = costOf("comLinux_Read");
  CHECK(after.wakes - before.wakes <= 10);
  CHECK(after.runNs - before.runNs < 200000000);
  // A line that is there again is read at once.
  teststation::TStationLink again;
  std::string error;
  REQUIRE_MESSAGE(again.open(fixture.folder.file("dev/ttyO2"), &error), error);
  REQUIRE(comportOpen(2, comLinuxDriver, 100, 100, nullptr, nullptr, 2));
  REQUIRE(again.send({0x42}));
  CHECK(waitAvailable(2, 1));
  comportClose(2);
}

TEST_CASE("comLinux line codes become stty words") {
  struct TCase {
    uint32_t baud, size, parity, stop;
    const char* words;
  };
  const TCase cases[] = {
      {7, 3, 2, 0, "115200 cs8 -cstopb -parenb  raw"},  {4, 3, 2, 0, "19200 cs8 -cstopb -parenb  raw"},
      {0, 0, 0, 1, "1200 cs5 cstopb parenb -parodd raw"}, {3, 2, 1, 0, "9600 cs7 -cstopb parenb parodd raw"},
      {9, 4, 7, 2, "115200 cs8 -cstopb -parenb  raw"},
  };
  filefunc::setDeviceRootForTest("");
  for (const TCase& c : cases) {
    CHECK(comLinuxLineCommand(2, c.baud, c.size, c.parity, c.stop) ==
          std::string("/bin/stty -F /dev/ttyO2 ") + c.words + " -echo -echoe -echok");
  }
  filefunc::setDeviceRootForTest("/tmp/a b");
  CHECK(comLinuxLineCommand(0, 7, 3, 2, 0) ==
        "/bin/stty -F '/tmp/a b/dev/ttyO0' 115200 cs8 -cstopb -parenb  raw -echo -echoe -echok");
  filefunc::setDeviceRootForTest("");
}

TEST_CASE("comLinux ring keeps the newest bytes and hands them out in order") {
  TSerialFixture fixture;
  REQUIRE(comportOpen(1, comLinuxDriver, 1000, 8000, nullptr, nullptr, 1));
  REQUIRE(comportSetParameters(1, 7, 3, 2, 0));
  CHECK(fixture.shell.lines().back() == comLinuxLineCommand(1, 7, 3, 2, 0));
  CHECK(comportAvailable(1) == 0);
  CHECK(comportGetChar(1) == 0);
  CHECK(comportAvailable(1) == 0);

  teststation::TBytes bytes;
  for (int i = 0; i < 1001; ++i) bytes.push_back(uint8_t(i));
  REQUIRE(fixture.line.send(bytes));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  REQUIRE(waitAvailable(1, 1000));
  CHECK(comportGetChar(1) == 1);  // the first byte was dropped
  CHECK(comportAvailable(1) == 999);
}

TEST_CASE("comLinux writes to the line and keeps received bytes across new line settings") {
  TSerialFixture fixture;
  REQUIRE(comportOpen(1, comLinuxDriver, 100, 100, nullptr, nullptr, 1));
  REQUIRE(fixture.line.send({0x41, 0x42}));
  REQUIRE(waitAvailable(1, 2));
  REQUIRE(comportSetParameters(1, 4, 3, 2, 0));
  CHECK(comportAvailable(1) == 2);
  CHECK(comportGetChar(1) == 0x41);
  // The port was opened again: new bytes still arrive, and writes go out.
  REQUIRE(fixture.line.send({0x43}));
  REQUIRE(waitAvailable(1, 2));
  CHECK(comportWrite(1, "hi", 2));
  teststation::TBytes got;
  CHECK(fixture.line.read(2, &got, 2000));
  CHECK(got == teststation::TBytes{'h', 'i'});
}

TEST_CASE("comLinux refuses the commands it does not support") {
  TSerialFixture fixture;
  for (uint32_t command : {4u, 5u, 13u}) {
    ComDriverRequest request{command, 0};
    CHECK_FALSE(comLinuxDriver(&request, 1));
  }
  ComDriverRequest outOfRange{COM_RESET, 0};
  CHECK_FALSE(comLinuxDriver(&outOfRange, 4));
  uint32_t status = 5;
  ComDriverRequest statusRequest{COM_GET_STATUS, reinterpret_cast<uintptr_t>(&status)};
  CHECK(comLinuxDriver(&statusRequest, 1));
  CHECK(status == 0);
}
}
