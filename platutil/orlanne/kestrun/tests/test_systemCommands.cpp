// Console, USB-stick, clock and network commands: the shell lines they run, the files they look
// at, the clock they set, their replies and the lengths they refuse.
#include "kestrunTestSupport.h"

#include "platutil/orlanne/kestrun/src/testHandlers.h"
#include "sim/teststation/lib/shellRecorder.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <ctime>
#include <sys/stat.h>

namespace {

std::vector<timespec> g_clockSettings;

int recordClock(const timespec* wallClock) {
  g_clockSettings.push_back(*wallClock);
  return 0;
}

}  // namespace

TEST_SUITE("prodtest") {
TEST_CASE("identification answers the build-for-platform number and the version") {
  const TOutcome outcome = ask(testHandlerStandard, 0x0000, {1});
  CHECK(outcome.state == SL_RESULT_ANSWER);
  CHECK(outcome.reply == replyFrame(0x0001, {161, 17}));
  CHECK_FALSE(ask(testHandlerStandard, 0x0000, {}).lengthOk);
  CHECK_FALSE(ask(testHandlerStandard, 0x0001, {1}).owned);
}

TEST_CASE("console test mode and its end run their shell lines in order") {
  TKestrunTree tree;
  teststation::TShellRecorder shell;
  const std::string printk = tree.file("/proc/sys/kernel/printk");
  const std::string stty = "/bin/stty -F " + tree.file("/dev/ttyO0") + " ";
  CHECK(ask(testHandlerConsole, 0x2900, {}).state == SL_RESULT_DONE);
  CHECK(shell.lines() == std::vector<std::string>{"echo 7 > " + printk, stty + "raw", stty + "-echo",
                                                  stty + "-echoe", stty + "-echok"});
  shell.clear();
  // Not running under its alias: the console is restored and the status answers.
  shell.answer("pidof appl.kestrun", 1);
  CHECK(ask(testHandlerConsole, 0x2901, {}).state == SL_RESULT_DONE);
  CHECK(shell.lines() == std::vector<std::string>{"echo 6 > " + printk, stty + "-raw", stty + "echo", stty + "echoe",
                                                  stty + "echok", "pidof appl.kestrun > /dev/null"});
  shell.clear();
  shell.answer("pidof appl.kestrun", 0);
  ask(testHandlerConsole, 0x2901, {});
  const std::vector<std::string> lines = shell.lines();
  REQUIRE(lines.size() == 10);
  CHECK(lines[6] == "sync");
  CHECK(lines[8] == "sync");
  CHECK(lines[9] == "kill `pidof appl.kestrun` > /dev/null");
  CHECK_FALSE(ask(testHandlerConsole, 0x2900, {1}).lengthOk);
}

TEST_CASE("USB stick test looks for the test file on stick 0 or 1 only") {
  TKestrunTree tree;
  ::mkdir(tree.file("/media/sdb1").c_str(), 0755);
  writeText(tree.file("/media/sdb1/usb_test.txt"), "x");
  ::mkdir(tree.file("/media/sdc1").c_str(), 0755);
  writeText(tree.file("/media/sdc1/usb_test.txt"), "x");
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 0}, {255, 0}};
  for (const auto& [stick, found] : cases) {
    CAPTURE(int(stick));
    CHECK(ask(testHandlerUsbStick, 0x2600, {stick}).reply == replyFrame(0x2601, {stick, found}));
  }
  CHECK_FALSE(ask(testHandlerUsbStick, 0x2600, {}).lengthOk);
}

TEST_CASE("clock setting sets the time then the date counted from 1998 then the hardware clock") {
  teststation::TShellRecorder shell;
  g_clockSettings.clear();
  const TRtkClockSetter previous = rtkSetClockSetter(&recordClock);
  const TOutcome outcome = ask(testHandlerRtc, 0x0D00, {10, 20, 30, 15, 6, 25, 0, 3});
  rtkSetClockSetter(previous);
  CHECK(outcome.state == SL_RESULT_DONE);
  REQUIRE(g_clockSettings.size() == 2);
  struct tm local;
  localtime_r(&g_clockSettings[0].tv_sec, &local);
  CHECK((local.tm_hour == 10 && local.tm_min == 20 && local.tm_sec == 30));
  localtime_r(&g_clockSettings[1].tv_sec, &local);
  CHECK((local.tm_mday == 15 && local.tm_mon == 5 && local.tm_year == 123));
  CHECK(shell.lines() == std::vector<std::string>{"/sbin/hwclock --systohc", "/etc/init.d/save-rtc.sh"});

  // A date that does not exist is not set; the hardware clock commands run all the same.
  g_clockSettings.clear();
  shell.clear();
  rtkSetClockSetter(&recordClock);
  CHECK(ask(testHandlerRtc, 0x0D00, {10, 20, 30, 31, 4, 25, 0, 3}).state == SL_RESULT_DONE);
  rtkSetClockSetter(previous);
  CHECK(g_clockSettings.size() == 1);
  CHECK(shell.lines().size() == 2);
  CHECK_FALSE(ask(testHandlerRtc, 0x0D00, {10, 20, 30}).lengthOk);
}

TEST_CASE("clock reading answers the local time and the year counted from 1998") {
  const time_t before = time(nullptr);
  const TOutcome outcome = ask(testHandlerRtc, 0x0D01, {});
  REQUIRE(outcome.reply.size() == 11);
  struct tm local;
  localtime_r(&before, &local);
  const TBytes& r = outcome.reply;
  CHECK(r[0] == 0x02);
  CHECK(r[1] == 0x0D);
  CHECK(r[2] == 8);
  CHECK(r[3] == local.tm_hour);
  CHECK(r[6] == local.tm_mday);
  CHECK(r[7] == local.tm_mon + 1);
  CHECK((r[8] | (r[9] << 8)) == local.tm_year + 1900 - 1998);
  CHECK(r[10] == local.tm_wday);
}

TEST_CASE("network test asks ifconfig for an IPv4 address of eth0 or eth1") {
  teststation::TShellRecorder shell;
  shell.answer("ifconfig eth1", 0, "10.1.2.3\n");
  CHECK(ask(testHandlerNetworkAddress, 0x2700, {0}).reply == replyFrame(0x2701, {0, 0}));
  CHECK(ask(testHandlerNetworkAddress, 0x2700, {1}).reply == replyFrame(0x2701, {1, 1}));
  CHECK(ask(testHandlerNetworkAddress, 0x2700, {5}).reply == replyFrame(0x2701, {5, 0}));
  CHECK(shell.lines() ==
        std::vector<std::string>{"ifconfig eth0 | grep \"inet addr\" | awk -F: '{print $2}' | awk '{print $1}'",
                                 "ifconfig eth1 | grep \"inet addr\" | awk -F: '{print $2}' | awk '{print $1}'"});
}
}
