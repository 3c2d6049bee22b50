// Corrimal's option parser and usage text.
#include "apps/corrimal/main/corrimalOptions.h"

#include <getopt.h>

#include <cstdlib>

void usage(const char* programName, const TCorrimalSettings& s, FILE* err) {
  std::fprintf(err,
               "Usage: %s [<option>]*\n"
               "  Available options:\n"
               "   -h / -?         Show this message\n"
               "   -n              Don't detach\n"
               "   -m[portnum]     Connect to ISOBUS-Muxer at the indicated port number\n"
               "   -s[host name]   name of the host computer where the ISOBUS-Muxer is running\n"
               "   -l[portnum]     Connect to Ardmoor at the indicated port number\n"
               "   -L[host name]   name of the host computer where Ardmoor is running\n"
               "   -f[folder]      The debug printouts will be redirected to files in 'folder'.\n"
               "   -q              Quiet. No text output to stdout/debug log file\n"
               "   -u              Enable the unittest framework.\n"
               "                     Note: options listed after -u on the command line, will only be\n"
               "                           handled by the doctext context - not by the application.\n"
               "                     doctest options shall be prefixed by -dt. E.g. -dt-help -dt-ltc\n"
               "   -v              Verbose. Additional text output to debug log file\n"
               " \n"
               "Default values:\n"
               "   glenrick portnum   %d\n"
               "   glenrick host name %s\n"
               "   ardmoor portnum   %d\n"
               "   ardmoor host name %s\n"
               "   folder           %s\n",
               programName != nullptr ? programName : "corrimal", static_cast<int>(s.muxPort), s.muxHost.c_str(),
               static_cast<int>(s.ardmoorPort), s.ardmoorHost.c_str(), s.hasFolder ? s.folder.c_str() : "");
}

namespace {

// A port as atoi reads it ("abc" is 0, "3000x" is 3000), without its overflow; false, with the
// two lines on err, outside the valid range.
bool readPort(const char* text, int32_t& port, FILE* err) {
  const long value = std::strtol(text, nullptr, 10);
  if (value < kCorrimalPortMin || value > kCorrimalPortMax) {
    std::fprintf(err, "Invalid port number: %s\nValid range        : [%d..%d]\n", text, kCorrimalPortMin,
                 kCorrimalPortMax);
    return false;
  }
  port = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int parseOptions(int argc, char** argv, TCorrimalSettings& s, FILE* err) {
  opterr = 0;
  optind = 0;  // a full new scan, also when called again
  const char* name = argc > 0 ? argv[0] : nullptr;
  for (;;) {
    // "+": no permutation, so that the words after -u stay where they are for the test context.
    const int option = getopt(argc, argv, "+h?nm:s:l:L:f:quv");
    if (option == -1) return -1;
    switch (option) {
      case 'h':
        usage(name, s, err);
        return 0;
      case 'n': s.detach = false; break;
      case 'q': s.quiet = true; break;
      case 'v': s.verbose = true; break;
      case 'u':
        s.unitTest = true;
        return -1;
      case 'm':
        if (!readPort(optarg, s.muxPort, err)) return 1;
        break;
      case 'l':
        if (!readPort(optarg, s.ardmoorPort, err)) return 1;
        break;
      case 's': s.muxHost = optarg; break;
      case 'L': s.ardmoorHost = optarg; break;
      case 'f':
        s.hasFolder = true;
        s.folder = optarg;
        break;
      default:  // -?, an unknown option, or an option without its value
        usage(name, s, err);
        return 1;
    }
  }
}
