// sim-vtclient: the VT client with a small application on glenrick; prints events and hook calls and takes line commands on its input.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "base/src/datastore/datastore.h"
#include "base/src/datastore/filestore.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "sim/vtclient/probeApp.h"
#include "sim/vtclient/probeMenu.h"
#include "sim/vtclient/probePool.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

std::mutex g_linesLock;
std::deque<std::string> g_lines;
bool g_quit = false;

void usage(const char* program) {
  std::printf(
      "Usage: %s [options]\n"
      "  --port N           glenrick port (default 41264)\n"
      "  --host ADDRESS     glenrick host (default 127.0.0.1)\n"
      "  --identity N       identity number of the working set's NAME (default 0x5A5A)\n"
      "  --state DIR        folder of the data store (default the program's storage folder)\n"
      "  --languages DIR    folder of the language files (corrimalxlate.<ll>; default the built\n"
      "                     pool's own when that pool is used)\n"
      "  --demo-pool        the probe's small pool (ids in probePool.h) instead of the terminal's\n"
      "  --pool FILE        a packed pool instead of the terminal's built-in one\n"
      "  --pool-mask N      the data-mask size the pool file was drawn for (default 200)\n"
      "  --pool-keys WxH    its soft-key size (default 60x32)\n"
      "  --pool-key-area N  offset of its soft-key area (default: its first working set, mask or key)\n"
      "  --title TEXT       the small pool's title (another title makes another pool; implies --demo-pool)\n"
      "  --extra-texts N    N more texts of 40 bytes in the small pool (implies --demo-pool)\n"
      "  --no-load          the finalisation never allows loading a stored version\n"
      "  --first-run        start with the data store's defaults\n"
      "  --seconds N        stop after N seconds (default: run until quit or a signal)\n"
      "  --access-code N    the working-set menu's access code (data-store item 97; 0: none)\n"
      "  --menu             show the working-set menu once the pool is on the VT\n"
      "%s",
      program, probe::probeCommandHelpText().c_str());
}

bool number(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 0);
  return end != text && *end == '\0' && out >= low && out <= high;
}

// Reads line commands and hands each to the main thread as an event.
void readLines() {
  std::string line;
  char buffer[512];
  while (!g_stop) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return;  // end of input: the program goes on
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        line.push_back(buffer[i]);
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(g_linesLock);
        g_lines.push_back(line);
      }
      line.clear();
      eventPost(0, probe::kEvLine, 0);
    }
  }
}

void runLines() {
  for (;;) {
    std::string line;
    {
      std::lock_guard<std::mutex> lock(g_linesLock);
      if (g_lines.empty()) return;
      line = g_lines.front();
      g_lines.pop_front();
    }
    if (line.empty()) continue;
    std::string answer;
    if (probe::probeCommand(line, answer, g_quit)) {
      std::printf("vtclient: %s\n", line.c_str());
      if (!answer.empty()) std::printf("%s\n", answer.c_str());
    } else {
      std::fprintf(stderr, "vtclient: %s\n", answer.c_str());
    }
    std::fflush(stdout);
    std::fflush(stderr);
  }
}

void handleEvent(uint32_t event, uint32_t parameter) {
  if (event == probe::kEvLine) {
    runLines();
    return;
  }
  probe::probeBeforeEvent(event, parameter);
  ecu_ctrlExecuteEvents(event, parameter);
  probe::probeAfterEvent();
}

}  // namespace

int main(int argc, char** argv) {
  long port = 41264, identity = 0x5A5A, seconds = 0, mask = 200, keyArea = 0;
  long keyWidth = 60, keyHeight = 32;
  std::string host = "127.0.0.1", state, languages, poolFile, title = "sim-vtclient";
  long extraTexts = 0, accessCode = -1;
  bool allowLoad = true, firstRun = false, demoPool = false, openMenu = false;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    const bool hasValue = i + 1 < argc;
    auto bad = [&] {
      std::fprintf(stderr, "sim-vtclient: bad or missing value for %s\n", opt.c_str());
      return 2;
    };
    if (opt == "-h" || opt == "--help") {
      usage(argv[0]);
      return 0;
    } else if (opt == "--no-load") {
      allowLoad = false;
    } else if (opt == "--first-run") {
      firstRun = true;
    } else if (opt == "--demo-pool") {
      demoPool = true;
    } else if (opt == "--menu") {
      openMenu = true;
    } else if (!hasValue) {
      return bad();
    } else if (opt == "--port") {
      if (!number(argv[++i], 1, 65535, port)) return bad();
    } else if (opt == "--identity") {
      if (!number(argv[++i], 1, 0x1FFFFF, identity)) return bad();
    } else if (opt == "--seconds") {
      if (!number(argv[++i], 1, 86400, seconds)) return bad();
    } else if (opt == "--access-code") {
      if (!number(argv[++i], 0, 65535, accessCode)) return bad();
    } else if (opt == "--pool-mask") {
      if (!number(argv[++i], 1, 2000, mask)) return bad();
    } else if (opt == "--pool-key-area") {
      if (!number(argv[++i], 1, 0x7FFFFFFF, keyArea)) return bad();
    } else if (opt == "--pool-keys") {
      const char* text = argv[++i];
      if (std::sscanf(text, "%ldx%ld", &keyWidth, &keyHeight) != 2 || keyWidth < 1 || keyHeight < 1 ||
          keyWidth > 500 || keyHeight > 500)
        return bad();
    } else if (opt == "--extra-texts") {
      if (!number(argv[++i], 0, 20000, extraTexts)) return bad();
      demoPool = true;
    } else if (opt == "--title") {
      title = argv[++i];
      demoPool = true;
    } else if (opt == "--host") {
      host = argv[++i];
    } else if (opt == "--state") {
      state = argv[++i];
    } else if (opt == "--languages") {
      languages = argv[++i];
    } else if (opt == "--pool") {
      poolFile = argv[++i];
    } else {
      usage(argv[0]);
      return 2;
    }
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  probe::TProbePool pool;
  const TObjPoolDescriptor* descriptors = &pool.descriptor;
  uint16_t descriptorCount = 1;
  if (!poolFile.empty()) {
    std::string error;
    if (!probe::loadPoolFile(pool, poolFile, static_cast<uint16_t>(mask), static_cast<uint16_t>(keyWidth),
                             static_cast<uint16_t>(keyHeight), static_cast<uint32_t>(keyArea), error)) {
      std::fprintf(stderr, "sim-vtclient: %s\n", error.c_str());
      return 2;
    }
  } else if (demoPool) {
    probe::buildDemoPool(pool, title, static_cast<uint32_t>(extraTexts));
  } else {
    descriptors = kCorrimalPoolDescriptors;
    descriptorCount = static_cast<uint16_t>(kCorrimalPoolDescriptorCount);
    if (languages.empty()) languages = NOZZLE_POOL_LANGUAGE_DIR;
  }

  rtkInit();
  if (!state.empty()) filestoreSetFolder(state.c_str());
  if (!filestoreCreate() || datastoreInitEx(2) != DS_OK || !datastoreRegisterMemory(1, filestoreRead, filestoreWrite, 0) ||
      !datastoreRegisterFailedWrites(1, filestoreFailedWrites)) {
    std::fprintf(stderr, "sim-vtclient: the data store cannot be opened\n");
    return 1;
  }
  const uint32_t loaded = datastoreNvmemInit();
  if (loaded == DS_FRESH_VALUES) firstRun = true;
  if (!languages.empty()) xlateSetBasePath(languages);
  probe::menuStart(accessCode);

  eventSetHandler(handleEvent);
  conmanwsIsobusMux::conmanwsSetMuxServer(static_cast<uint32_t>(port), host.c_str());
  conmanwsIsobusMux::conmanwsCreate(1);
  vtcmdInit(1);
  op_ctrlSetPoolDescriptors(descriptors, descriptorCount);
  probe::TProbeOptions options;
  options.allowLoad = allowLoad;
  options.openMenu = openMenu;
  ecu_ctrlSetApplication(probe::probeApplication(options));
  if (!ecu_ctrlInit(firstRun, static_cast<uint32_t>(identity))) {
    std::fprintf(stderr, "sim-vtclient: the VT client did not start\n");
    return 1;
  }
  std::printf("vtclient: started, glenrick %s:%ld, pool of %u bytes, %u objects\n", host.c_str(), port,
              descriptors[0].poolSize, descriptors[0].objectCount);
  std::fflush(stdout);
  eventTimerStartPeriodic(2, probe::kEv100ms, 100);
  eventTimerStartPeriodic(2, probe::kEv1000ms, 1000);
  eventTimerStartPeriodic(2, probe::kEv500ms, 500);
  std::thread reader(readLines);

  const int32_t end = rtkTimeMs() + static_cast<int32_t>(seconds * 1000);
  while (!g_stop && !g_quit && (seconds == 0 || rtkTimeMsDiff(end, rtkTimeMs()) > 0)) {
    eventDispatch();
    datastoreUpdate();
    datastoreSave(false);
  }
  g_stop = true;
  commandDeleteObjectPool();
  eventTimerStopAll();
  reader.join();
  ecu_ctrlExit();
  datastoreSave(true);
  filestoreFlush();
  filestoreClose();
  std::printf("vtclient: stopped\n");
  std::fflush(stdout);
  // The network management's forwarding threads wait on queues that its own static state owns
  // and never stop: the process ends here, before static destruction pulls the queues away.
  std::_Exit(0);
}
