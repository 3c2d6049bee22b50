// I/O-extender register commands, the MEMS sensor readings from input-event FIFOs and the CAN
// bus test with its echo on the simulated bus.
#include "kestrunTestSupport.h"

#include "platform/linux/base/src/can/canSocket.h"
#include "platform/linux/orlanne/ioextend/src/ioextend.h"
#include "platutil/orlanne/kestrun/src/canTestPorts.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"
#include "sim/can/canHubFixture.h"
#include "sim/teststation/lib/shellRecorder.h"
#include "tests/support/testChild.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

struct TInputEvent {
  uint32_t seconds, microseconds;
  uint16_t type, code;
  int32_t value;
};

// Opens a sensor FIFO for writing once its reader is there.
int openSensor(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

TBytes axes(const TOutcome& outcome) {
  return outcome.reply.size() == 16 ? TBytes(outcome.reply.begin() + 3, outcome.reply.end()) : TBytes{};
}

bool readFrame(libbase::TCanSocket& socket, can_frame& frame, int timeoutMs) {
  pollfd slot{socket.fd(), POLLIN, 0};
  const bool got = ::poll(&slot, 1, timeoutMs) == 1 && socket.read(frame) == libbase::TCanResult::Ok;
  return got;
}

// SIGPIPE ignored while it lives: a write to a FIFO without a reader then fails with EPIPE
// instead of ending the test program.
struct TSigpipeIgnored {
  void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
  ~TSigpipeIgnored() { std::signal(SIGPIPE, previous); }
};

// Whether a MEMS reader thread of this process is alive (their names start with "SerMems_").
bool memsReaderAlive() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  bool alive = false;
  while (const dirent* task = ::readdir(tasks)) {
    std::string name;
    std::getline(std::ifstream(std::string("/proc/self/task/") + task->d_name + "/comm"), name);
    if (name.rfind("SerMems_", 0) == 0) alive = true;
  }
  ::closedir(tasks);
  return alive;
}

// Runs at exit after every exit step registered later, the readers' own among them. A joined
// thread stays listed for a moment while the kernel finishes it; readers that were not stopped
// wait on their devices for good.
void failIfReadersRun() {
  for (int i = 0; i < 100 && memsReaderAlive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (memsReaderAlive()) std::_Exit(1);
}

}  // namespace

// A program that leaves without shutting the sensors down: exit must not run on under their
// readers (they use the device root and the thread runtime, both destroyed at exit).
TEST_CHILD_BODY(memsReadersAtExit, "MEMS readers at exit") {
  std::atexit(&failIfReadersRun);
  TestFolder folder;
  if (!teststation::buildFakeTree(folder.path(), "", nullptr)) return 2;
  filefunc::setDeviceRootForTest(folder.path());
  SerMems_Init();
  for (int i = 0; i < 1000 && !memsReaderAlive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return memsReaderAlive() ? 0 : 3;
}

TEST_SUITE("prodtest") {
TEST_CASE("register commands check the offset against the block and reset the extender first") {
  TKestrunTree tree("orlanne");
  REQUIRE(ioextend_Init());
  ioextend_WriteRegister(IOEXTEND_BLOCK_DIO, DIO_OUT0, 0xFF);
  teststation::writeIoExtenderWord(tree.root, IOEXTEND_ID_OFFSET, 0x1234);
  ioExtenderTestReset();
  // The first question of any kind resets the registers (the identification word is not one of them).
  CHECK_FALSE(ask(testHandlerIoExtender, 0x0600, {3}).owned);
  CHECK(ioextend_ReadRegister(IOEXTEND_BLOCK_DIO, DIO_OUT0) == 0);
  CHECK(ask(testHandlerIoExtender, 0x2302, {4, 0, 0}).reply == replyFrame(0x2303, {4, 0, 0, 0x34, 0x12, 0, 0, 1}));
  CHECK(ask(testHandlerIoExtender, 0x2300, {1, 0x54, 0, 0x78, 0x56, 0x34, 0x12}).reply ==
        replyFrame(0x2301, {1, 0x54, 0, 1}));
  CHECK(teststation::readIoExtenderWord(tree.root, IOEXTEND_PWM_OFFSET + 0x54) == 0x12345678u);
  CHECK(ask(testHandlerIoExtender, 0x2300, {1, 0x55, 0, 1, 2, 3, 4}).reply == replyFrame(0x2301, {1, 0x55, 0, 0}));
  CHECK(teststation::readIoExtenderWord(tree.root, IOEXTEND_PWM_OFFSET + 0x54) == 0x12345678u);
  CHECK(ask(testHandlerIoExtender, 0x2300, {0, 0, 0, 1, 2, 3, 4}).reply == replyFrame(0x2301, {0, 0, 0, 0}));
  CHECK(ask(testHandlerIoExtender, 0x2302, {2, 0x28, 0x01}).reply == replyFrame(0x2303, {2, 0x28, 1, 0, 0, 0, 0, 0}));
  CHECK(ask(testHandlerIoExtender, 0x2302, {3, 0x24, 0}).reply == replyFrame(0x2303, {3, 0x24, 0, 0, 0, 0, 0, 1}));
  CHECK_FALSE(ask(testHandlerIoExtender, 0x2300, {1, 0, 0}).lengthOk);
  ioextend_Shutdown();
  ioExtenderTestReset();
}

TEST_CASE("MEMS readings follow the sensors' events") {
  TKestrunTree tree;
  // Asking initialises the sensors: poll rate, enable, readers.
  CHECK(axes(ask(testHandlerMems, 0x2A02, {})) == TBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  CHECK(readText(tree.file("/sys/class/input/input1/device/pollrate_ms")) == "50\n");
  CHECK(readText(tree.file("/sys/class/input/input0/device/enable_device")) == "1\n");
  const int gyro = openSensor(tree.file("/dev/input/event1"));
  REQUIRE(gyro >= 0);
  const TInputEvent events[] = {{0, 0, 4, 0, -5}, {0, 0, 4, 2, 0x01020304}, {0, 0, 4, 5, 99}, {0, 0, 0, 3, 0}};
  REQUIRE(::write(gyro, events, sizeof events) == ssize_t(sizeof events));
  const TBytes expected{0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 3, 2, 1, 1};
  TBytes seen;
  for (int i = 0; i < 1000 && seen != expected; ++i) {
    seen = axes(ask(testHandlerMems, 0x2B00, {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  CHECK(seen == expected);
  // The writer goes away: the reader waits for the next one without spinning and still answers.
  ::close(gyro);
  const int again = openSensor(tree.file("/dev/input/event1"));
  REQUIRE(again >= 0);
  const TInputEvent y{0, 0, 4, 1, 7};
  REQUIRE(::write(again, &y, sizeof y) == ssize_t(sizeof y));
  for (int i = 0; i < 1000 && seen[4] != 7; ++i) {
    seen = axes(ask(testHandlerMems, 0x2B00, {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  CHECK(seen[4] == 7);
  ::close(again);
  CHECK_FALSE(ask(testHandlerMems, 0x2A02, {1}).lengthOk);
  SerMems_Shutdown();
}

// The board's sensors are character devices; the stand-ins are FIFOs, which end when their writer
// leaves, and a writer that comes back must find the reader there at every moment: a FIFO without
// a reader refuses the writer's open, and takes the writer's next event as a broken pipe.
TEST_CASE("a MEMS device whose writers come and go has its reader at every moment") {
  TKestrunTree tree;
  ask(testHandlerMems, 0x2B00, {});  // starts the readers
  const std::string path = tree.file("/dev/input/event1");
  const int first = openSensor(path);
  REQUIRE(first >= 0);
  ::close(first);
  TSigpipeIgnored quiet;
  const TInputEvent x{0, 0, 4, 0, 42};
  int cycles = 0, refusedOpens = 0, brokenWrites = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
      ++refusedOpens;
      continue;
    }
    if (::write(fd, &x, sizeof x) < 0 && errno == EPIPE) ++brokenWrites;
    ::close(fd);
    ++cycles;
  }
  CHECK(cycles > 0);
  CHECK(refusedOpens == 0);
  CHECK(brokenWrites == 0);
  // The reader still takes what the last writer left.
  TBytes seen;
  for (int i = 0; i < 1000 && (seen.size() < 4 || seen[0] != 42); ++i) {
    seen = axes(ask(testHandlerMems, 0x2B00, {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  CHECK(seen.size() == 13);
  CHECK(seen[0] == 42);
  SerMems_Shutdown();
}

TEST_CASE("MEMS readers end before the program's exit tears down what they use") {
  CHECK(runTestChild("MEMS readers at exit") == 0);
}

TEST_CASE("CAN test frame and bit-rate request and echo on the simulated bus") {
  SimCanHub hub({"can0", "can1", "can2"});
  REQUIRE(hub.running());
  teststation::TShellRecorder shell;
  REQUIRE(canTestInit(platformSetUp(PLATFORM_VELA)));  // ports 1 -> can0, 2 -> can1, 0 -> can2
  CHECK(shell.lines().empty());                         // no "ifconfig ... up" on the simulator
  // The readers are there before the first frame comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::unique_ptr<libbase::TCanSocket> peer = libbase::TCanSocket::open("can0");
  std::unique_ptr<libbase::TCanSocket> other = libbase::TCanSocket::open("can2");
  REQUIRE(peer);
  REQUIRE(other);

  CHECK(ask(testHandlerSerialCan, 0x0900, {1, 2}).state == SL_RESULT_DONE);
  can_frame frame{};
  REQUIRE(readFrame(*peer, frame, 2000));
  CHECK(frame.can_id == (0x37u | CAN_EFF_FLAG));
  CHECK(frame.can_dlc == 8);
  CHECK(frame.data[7] == 7);

  // Every frame on port 1 is answered with identifier 0; a remote frame is not.
  can_frame request{};
  request.can_id = 0x123;
  request.can_dlc = 1;
  for (int i = 0; i < 3; ++i) REQUIRE(peer->write(request) == libbase::TCanResult::Ok);
  for (int i = 0; i < 3; ++i) {
    REQUIRE(readFrame(*peer, frame, 2000));
    CHECK(frame.can_id == CAN_EFF_FLAG);
    CHECK(frame.data[3] == 3);
  }
  request.can_id = 0x124 | CAN_RTR_FLAG;
  REQUIRE(peer->write(request) == libbase::TCanResult::Ok);
  CHECK_FALSE(readFrame(*peer, frame, 100));

  // Port 7: the request's bytes go out on ports 0, 1 and 2; no echo is started there.
  const TOutcome port7 = ask(testHandlerSerialCan, 0x0900, {7, 9});
  CHECK(port7.state == SL_RESULT_UNKNOWN);
  REQUIRE(readFrame(*other, frame, 2000));
  CHECK(frame.data[0] == 0x00);
  CHECK(frame.data[1] == 0x09);
  CHECK(frame.data[2] == 2);
  CHECK(frame.data[3] == 7);
  CHECK(frame.data[4] == 9);
  REQUIRE(readFrame(*peer, frame, 2000));
  // Beyond the echo table: refused as well, after the same broadcast.
  CHECK(ask(testHandlerSerialCan, 0x0900, {12, 0}).state == SL_RESULT_UNKNOWN);
  REQUIRE(readFrame(*peer, frame, 2000));
  CHECK(frame.data[3] == 12);
  CHECK(ask(testHandlerSerialCan, 0x0901, {12}).state == SL_RESULT_UNKNOWN);

  // Echo off: frames stay unanswered; off twice is fine.
  CHECK(ask(testHandlerSerialCan, 0x0901, {1}).state == SL_RESULT_DONE);
  CHECK(ask(testHandlerSerialCan, 0x0901, {1}).state == SL_RESULT_DONE);
  request.can_id = 0x125;
  REQUIRE(peer->write(request) == libbase::TCanResult::Ok);
  CHECK_FALSE(readFrame(*peer, frame, 100));
  CHECK_FALSE(ask(testHandlerSerialCan, 0x0900, {1}).lengthOk);
  serialCanShutdown();
  canTestShutdown();
}

TEST_CASE("a CAN port whose registration failed is answered as unregistered without holding the link") {
  SimCanHub hub({"can0"});  // can1 and can2, for ports 2 and 0, are missing
  REQUIRE(hub.running());
  teststation::TShellRecorder shell;
  CHECK_FALSE(canTestInit(platformSetUp(PLATFORM_VELA)));
  CHECK(canTestRegistered(1));
  CHECK_FALSE(canTestRegistered(0));
  CHECK_FALSE(canTestRegistered(2));
  const auto started = std::chrono::steady_clock::now();
  CHECK_FALSE(canTestWrite(2, TCanTestFrame{}));
  // A test frame and an echo request for the missing port: refused at once, not after the
  // write's retries.
  CHECK(ask(testHandlerSerialCan, 0x0900, {2, 2}).state == SL_RESULT_UNKNOWN);
  CHECK(ask(testHandlerSerialCan, 0x0901, {0}).state == SL_RESULT_UNKNOWN);
  CHECK(std::chrono::steady_clock::now() - started < std::chrono::milliseconds(250));
  // The port that is there still works.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::unique_ptr<libbase::TCanSocket> peer = libbase::TCanSocket::open("can0");
  REQUIRE(peer);
  CHECK(ask(testHandlerSerialCan, 0x0900, {1, 2}).state == SL_RESULT_DONE);
  can_frame frame{};
  CHECK(readFrame(*peer, frame, 2000));
  serialCanShutdown();
  canTestShutdown();
}
}
