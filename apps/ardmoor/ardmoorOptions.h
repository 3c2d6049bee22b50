// The controller service's command line: the options record, its parser and the usage text.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace Ardmoor {

struct TArdmoorOptions {
  bool quiet = false;
  bool redirect = false;
  std::string redirectFolder = "./";
  bool unitTest = false;
  bool globalAccess = false;
  std::array<std::string, 2> interfaces{{"can0", "can1"}};  // left, right
  std::string programName = "ardmoor";
  std::string platformName = "desktop";
  int32_t platformRevision = 0;
  uint32_t modifiers = 0;  // bit 0: dump the spot-spray TCP traffic
  bool detach = true;
  int32_t port = 41270;
  int32_t maxClients = 2;
  int32_t testCase = -1;
  bool threadMessages = false;  // -T
  int unitTestArgument = 0;     // index of the first argument left to the unit-test framework
};

// Parses the options in command-line order. Returns -1 when the service is to start (or the unit
// tests to run), otherwise the exit status of an option that ends the program (-h, -v, a bad -p
// or -t), after its text went to out and err.
int parseOptions(int argc, char** argv, TArdmoorOptions& options, std::ostream& out, std::ostream& err);
void usage(const TArdmoorOptions& options, std::ostream& out);

}  // namespace Ardmoor
