// Bellhaven's command line: the settings it fills, the option parser and the usage text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct TBridgeSettings {
  bool detach = true;
  int32_t muxPort = 41264;
  std::string muxHost = "127.0.0.1";
  int32_t controllerPort = 41270;  // the controller service's Dunmere port on 127.0.0.1
  bool quiet = false;
};

// Parses the options "h?nm:s:ql:" in order into settings, writing errors and the usage text to err.
// Returns -1 to go on, otherwise the status to exit with: 0 after -h, 1 for another option
// letter, a missing value or a port outside 2000..65535 (tested at each -m and -l as it is read).
int bridgeParseOptions(int argc, char** argv, TBridgeSettings& settings, FILE* err);
void bridgeUsage(const char* invocationName, const TBridgeSettings& settings, FILE* err);
