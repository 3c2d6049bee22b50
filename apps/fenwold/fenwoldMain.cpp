// Fenwold, the CAN flasher server: command line, detaching and log files, the CAN port, the event
// loop with the server's and the signal handler's events, and the orderly stop.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Hardware/src/programs/signalRelay.h"
#include "apps/fenwold/fenwoldCanPort.h"
#include "apps/fenwold/fenwoldEvents.h"
#include "apps/fenwold/fenwoldServer.h"
#include "base/src/version/productInfo.h"
#include "platform/linux/base/src/util/applicationName.h"
#include "protocol/ISO11783/base/src/events/evq.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

namespace {

constexpr int kDefaultPort = 41265;
constexpr int kClientSlots = 5;

struct TSettings {
  int interfaceIndex = 0;
  int port = kDefaultPort;
  std::string logFolder;
  bool detach = true;
  bool quiet = false;
  bool stopWhenIdle = true;
  bool quitRequested = false;
  // The last client left during an upload: the server stops once the upload has ended.
  bool stopPending = false;
};

TSettings settings;
std::atomic<CANFlasher::CANFlasherServer_VLevents*> theServer{nullptr};

void printUsage(const char* program) {
  std::fprintf(stderr,
               "Usage: %s [<option>]*\n"
               "  Available options:\n"
               "   -h / -?         Show this message\n"
               "   -n              Don't detach\n"
               "   -G              Global access. Allows connection from remote clients.\n"
               "   -i[interface]   CAN interface index (0 => CAN0, 1=> CAN1, etc)\n"
               "   -p[portnum]     Connect using the indicated port number\n"
               "   -f[folder]      If we are detaching and not quiet (neither -n nor -q are given),\n"
               "                   then debug info will be redirected to files in 'folder'.\n"
               "   -q              Quiet. No text output to stdout/debug log file\n"
               " \n"
               "Default values:\n"
               "   interface       %i\n"
               "   portnum         %i\n"
               "   folder          %s\n",
               program, settings.interfaceIndex, settings.port, settings.logFolder.c_str());
}

void parseOptions(int argc, char** argv) {
  opterr = 0;
  for (int c; (c = getopt(argc, argv, "h?nGi:p:f:q")) != -1;) {
    switch (c) {
      case 'h':
        printUsage(argv[0]);
        std::exit(0);
      case 'n':
        settings.detach = false;
        break;
      case 'G':
        // The flasher protocol has no authentication: a server open to the network would let any
        // host on it write firmware into the sprayer's modules.
        std::fprintf(stderr,
                     "Global access (-G) is not available: the flasher server accepts connections from "
                     "this machine only.\n");
        std::exit(1);
      case 'i':
        settings.interfaceIndex = fenwold::parseInterface(optarg);
        if (settings.interfaceIndex < 0) {
          std::fprintf(stderr, "Invalid CAN interface: %s\n", optarg);
          std::exit(1);
        }
        break;
      case 'p': {
        const long port = std::strtol(optarg, nullptr, 10);
        if (port < 2000 || port > 65535) {
          std::fprintf(stderr, "Invalid port number: %s\nValid range        : [2000..65535]\n", optarg);
          std::exit(1);
        }
        settings.port = static_cast<int>(port);
        break;
      }
      case 'f':
        settings.logFolder = optarg;
        break;
      case 'q':
        settings.quiet = true;
        break;
      default:
        printUsage(argv[0]);
        std::exit(1);
    }
  }
}

void detach() {
  if (!settings.quiet) {
    std::printf("Detaching CAN-Flasher process - PID %i\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
  }
  if (::daemon(1, 0) != 0) {
    std::perror("detaching from ctty");
    std::exit(1);
  }
  if (settings.quiet) {
    if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout) ||
        !std::freopen("/dev/null", "w", stderr)) {
      // Nothing is left to report it on.
    }
    return;
  }
  if (settings.logFolder.empty()) return;
  char name[4096];
  const int pid = static_cast<int>(::getpid());
  std::snprintf(name, sizeof name, "%s/DOREZUdezez_%04i.err", settings.logFolder.c_str(), pid);
  if (!std::freopen(name, "w", stderr)) {
    // The log file is lost; the process carries on.
  }
  std::snprintf(name, sizeof name, "%s/DOREZUdezez_%04i.log", settings.logFolder.c_str(), pid);
  if (!std::freopen(name, "w", stdout)) {
    std::fprintf(stderr, "Fenwold: cannot open %s\n", name);
  }
}

// While a stop waits for the running upload, asks the main thread to look again every 200 ms.
class StopCheck : public threadfunc::TTimerBase {
public:
  StopCheck() : TTimerBase(200) {}
  ~StopCheck() override { detachTimer(); }
  void onTimeout() override { fenwold::postEvent(fenwold::EV_CHECK_STOP); }
};
StopCheck* stopCheck = nullptr;

// The server has no client left. A module in the middle of an upload is never left in its boot
// loader without an image: the upload ends (Done or an error state) before the server stops,
// unless a new client has come by then.
void stopWhenNoClients() {
  CANFlasher::CANFlasherServer_VLevents* server = theServer.load();
  if (server != nullptr && CANFlasher::isBusyState(server->uploadState().state)) {
    if (!settings.stopPending) {
      std::printf("Fenwold: the last client has gone during an upload; stopping once it has ended\n");
      std::fflush(stdout);
      settings.stopPending = true;
      if (stopCheck != nullptr) stopCheck->startPeriodic();
    }
    return;
  }
  settings.stopPending = false;
  if (stopCheck != nullptr) stopCheck->stop();
  if (server != nullptr && server->getClientCount() > 0) return;
  settings.quitRequested = true;
}

// The signal handler only hands the signal to the relay thread, which prints and posts.
void HandleControlC(int signal) { CANFlasher::TSignalRelay::relay(signal); }

void flasherEventHandler(uint32_t event, uint32_t parameter) {
  switch (event) {
    case fenwold::EV_QUIT:
      settings.quitRequested = true;
      return;
    case fenwold::EV_NO_CLIENTS:
      if (settings.stopWhenIdle) stopWhenNoClients();
      return;
    case fenwold::EV_CHECK_STOP:
      if (settings.stopPending) stopWhenNoClients();
      return;
    case fenwold::EV_STOP_WHEN_IDLE:
      settings.stopWhenIdle = true;
      return;
    default:
      if (CANFlasher::CANFlasherServer_VLevents* server = theServer.load()) server->handleEvent(event, parameter);
      return;
  }
}

}  // namespace

namespace fenwold {
bool postEvent(uint32_t event) { return evqPost(0, event, 0); }
}  // namespace fenwold

int main(int argc, char** argv) {
  setApplicationName("fenwold");
  productSetName("Fenwold");
  parseOptions(argc, argv);
  if (settings.detach) detach();

  std::printf("%s %s Version %s\n", productGetCompanyName(), productGetName(), productGetVersionString());
  std::fflush(stdout);

  if (!CANFlasher::TSignalRelay::install(HandleControlC)) {
    std::perror("setting up termination signal");
    std::exit(1);
  }
  rtkTimeMs();

  std::string error;
  if (!fenwold::initCanPort(settings.interfaceIndex, error)) {
    std::printf("Fenwold reports: Error Initiating CAN-port\n");
    std::fflush(stdout);
    std::fprintf(stderr, "Fenwold: %s\n", error.c_str());
    return 1;
  }
  fenwold::TCanPortLink link(settings.interfaceIndex);

  evqInit(EVQ_LIST);
  evqRegisterHandler(flasherEventHandler);
  CANFlasher::TSignalRelay relay([](int signal) {
    std::printf("Fenwold: HandleControlC( %i )\n", signal);
    std::fflush(stdout);
    fenwold::postEvent(fenwold::EV_QUIT);
  });

  StopCheck check;
  stopCheck = &check;
  auto* server = new CANFlasher::CANFlasherServer_VLevents(settings.interfaceIndex, settings.port, kClientSlots, link);
  theServer = server;
  server->startServer(false);
  std::printf("Fenwold is running\n");
  std::fflush(stdout);

  while (!settings.quitRequested) evqProcess();

  check.stop();
  stopCheck = nullptr;
  // The server closes the CAN port and joins its threads before it goes.
  delete theServer.exchange(nullptr);
  std::printf("Fenwold is shutting down\n");
  std::fflush(stdout);
  return 0;
}
