// kestrun end to end: the program on a fake device tree, driven by the test station over its
// console's pseudo-terminal, one script per command family, with the files the commands touch
// and the terminal programs they start checked afterwards.
#include "kestrunProcess.h"

#include "platform/linux/base/src/can/canSocket.h"
#include "platform/linux/orlanne/ioextend/src/ioextend.h"
#include "sim/can/canHubFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace {

std::string gpio(const TKestrunRun& run, int number) { return readText(teststation::gpioValuePath(run.root(), number)); }

}  // namespace

TEST_SUITE("e2e") {
TEST_CASE("kestrun starts on its platform and answers the protocol's errors") {
  TKestrunRun run("orlanne");
  // After an error the link discards what is waiting; the station lets it finish first.
  run.start(
      "connect\n"
      "send 0000 01\nstatus 0F00\nreply 0001 A1 11\n"
      "send 1234\nstatus 0F40\nwait 200\n"
      "send 0700 16 00 00 01   # no PWM outputs on this platform\nstatus 0F40\nwait 200\n"
      "send-bad-checksum 0600 03\nstatus 0F80\nwait 200\n"
      "send 2600 00 01\nstatus 0F02\nwait 200\n"
      "send 2A02 01\nstatus 0F02\nwait 200\n"
      "send-raw 00 26 01   # the rest never comes\nstatus 0F20 3000\nwait 200\n"
      "send 0000 01\nstatus 0F00\nreply 0001 A1 11\n");
  const int result = run.stationResult();
  INFO(run.stationOutput());
  INFO(run.kestrunOutput());
  CHECK(result == 0);
  CHECK(run.kestrunOutput().find("Starting kestrun\n") == 0);
  CHECK(run.kestrunOutput().find("Kestrun version:17, build for platform: 161\n") != std::string::npos);
  CHECK(readText(run.file("/proc/sys/kernel/printk")) == "7\n");
  // The converter's buffer is off and the sensors are on.
  CHECK(readText(run.file("/sys/devices/platform/omap2_mcspi.2/spi_master/spi2/spi2.0/iio:device0/buffer/enable")) ==
        "0\n");
  CHECK(readText(run.file("/sys/class/input/input0/device/enable_device")) == "1\n");
}

TEST_CASE("board I/O and extender registers against the fake tree") {
  TKestrunRun run("orlanne");
  writeText(teststation::adcChannelPath(run.root(), 3), "1234\n");
  writeText(teststation::gpioValuePath(run.root(), 24), "1\n");
  teststation::writeIoExtenderWord(run.root(), IOEXTEND_ID_OFFSET, 0x0842);
  teststation::writeIoExtenderWord(run.root(), IOEXTEND_DIO_OFFSET + DIO_OUT0, 0xFF);
  run.start(
      "connect\n"
      "send 0600 03\nstatus 0F00\nreply 0601 03 D2 04\n"
      "send 0600 09\nstatus 0F00\nreply 0601 09 00 00\n"
      "send 0702 09 01\nstatus 0F00\n"
      "send 0703 66 01\nstatus 0F00\n"
      "send 0704 18\nstatus 0F00\nreply 0705 18 01\n"
      "send 0800 0A\nstatus 0F00\nreply 0801 0A 01\n"
      "send 0800 1E\nstatus 0F00\nreply 0801 1E 00\n"
      "send 2302 04 00 00\nstatus 0F00\nreply 2303 04 00 00 42 08 00 00 01\n"
      "send 2300 01 54 00 78 56 34 12\nstatus 0F00\nreply 2301 01 54 00 01\n"
      "send 2300 01 55 00 01 02 03 04\nstatus 0F00\nreply 2301 01 55 00 00\n");
  const int result = run.stationResult();
  INFO(run.stationOutput());
  CHECK(result == 0);
  CHECK(gpio(run, 141) == "1");
  CHECK(gpio(run, 102) == "1\n");
  CHECK(teststation::readIoExtenderWord(run.root(), IOEXTEND_PWM_OFFSET + 0x54) == 0x12345678u);
  // The register test's first use cleared the extender's registers.
  CHECK(teststation::readIoExtenderWord(run.root(), IOEXTEND_DIO_OFFSET + DIO_OUT0) == 0);
}

TEST_CASE("platform quenby has PWM commands and no register test") {
  TKestrunRun run("quenby");
  run.start(
      "connect\n"
      "send 2302 04 00 00\nstatus 0F40\nwait 200\n"
      "send 0700 16 34 12 01\nstatus 0F00\n"
      "send 0701 17\nstatus 0F00\n");
  const int result = run.stationResult();
  INFO(run.stationOutput());
  CHECK(result == 0);
}

TEST_CASE("USB stick and network and display and touch calibration through the terminal programs") {
  TKestrunRun run("harrowdale");
  ::mkdir(run.file("/media/sda1").c_str(), 0755);
  writeText(run.file("/media/sda1/usb_test.txt"), "test\n");
  run.viewerStandIn();
  writeText(run.file("/usr/local/velmora/bin/images/test_3.svg"), "<svg/>");
  run.start(
      "connect\n"
      "send 2600 00\nstatus 0F00\nreply 2601 00 01\n"
      "send 2600 01\nstatus 0F00\nreply 2601 01 00\n"
      "send 2700 00\nstatus 0F00\nreply 2701 00 01\n"
      "send 2700 01\nstatus 0F00\nreply 2701 01 00\n"
      "send 2400 03\nstatus 0F00\nreply 2401\n"
      "send 2402\nstatus 0F00\n"
      "send 2500\nstatus 0F00\nreply 2501\n"
      "wait 500   # the operator touches the five targets\n"
      "send 2502\nstatus 0F00 5000\n"
      "reply 2503 32 00 3C 00 CE 03 3D 00 CF 03 E4 02 31 00 E5 02 00 02 90 01 01\n");
  const int result = run.stationResult();
  INFO(run.stationOutput());
  INFO(run.standInLog());
  CHECK(result == 0);
  const std::string log = run.standInLog();
  CHECK(log.find("ifconfig eth0\n") != std::string::npos);
  CHECK(log.find("imageviewer images/test_3.svg 800 480 -qws\n") != std::string::npos);
  CHECK(log.find("pidof imageviewer\n") != std::string::npos);
}

TEST_CASE("MEMS readings from the sensors' input devices") {
  TKestrunRun run("orlanne");
  run.start(
      "connect\n"
      "send 2A02\nstatus 0F00\nreply 2A03 00 00 00 00 00 00 00 00 00 00 00 00 01\n"
      "signal asked\nwait-file events\n"
      "send 2B00\nstatus 0F00\nreply 2B01 FB FF FF FF 00 00 00 00 07 00 00 00 01\n");
  REQUIRE(run.waitSignal("asked"));
  int gyro = -1;
  REQUIRE(TKestrunRun::waitFor([&] { return (gyro = ::open(run.file("/dev/input/event1").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 5000));
  const struct {
    uint32_t seconds, microseconds;
    uint16_t type, code;
    int32_t value;
  } events[] = {{0, 0, 4, 0, -5}, {0, 0, 4, 2, 7}, {0, 0, 4, 7, 1}};
  CHECK(::write(gyro, events, sizeof events) == ssize_t(sizeof events));
  // The reader handles one event before it reads the next: once the device is empty, every event
  // but the last (an axis the reader ignores) is in the readings.
  REQUIRE(TKestrunRun::waitFor([&] {
    int unread = -1;
    return ::ioctl(gyro, FIONREAD, &unread) == 0 && unread == 0;
  }, 10000));
  run.give("events");
  const int result = run.stationResult();
  ::close(gyro);
  INFO(run.stationOutput());
  CHECK(result == 0);
}

TEST_CASE("CAN test frame and echo on the simulated bus") {
  SimCanHub hub({"can0", "can1", "can2"});
  REQUIRE(hub.running());
  std::unique_ptr<libbase::TCanSocket> peer = libbase::TCanSocket::open("can0");
  REQUIRE(peer);
  TKestrunRun run("rb71_vela");
  run.start(
      "connect\n"
      "send 0900 01 02\nstatus 0F00\n"
      "signal echo-on\nwait-file checked\n"
      "send 0901 01\nstatus 0F00\n"
      "send 0900 0C 00\nstatus 0F10   # beyond the echo table\n");
  REQUIRE(run.waitSignal("echo-on"));
  auto readFrame = [&](can_frame& frame, int ms) {
    pollfd slot{peer->fd(), POLLIN, 0};
    return ::poll(&slot, 1, ms) == 1 && peer->read(frame) == libbase::TCanResult::Ok;
  };
  can_frame frame{};
  REQUIRE(readFrame(frame, 3000));
  CHECK(frame.can_id == (0x37u | CAN_EFF_FLAG));
  while (readFrame(frame, 200)) {
  }
  can_frame request{};
  request.can_id = 0x18FF0102u | CAN_EFF_FLAG;
  request.can_dlc = 2;
  REQUIRE(peer->write(request) == libbase::TCanResult::Ok);
  REQUIRE(readFrame(frame, 3000));
  CHECK(frame.can_id == CAN_EFF_FLAG);
  CHECK(frame.can_dlc == 8);
  run.give("checked");
  const int result = run.stationResult();
  INFO(run.stationOutput());
  INFO(run.kestrunOutput());
  CHECK(result == 0);
}

TEST_CASE("the console command that ends the agent restores the console and ends kestrun") {
  TKestrunRun run("orlanne");
  run.start(
      "connect\n"
      "send 2900\nstatus 0F00\n"
      "send 2901\nsilence 1500   # no status: the agent is gone\n");
  const int result = run.stationResult();
  INFO(run.stationOutput());
  INFO(run.standInLog());
  CHECK(result == 0);
  CHECK(run.kestrunEnded(5000));
  CHECK(readText(run.file("/proc/sys/kernel/printk")) == "6\n");
  const std::string log = run.standInLog();
  CHECK(log.find("pidof appl.kestrun\nsync \nsync \nsync \npidof appl.kestrun\n") != std::string::npos);
}
}
