// glenrick's option parser and usage text.
#include "apps/glenrick/muxOptions.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"

namespace {

// A decimal number, the whole text of it; false for anything else (so "3000x" is no port).
bool readNumber(const char* text, long* value) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = number;
  return true;
}

bool inRange(const char* text, long low, long high, long* value) {
  return readNumber(text, value) && *value >= low && *value <= high;
}

}  // namespace

void muxUsage(const char* invocationName, const TMuxSettings& s, FILE* err) {
  std::fprintf(err,
               "Usage: %s [<option>]*\n"
               "  Available options:\n"
               "   -h / -?         Show this message\n"
               "   -n              Don't detach\n"
               "   -G              Global access. Allows connection from remote clients.\n"
               "   -i[interface]   CAN interface index (0 => can0, 1=> can1, etc; v0 => vcan0, v1 => vcan1, etc)\n"
               "   -p[portnum]     Connect using the indicated port number\n"
               "   -m[max clients] Max number of clients that can connect to this server\n"
               "   -f[folder]      If we are detaching and not quiet (neither -n nor -q are given),\n"
               "                   then debug info will be redirected to files in 'folder'.\n"
               "   -c[maxCtsTP]    Set the maximum number of data packets that will be allowed by \n"
               "                   a TP CTS (Clear To Send).\n"
               "   -C[maxCtsETP]   Set the maximum number of data packets that will be allowed by \n"
               "                   an ETP CTS (Clear To Send).\n"
               "   -q              Quiet. No text output to stdout/debug log file\n"
               " \n"
               "Default values:\n"
               "   interface       %u\n"
               "   portnum         %d\n"
               "   max clients     %d\n"
               "   folder          %s\n",
               invocationName != nullptr ? invocationName : "glenrick", static_cast<unsigned>(s.canPort),
               static_cast<int>(s.serverPort), static_cast<int>(s.maxClients), s.folder);
}

int muxParseOptions(int argc, char** argv, TMuxSettings& s, FILE* err) {
  opterr = 0;
  optind = 0;  // a full new scan, also when called again
  const char* name = argc > 0 ? argv[0] : nullptr;
  for (;;) {
    const int option = getopt(argc, argv, "h?nGi:p:m:f:c:C:q");
    if (option == -1) return -1;
    long value = 0;
    switch (option) {
      case 'h':
        muxUsage(name, s, err);
        return 0;
      case 'n':
        s.detach = false;
        break;
      case 'G':
        s.globalAccess = true;
        break;
      case 'q':
        s.quiet = true;
        break;
      case 'i': {
        // An interface text the driver does not know leaves a port the port layer refuses.
        const int32_t port = socketCanPortFromOption(optarg);
        s.canPort = static_cast<uint32_t>(port);
        s.driverArgument = s.canPort;
        break;
      }
      case 'p':
        if (!inRange(optarg, 2000, 65535, &value)) {
          std::fprintf(err, "Invalid port number: %s\nValid range        : [2000..65535]\n", optarg);
          return 1;
        }
        s.serverPort = static_cast<int32_t>(value);
        break;
      case 'm':
        if (!inRange(optarg, 1, 100, &value)) {
          std::fprintf(err, "Invalid number of clients: %s\nValid range              : [1..100]\n", optarg);
        } else {
          s.maxClients = static_cast<int32_t>(value);
        }
        break;
      case 'c':
      case 'C':
        if (!inRange(optarg, 16, 255, &value)) {
          std::fprintf(err, "Invalid number of packets: %s\nValid range              : [16..255]\n", optarg);
        } else if (option == 'c') {
          datalinkSetTpMaxCts(static_cast<uint32_t>(value));
        } else {
          datalinkSetEtpMaxCts(static_cast<uint32_t>(value));
        }
        break;
      case 'f': {
        const size_t length = std::strlen(optarg);
        if (length >= MUX_FOLDER_SIZE) {
          std::fprintf(err, "Invalid folder: %zu characters, at most %zu\n", length, MUX_FOLDER_SIZE - 1);
          return 1;
        }
        std::memcpy(s.folder, optarg, length + 1);
        s.folderGiven = true;
        break;
      }
      default:  // -?, an unknown option, or an option without its value
        muxUsage(name, s, err);
        return 1;
    }
  }
}
