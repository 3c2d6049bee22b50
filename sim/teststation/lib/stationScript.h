// Scripts of the test station: the commands it sends to kestrun and the answers it expects.
//
// One step per line; "#" starts a comment; numbers are hexadecimal ("0x" optional):
//   connect [ms]                 send the identification until it is answered (default 10000 ms)
//   send CODE [BYTE...]          a request frame with its checksum
//   send-bad-checksum CODE [BYTE...]
//   send-raw BYTE...             bytes as they are
//   status CODE [ms]             the next two bytes are this status (default 3000 ms)
//   reply CODE [BYTE...]         the next frame is this reply ("??" matches any byte); its sum is checked
//   silence MS                   nothing arrives for that long (decimal)
//   wait MS                      pause (decimal)
//   signal NAME                  create the file NAME in the signal folder
//   wait-file NAME [ms]          wait until the file NAME exists in the signal folder (default 10000 ms)
#pragma once

#include "sim/teststation/lib/stationLink.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace teststation {

struct TStep {
  int line = 0;
  std::string text;
  std::string verb;
  std::vector<std::string> words;
};

// Parses a script; false with the first bad line in the error.
bool parseScript(const std::string& text, std::vector<TStep>* steps, std::string* error);

// Runs the steps on the link until one fails, reporting each on the stream; true when all passed.
bool runScript(TStationLink& link, const std::vector<TStep>& steps, const std::string& signalFolder,
               std::ostream& report);

}  // namespace teststation
