// Eskdale, the flasher's command-line client: command line, starting the flasher server through
// start-stop-daemon when none answers, the flash request and the event loop while the console
// viewer shows the upload.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Hardware/src/client/flasherPeerCheck.h"
#include "Hardware/src/programs/signalRelay.h"
#include "Hardware/src/protocol/firmwareFolder.h"
#include "Hardware/src/protocol/flasherProtocol.h"
#include "apps/eskdale/consoleViewer.h"
#include "base/src/version/productInfo.h"
#include "base/src/version/suiteVersion.h"
#include "platform/linux/base/src/util/applicationName.h"
#include "platform/linux/base/src/util/commandRunner.h"
#include "protocol/ISO11783/base/src/events/evq.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

constexpr uint32_t EV_QUIT = 21;
constexpr int32_t kEventPollMs = 10;

struct TSettings {
  bool haveHexFile = false;
  std::string hexFile;
  int mode = 0;
  int address = 254;
  int serial = 0;
  int port = 41265;
  std::string host = "localhost";
  int interfaceIndex = 0;
  bool quitRequested = false;
};

TSettings settings;
// The signal that interrupted the program, 0 while none did.
std::atomic<int> interruptSignal{0};

void printUsage(const char* program) {
  std::fprintf(stderr,
               "Usage: %s [<option>]*\n"
               "  Available options:\n"
               "   -h / -?         Show this message\n"
               "   -u[hexfile]     Upload the indicated hex file\n"
               "   -m[mode]        'ISOStyle', 'KRCAN', 'NewModule', 'Global'\n"
               "   -a[address]     Address of the device\n"
               "   -n[serialnum]   Serial number of the device\n"
               "   -p[portnum]     Connect using the indicated port number\n"
               "   -s[host name]   name of the host computer where the server is running\n"
               "   -i[interface]   CAN interface index (0 => CAN0, 1=> CAN1, etc)\n"
               "   -v              Show version\n"
               " \n"
               "Default values:\n"
               "   hexfile         '%s'\n"
               "   mode            '%s'\n"
               "   address         0x%x\n"
               "   serialnum       %u\n"
               "   portnum         %i\n"
               "   host name       '%s'\n"
               "   interface       CAN%i\n",
               program, settings.haveHexFile ? settings.hexFile.c_str() : "Null",
               CANFlasher::modeOptionName(static_cast<uint32_t>(settings.mode)), static_cast<unsigned>(settings.address),
               static_cast<unsigned>(settings.serial), settings.port, settings.host.c_str(), settings.interfaceIndex);
}

// A whole decimal number (or hexadecimal with "0x" when hexAllowed) within [low, high].
bool parseNumber(const char* text, bool hexAllowed, long long low, long long high, long long& value) {
  const bool hex = hexAllowed && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (*text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(hex ? text + 2 : text, &end, hex ? 16 : 10);
  return errno == 0 && end != (hex ? text + 2 : text) && *end == '\0' && value >= low && value <= high;
}

[[noreturn]] void refuseOption(const char* what, const char* text) {
  std::fprintf(stderr, "Invalid %s: %s\n", what, text);
  std::exit(1);
}

void parseOptions(int argc, char** argv) {
  opterr = 0;
  long long value = 0;
  for (int c; (c = getopt(argc, argv, "h?u:m:a:n:p:s:i:v")) != -1;) {
    switch (c) {
      case 'h':
        printUsage(argv[0]);
        std::exit(0);
      case 'u':
        settings.haveHexFile = true;
        settings.hexFile = optarg;
        break;
      case 'm':
        settings.mode = static_cast<int>(CANFlasher::modeFromOptionName(optarg));
        break;
      case 'a':
        if (!parseNumber(optarg, true, 0, 0x7FFFFFFF, value)) refuseOption("address", optarg);
        settings.address = static_cast<int>(value);
        break;
      case 'n':
        if (!parseNumber(optarg, false, -0x80000000LL, 0xFFFFFFFFLL, value)) refuseOption("serial number", optarg);
        settings.serial = static_cast<int>(static_cast<uint32_t>(value));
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
      case 's':
        settings.host = optarg;
        break;
      case 'i':
        if (!parseNumber(optarg, false, 0, 0x7FFFFFFF, value)) refuseOption("CAN interface index", optarg);
        settings.interfaceIndex = static_cast<int>(value);
        break;
      case 'v':
        std::printf("%s\n", suiteVersionLabel().c_str());
        std::fflush(stdout);
        break;
      default:
        printUsage(argv[0]);
        std::exit(1);
    }
  }
}

void handleShutDownSignal(int signal) { CANFlasher::TSignalRelay::relay(signal); }

void eskdaleEventHandler(uint32_t event, uint32_t) {
  if (event == EV_QUIT) settings.quitRequested = true;
}

// Makes sure a server answers on the configured port, starting one when none does.
bool startServerApplication(CANFlasher::CANFlasherClient& client, int interfaceIndex) {
  if (client.connectOnce()) return true;
  // An argument vector, no shell: nothing in the path (from HOME) or the numbers can become a
  // command of its own.
  const std::vector<std::string> command = {"start-stop-daemon", "-n", "fenwold", "-a", client.serverApplicationPath(),
                                            "-S", "--", "-q", "-i", std::to_string(interfaceIndex), "-p",
                                            std::to_string(client.getPort())};
  const libbase::TCommandResult result = libbase::runCommand(command);
  if (!result.succeeded()) {
    if (result.started) {
      std::fprintf(stderr, "system(): start-stop-daemon ended with status %d\n", result.exitStatus);
    } else {
      std::fprintf(stderr, "system(): start-stop-daemon could not be run\n");
    }
  }
  ::sync();
  if (!result.succeeded()) return false;
  threadfunc::sleep(100);
  return client.connect();
}

}  // namespace

int main(int argc, char** argv) {
  setApplicationName("eskdale");
  productSetName("Eskdale");
  parseOptions(argc, argv);
  if (!CANFlasher::isLoopbackHost(settings.host)) {
    std::fprintf(stderr, "Host '%s' is not this machine: the flasher server is reached on loopback only\n",
                 settings.host.c_str());
    return 1;
  }

  if (!CANFlasher::TSignalRelay::install(handleShutDownSignal)) {
    std::perror("setting up termination signal");
    std::exit(1);
  }
  evqInit(EVQ_POLLED);
  evqRegisterHandler(eskdaleEventHandler);
  if (!settings.haveHexFile) return 0;

  CANFlasher::TSignalRelay relay([](int signal) {
    std::printf("Eskdale: handleShutDownSignal( %i )\n", signal);
    std::fflush(stdout);
    interruptSignal.store(signal);
    evqPost(0, EV_QUIT, 0);
  });
  // The viewer ends the program from the client's receive thread through the event loop.
  auto viewer = std::make_unique<CANFlasher::consoleViewer>(settings.port, settings.host.c_str(),
                                                            [] { evqPost(0, EV_QUIT, 0); });

  if (!startServerApplication(*viewer, settings.interfaceIndex)) {
    std::fprintf(stderr, "Unable to start server application\n");
    viewer.reset();
    return 1;
  }

  const int result = viewer->startFlash(static_cast<uint32_t>(settings.mode), static_cast<uint32_t>(settings.address),
                                        static_cast<uint32_t>(settings.serial), settings.hexFile);
  switch (result) {
    case CANFlasher::CANFlasherClient::FlashStarted:
      break;
    case CANFlasher::CANFlasherClient::FlashFileNotFound:
      std::fprintf(stderr, "Unable to find specified file\n");
      break;
    case CANFlasher::CANFlasherClient::FlashInvalidAddress:
      std::fprintf(stderr, "Invalid address\n");
      break;
    case CANFlasher::CANFlasherClient::FlashNoServer:
      std::fprintf(stderr, "Unable to locate server application: '%s\n", viewer->serverApplicationPath().c_str());
      break;
    default:
      std::fprintf(stderr, "The hex file is larger than any firmware image (%llu bytes at most)\n",
                   static_cast<unsigned long long>(CANFlasher::kMaxFirmwareFileBytes));
      break;
  }
  if (result != CANFlasher::CANFlasherClient::FlashStarted) {
    viewer.reset();
    return 1;
  }

  // The event queue of this program is polled.
  while (!settings.quitRequested) {
    if (evqProcess() == 0) threadfunc::sleep(kEventPollMs);
  }
  // A script tells the outcome from the status: 0 only for Done, 1 for a failed upload or a
  // locked server, 128 + the signal for an interrupted one.
  const bool ended = viewer->hasEnded();
  const uint32_t finalState = viewer->endState().state;
  viewer.reset();
  if (!ended) return 128 + interruptSignal.load();
  return finalState == CANFlasher::StateDone ? 0 : 1;
}
