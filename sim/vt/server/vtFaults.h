// Misbehaviour on request: the ways the test VT can fail a working set, set by command or script while it runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace SimVt {

struct TEoopFault {
  bool active = false;
  uint8_t errorCodes = 0x01;
  uint16_t faultyId = 0xFFFF;
  uint16_t parentId = 0xFFFF;
  uint8_t poolErrorCodes = 0x04;
};

struct TVtFaults {
  uint32_t delayMs = 0;              // every answer after this delay
  bool noCommandResponse = false;    // change commands and ESC unanswered
  bool noResponse = false;           // nothing answered at all
  std::map<uint8_t, uint32_t> drop;  // function code: this many of its messages unanswered
  bool wrongCode = false;            // change commands answered with another function code
  bool refuseMemory = false;         // Get Memory: "not enough memory"
  int loadVersionError = -1;         // Load Version answered with these error codes (-1: as it goes)
  TEoopFault eoop;                   // End of Object Pool answered with these codes
  uint32_t busyMs = 0;               // busy parsing this long before the End of Object Pool answer
  bool silent = false;               // no VT Status

  // A fault command ("delay 100", "drop 168 2", "eoop 1 300 100 2", "eoop off" ...); false with
  // the reason when it is not one.
  bool apply(const std::string& line, std::string& error);
  // The settings in force, for "faults".
  std::string describe() const;
};

}  // namespace SimVt
