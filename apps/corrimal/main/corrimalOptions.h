// Corrimal's command line: the start-up settings, the option parser and the usage text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct TCorrimalSettings {
  bool detach = true;
  bool quiet = false;
  bool verbose = false;  // read by nothing: -v changes no output
  bool unitTest = false;
  int32_t muxPort = 41264;
  std::string muxHost = "127.0.0.1";
  int32_t ardmoorPort = 41270;
  std::string ardmoorHost = "127.0.0.1";
  bool hasFolder = false;  // -f given (or "." after detaching)
  std::string folder;
};

constexpr int32_t kCorrimalPortMin = 2000;
constexpr int32_t kCorrimalPortMax = 65535;

// Reads the options in command-line order into the settings. -1: start the program (or, with
// unitTest set, the unit-test context with the words after -u). Otherwise the process's exit
// code: 0 after -h, 1 after -?, an unknown option, an option without its value or an invalid
// port; the usage text or the port lines have gone to err.
int parseOptions(int argc, char** argv, TCorrimalSettings& settings, FILE* err);

// The usage text, with the current values of the settings.
void usage(const char* programName, const TCorrimalSettings& settings, FILE* err);
