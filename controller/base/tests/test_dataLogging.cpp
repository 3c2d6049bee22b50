// Tests of data logging: routing by record type, the serial ports (pseudo-terminals linked into a
// fake device tree), the traffic dump and its registration on the camera server.
#include <doctest/doctest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "base/tests/logCapture.h"
#include "controller/base/src/datalog/dataLogging.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/tests/socketTestPeers.h"

namespace {

// A pseudo-terminal whose terminal end stands at <root>/dev/<name>; the test reads the other end.
class FakeSerialPort {
public:
  FakeSerialPort(const std::string& root, const std::string& name) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    REQUIRE(m_master >= 0);
    REQUIRE(grantpt(m_master) == 0);
    REQUIRE(unlockpt(m_master) == 0);
    m_terminal = ptsname(m_master);
    std::filesystem::create_directories(root + "/dev");
    std::filesystem::create_symlink(m_terminal, root + "/dev/" + name);
  }
  ~FakeSerialPort() { ::close(m_master); }

  // What arrives until the line is quiet for 200 ms, or until the text holds `until`.
  std::string read(const std::string& until = std::string(), int timeoutMs = 5000) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (!until.empty() && text.find(until) != std::string::npos) break;
      pollfd p{m_master, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) {
        if (until.empty()) break;
        continue;
      }
      char buffer[512];
      const ssize_t n = ::read(m_master, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  // Whether something has arrived within the time, without reading it.
  bool hasData(int timeoutMs) const {
    pollfd p{m_master, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
  }
  speed_t speed() const {
    const int fd = ::open(m_terminal.c_str(), O_RDONLY | O_NOCTTY);
    termios attributes{};
    ::tcgetattr(fd, &attributes);
    ::close(fd);
    return cfgetospeed(&attributes);
  }

private:
  int m_master = -1;
  std::string m_terminal;
};

struct DeviceRoot {
  TestFolder folder;
  DeviceRoot() { filefunc::setDeviceRootForTest(folder.path()); }
  ~DeviceRoot() { filefunc::setDeviceRootForTest(""); }
};

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("lines go by record type to standard output or nowhere") {
  TestFolder folder;
  StdoutCapture out(folder / "out.txt");
  {
    DataLogging logging;
    CHECK_FALSE(logging.isRegulationLogEnabled());
    CHECK_FALSE(logging.isSpotSprayLogEnabled());
    for (const char* line : {"01,reg\n", "02,comp\n", "03,gyro\n", "04,acc\n", "05,dump\n", "06,other\n", "x\n", ""})
      logging.log(line);
    logging.log("00,console\n");
    REQUIRE(out.waitFor("00,console"));
    logging.setGyroDataLogDevice("stdout");
    logging.setAccelerometerLogDevice("elsewhere");  // enabled, but its lines go nowhere
    CHECK(logging.isGyroDataLogEnabled());
    CHECK(logging.isAccelerometerLogEnabled());
    logging.log("04,acc\n");
    logging.log("03,gyro\n");
    REQUIRE(out.waitFor("03,gyro"));
  }
  const std::string text = out.finish();
  CHECK(text.find("00,console\n03,gyro\n") != std::string::npos);
  for (const char* absent : {"01,", "02,", "04,", "05,", "06,", "x\n"}) CHECK(text.find(absent) == std::string::npos);
}

TEST_CASE("the serial ports are opened once and set raw at 115200 baud") {
  DeviceRoot root;
  FakeSerialPort first(root.folder.path(), "ttyO1");
  StdoutCapture out(root.folder / "out.txt");
  {
    DataLogging logging;
    logging.setRegulationLogDevice("/dev/ttyO1");
    logging.setNozzleVelocityCompensationLogDevice("/dev/ttyO1");
    logging.setGyroDataLogDevice("/dev/ttyUSB0");  // not there
    CHECK(first.speed() == B115200);
    logging.log("01,a\n");
    logging.log("03,lost\n");
    logging.log("02,b\n");
    CHECK(first.read("02,b\n") == "01,a\n02,b\n");
  }
  const std::string text = out.finish();
  CHECK(text.find("DataLogging::openLogPort( /dev/ttyUSB0 ) -> serial port open failure\n") != std::string::npos);
  CHECK(text.find("ttyO1 ) ->") == std::string::npos);
}

TEST_CASE("a port nobody reads does not keep the data log from ending") {
  DeviceRoot root;
  FakeSerialPort port(root.folder.path(), "ttyUSB0");
  auto logging = std::make_unique<DataLogging>();
  logging->setSpotSprayLogDevice("/dev/ttyUSB0");
  // Far more than the terminal holds: the worker waits for room once the first lines are out.
  for (int i = 0; i < 2000; ++i) logging->log("05," + std::string(200, 'x') + "\n");
  REQUIRE(port.hasData(5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The destructor drops what is queued and returns although the port is still full.
  std::promise<void> ended;
  std::future<void> done = ended.get_future();
  std::thread destroyer([&ended, object = logging.release()] {
    delete object;
    ended.set_value();
  });
  const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (inTime) {
    destroyer.join();
  } else {
    destroyer.detach();  // still stuck: leave it, and the object, to the end of the process
  }
  REQUIRE(inTime);
  CHECK(port.read().find("05,xxx") == 0);
}

TEST_CASE("the traffic dump lines") {
  using libbase::TData;
  using libbase::TParam;
  const uint8_t bytes[] = {0x01, 0xFF};
  CHECK(DataLogging::dumpLine(41276, 3, "-r", TParam<unsigned short>(1008), TData(bytes, 2)) ==
        "05,p:41276 client  3 -r cmd: 1008 sz:  2 : 01 ff\n");
  CHECK(DataLogging::dumpLine(41276, 12, "connected. Client count: 1", TParam<unsigned short>(), TData()) ==
        "05,p:41276 client 12 connected. Client count: 1\n");
  const std::string big = DataLogging::dumpLine(1, 0, "t-", TParam<unsigned short>(7), TData(600, 0xAB));
  CHECK(big.find(" cmd:    7 sz: 600 :") != std::string::npos);
  CHECK(big.size() == std::string("05,p:1 client  0 t- cmd:    7 sz: 600 :").size() + 512 * 3 + 1);
}

TEST_CASE("the dump follows the spot-spray stream and forgets a server that is gone") {
  DataLogging logging;
  auto server = std::make_unique<PulsaraTcpSocket::PulsaraServer>(0, false);
  logging.setSpotSprayServer(server.get());
  CHECK_FALSE(logging.isDumping());
  logging.setSpotSprayLogDevice("stdout");
  CHECK(logging.isDumping());
  logging.setSpotSprayLogDevice("stdout");
  const uint32_t next = server->addTraceCallback([](const ProprietarySocketCommon&, int, int, const std::string&,
                                                    const libbase::TParam<unsigned short>&, const libbase::TData&) {});
  CHECK(next == 2);  // a second setting registered no second callback
  server->removeTraceCallback(next);
  logging.setSpotSprayLogDevice("none");
  CHECK_FALSE(logging.isDumping());
  logging.setSpotSprayLogDevice("stdout");
  server.reset();
  CHECK_FALSE(logging.isDumping());
  logging.setSpotSprayLogDevice("none");  // nothing left to unregister from
  logging.setSpotSprayLogDevice("stdout");
  CHECK_FALSE(logging.isDumping());
}

}  // TEST_SUITE
