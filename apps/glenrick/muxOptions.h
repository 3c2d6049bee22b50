// glenrick's command line: the settings it fills, the option parser and the usage text.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr size_t MUX_FOLDER_SIZE = 1024;  // the folder field, terminating zero included

struct TMuxSettings {
  bool detach = true;
  int32_t serverPort = 41264;
  int32_t maxClients = 30;
  bool globalAccess = false;
  bool quiet = false;
  bool folderGiven = false;
  char folder[MUX_FOLDER_SIZE] = {};
  uint32_t canPort = 0;         // the CAN port layer's port (-i)
  uint32_t driverArgument = 0;  // handed to the SocketCAN driver; always the CAN port
};

// Parses the options "h?nGi:p:m:f:c:C:q" into settings, writing errors and the usage text to
// err. Valid -c and -C values go to the data link at once. Returns -1 to go on, otherwise the
// status to exit with (0 after -h, 1 for a bad option, a missing value, a port out of range or
// a folder longer than its field).
int muxParseOptions(int argc, char** argv, TMuxSettings& settings, FILE* err);
void muxUsage(const char* invocationName, const TMuxSettings& settings, FILE* err);
