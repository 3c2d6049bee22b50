// The controller service's options: getopt over "b:P:R:Ghi:np:m:qr:t:Tuv", each option applied
// as it is met, and the usage text with the current defaults.
#include "apps/ardmoor/ardmoorOptions.h"

#include <getopt.h>

#include <cstdlib>
#include <ostream>

#include "base/src/version/suiteVersion.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

namespace {

bool allDigits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

// "l1" -> left "can1"; "rvcan0" -> right "vcan0"; anything else changes nothing.
void interfaceOption(const std::string& argument, TArdmoorOptions& options) {
  if (argument.size() < 2) return;
  const char side = argument[0];
  if (side != 'l' && side != 'r') return;
  const std::string rest = argument.substr(1);
  std::string name;
  if (allDigits(rest))
    name = "can" + rest;
  else if ((rest.compare(0, 3, "can") == 0 && rest.size() > 3) || (rest.compare(0, 4, "vcan") == 0 && rest.size() > 4))
    name = rest;
  else
    return;
  options.interfaces[side == 'l' ? 0 : 1] = name;
}

}  // namespace

int parseOptions(int argc, char** argv, TArdmoorOptions& options, std::ostream& out, std::ostream& err) {
  optind = 0;  // a fresh scan each time (glibc), also when parsed more than once in a process
  opterr = 1;
  int c;
  while ((c = ::getopt(argc, argv, "b:P:R:Ghi:np:m:qr:t:Tuv")) != -1) {
    const std::string argument = optarg != nullptr ? optarg : "";
    switch (c) {
      case 'b':
        if (argument == "dumpTCP") options.modifiers |= 1u;
        break;
      case 'P':
        options.platformName = argument;
        break;
      case 'R':
        options.platformRevision = std::atoi(argument.c_str());
        break;
      case 'G':
        options.globalAccess = true;
        break;
      case 'h':
        usage(options, out);
        return 0;
      case 'i':
        interfaceOption(argument, options);
        break;
      case 'n':
        options.detach = false;
        break;
      case 'p': {
        const bool valid = !argument.empty() && argument.size() <= 5 && allDigits(argument) &&
                           std::atoi(argument.c_str()) >= 2000 && std::atoi(argument.c_str()) <= 65535;
        if (!valid) {
          err << "Invalid argument: -p " << argument << std::endl;
          usage(options, out);
          return 1;
        }
        options.port = std::atoi(argument.c_str());
        break;
      }
      case 'm': {
        const int count = std::atoi(argument.c_str());
        if (count < 1 || count > 100) {
          // The count stays as it was.
          err << "Invalid number of clients: " << argument << std::endl;
          err << "Valid range              : [1..100]" << std::endl;
        } else {
          options.maxClients = count;
        }
        break;
      }
      case 'q':
        options.quiet = true;
        break;
      case 'r':
        options.redirectFolder = argument;
        options.redirect = true;
        break;
      case 't':
        if (argument.size() > 1 || !allDigits(argument)) {
          err << "Invalid argument: -t " << argument << std::endl;
          usage(options, out);
          return 1;
        }
        options.testCase = argument.empty() ? 0 : argument[0] - '0';
        break;
      case 'T':
        options.threadMessages = true;
        threadfunc::quietOff();
        break;
      case 'u':
        options.unitTest = true;
        options.unitTestArgument = optind;
        return -1;
      case 'v':
        if (suiteIsTagged())
          out << "Version: " << suiteVersionMajor() << "." << suiteVersionMinor() << std::endl;
        else
          out << "Version: development" << std::endl;
        return 0;
      default:
        break;  // getopt has said what was wrong
    }
  }
  if (options.quiet && options.redirect) {
    options.quiet = false;
    out << "Suppressed argument: -q" << std::endl;
  }
  return -1;
}

void usage(const TArdmoorOptions& o, std::ostream& out) {
  out << "usage: " << o.programName << " [ OPTIONS ] INTERFACE INTERFACE\n"
      << "\n"
      << "OPTIONS:\n"
      << "  -b <modifier>    Behavioral modifier\n"
      << "                   Valid values for <modifier>:\n"
      << "                     dumpTCP  : Dump all messages to/from the spot spray TCP socket\n"
      << "  -P <platform>    Hardware platform software is running on\n"
      << "                   Use 'desktop' for the linux desktop platform\n"
      << "                   Use 'vantry' for the TAM3517 platform\n"
      << "  -R <revision>    Revision of the hardware platform\n"
      << "  -G               Global access. Allows connection from remote clients.\n"
      << "  -h               Show this message\n"
      << "  -n               Don't detach\n"
      << "  -i l<CAN if>     Set CAN interface for left boom network. <CAN if> is integer\n"
      << "  -i r<CAN if>     Set CAN interface for right boom network. <CAN if> is integer\n"
      << "  -p <portnum>     Connect using 'portnum' [65535:2000]\n"
      << "  -m <max clients> Max number of clients that can connect to this server\n"
      << "  -q               Quiet.  Mute stdout and stderr\n"
      << "  -r <path>        Redirect stdout and stderr to files in 'path'\n"
      << "  -t <test>        Run 'test' [1:9]\n"
      << "  -T               Enable thread creation debug info.\n"
      << "  -u               Enable the unittest framework.\n"
      << "                     Note: options listed after -u on the command line, will only be\n"
      << "                           handled by the doctext context - not by the application.\n"
      << "                     doctest options shall be prefixed by -dt. E.g. -dt-help -dt-ltc\n"
      << "  -v               Show version information\n"
      << "\n"
      << "Defaults:\n"
      << "  platform        " << o.platformName << "\n"
      << "  revision        " << o.platformRevision << "\n"
      << "  portnum         " << o.port << "\n"
      << "  max clients     " << o.maxClients << "\n"
      << "\n"
      << std::flush;
}

}  // namespace Ardmoor
