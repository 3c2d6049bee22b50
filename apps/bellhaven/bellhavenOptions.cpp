// Bellhaven's option parser and usage text.
#include "apps/bellhaven/bellhavenOptions.h"

#include <getopt.h>

#include <cstdlib>

void bridgeUsage(const char* invocationName, const TBridgeSettings& s, FILE* err) {
  std::fprintf(err,
               "Usage: %s [<option>]*\n"
               "  Available options:\n"
               "   -h / -?         Show this message\n"
               "   -n              Don't detach\n"
               "   -m[portnum]     Connect to ISOBUS-Muxer at the indicated port number\n"
               "   -s[host name]   name of the host computer where the ISOBUS-Muxer is running\n"
               "   -q              Quiet. No text output to stdout/debug log file\n"
               "   -l[portnum]     Connect to the controller service at the indicated port number\n"
               " \n"
               "Default values:\n"
               "   portnum         %d\n"
               "   host name       %s\n"
               "   controller port %d\n",
               invocationName != nullptr ? invocationName : "bellhaven", static_cast<int>(s.muxPort),
               s.muxHost.c_str(), static_cast<int>(s.controllerPort));
}

namespace {

// Read as atoi reads it ("abc" is 0, "3000x" is 3000), without its overflow; false with the
// error line for a port outside 2000..65535.
bool readPort(const char* text, int32_t& port, FILE* err) {
  const long value = std::strtol(text, nullptr, 10);
  if (value < 2000 || value > 65535) {
    std::fprintf(err, "Invalid port number: %s\nValid range        : [2000..65535]\n", text);
    return false;
  }
  port = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int bridgeParseOptions(int argc, char** argv, TBridgeSettings& s, FILE* err) {
  opterr = 0;
  optind = 0;  // a full new scan, also when called again
  const char* name = argc > 0 ? argv[0] : nullptr;
  for (;;) {
    const int option = getopt(argc, argv, "h?nm:s:ql:");
    if (option == -1) return -1;
    switch (option) {
      case 'h':
        bridgeUsage(name, s, err);
        return 0;
      case 'n':
        s.detach = false;
        break;
      case 'q':
        s.quiet = true;
        break;
      case 'm':
        if (!readPort(optarg, s.muxPort, err)) return 1;
        break;
      case 'l':
        if (!readPort(optarg, s.controllerPort, err)) return 1;
        break;
      case 's':
        s.muxHost = optarg;
        break;
      default:  // -?, an unknown option, or -m / -s / -l without its value
        bridgeUsage(name, s, err);
        return 1;
    }
  }
}
