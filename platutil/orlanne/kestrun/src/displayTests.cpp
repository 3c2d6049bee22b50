// Display and touch-calibration test commands: test pictures through the terminal's image viewer
// and the touch-screen calibration tool run in the background, its output reduced to ten numbers.
#include "platutil/orlanne/kestrun/src/testCommand.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"

#include "hw_drv/src/deviceShell.h"
#include "platform/linux/base/src/files/deviceRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kFolderBuffer = 150;

bool exists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

// Runs the work inside a folder and returns to the working folder of before. A working folder
// that cannot be read, or a folder that cannot be entered, skips the work: its relative file
// names would otherwise act on another folder's files.
template <typename Work>
bool inFolder(const std::string& folder, Work work) {
  char before[kFolderBuffer];
  if (folder.empty() || ::getcwd(before, sizeof before) == nullptr) return false;
  if (::chdir(folder.c_str()) != 0) return false;
  work();
  if (::chdir(before) != 0) std::perror("kestrun: working folder");
  return true;
}

void killViewer() {
  if (hwdrv::shellRun("pidof imageviewer > /dev/null").succeeded()) hwdrv::shellRun("kill `pidof imageviewer` > /dev/null");
}

// The calibration tool's files live in a folder of their own below "/tmp" that only this
// program can enter: nobody else can plant a link or a file under the names the shell lines
// write and remove. Made at first use, and again when something cleared "/tmp" meanwhile.
const std::string& touchFolder() {
  static std::string folder;
  struct stat info;
  if (folder.empty() || ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    folder.clear();
    std::string pattern = filefunc::devicePath("/tmp") + "/kestrun-touch-XXXXXX";
    if (::mkdtemp(&pattern[0]) != nullptr) folder = pattern;
  }
  return folder;
}

uint16_t g_touch[10] = {};
uint8_t g_touchValid = 0;

void reduceCalibration() {
  if (exists("ts_calibrate.dat")) {
    hwdrv::shellRun("sed -e 's/Top left ://g' -e 's/Top right ://g' -e 's/Bot right ://g' -e 's/Bot left ://g' "
                    "-e 's/Center ://g' ts_calibrate.dat > ts_calibrate.tmp");
    hwdrv::shellRun("rm ts_calibrate.dat");
    hwdrv::shellRun("sed -e 's/ X =//g' -e 's/ Y =//g' ts_calibrate.tmp > ts_calibrate.dat");
    hwdrv::shellRun("rm ts_calibrate.tmp");
  }
}

void parseCalibration() {
  const int fd = ::open("ts_calibrate.dat", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  char text[100];
  ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0) return;
  size_t at = 0;
  int passes = 0;
  while (passes < 10 && at < size_t(n)) {
    while (at < size_t(n) && (text[at] < '0' || text[at] > '9')) ++at;
    char digits[9] = {};
    size_t count = 0;
    while (count < 8 && at < size_t(n) && text[at] >= '0' && text[at] <= '9') digits[count++] = text[at++];
    g_touch[passes++] = uint16_t(std::atoi(digits));
  }
  g_touchValid = passes == 10 ? 1 : 0;
}

}  // namespace

bool testHandlerDisplay(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                        SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x2400, 1}, {0x2402, 0}};
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  if (code == 0x2402) {
    killViewer();
    testDone(result);
    return true;
  }
  const int picture = testData(frame, 0);
  inFolder(filefunc::devicePath("/usr/local/velmora/bin"), [picture] {
    char path[32];
    std::snprintf(path, sizeof path, "images/test_%d.svg", picture);
    if (!exists(path) || !exists("imageviewer")) return;
    char line[256];
    std::snprintf(line, sizeof line, "./imageviewer %s %s %s -qws > /dev/null&", path,
                  "$(fbset | grep geometry | awk '{ print $2 }')", "$(fbset | grep geometry | awk '{ print $3 }')");
    killViewer();
    hwdrv::shellRun(line);
  });
  testReply(result, 0x2401, TReplyData());
  return true;
}

bool testHandlerTouchCalibration(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                                 SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x2500, 0}, {0x2502, 0}};
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  if (code == 0x2500) {
    inFolder(touchFolder(), [] {
      if (exists("ts_calibrate.tmp")) hwdrv::shellRun("rm ts_calibrate.tmp");
      if (exists("ts_calibrate.dat")) hwdrv::shellRun("rm ts_calibrate.dat");
      hwdrv::shellRun("ts_calibrate | grep \"Top\\|Bot\\|Center\" > ts_calibrate.dat &");
    });
    testReply(result, 0x2501, TReplyData());
    return true;
  }
  for (int i = 0; i < 3; ++i) hwdrv::shellRun("sync");
  inFolder(touchFolder(), reduceCalibration);
  g_touchValid = 0;
  for (uint16_t& value : g_touch) value = 0;
  inFolder(touchFolder(), parseCalibration);
  TReplyData data;
  for (uint16_t value : g_touch) data.u16(value);
  data.u8(g_touchValid);
  testReply(result, 0x2503, data);
  return true;
}
