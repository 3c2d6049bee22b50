// Helpers of the request-sequence tests: what reached the recording controller since a mark,
// made certain by a round trip of a harmless request (1001) after the requests under test.
#pragma once

#include <string>
#include <vector>

#include "apps/corrimal/tests/corrimalAppRig.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"

namespace corrimaltest {

// Every request the controller received up to now, in order, without the round-trip marks.
inline std::vector<std::string> settledRequests() {
  TRecordingController& c = controller();
  const std::size_t marks = c.requests(1001).size();
  dunmereClientObj().requestPulsaraReady();
  REQUIRE(waitUntil([&] { return c.requests(1001).size() > marks; }));
  std::vector<std::string> out;
  for (const std::string& l : c.lines())
    if (l != "1001") out.push_back(l);
  return out;
}

// The requests as one text, for the failure messages.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : " | ") + l;
  return out;
}

inline std::string requestByte(uint16_t id, uint8_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u %02X", static_cast<unsigned>(id), value);
  return text;
}

// The 32-bit value of a "id payload" line of a 32-bit request.
inline uint32_t valueOf(const std::string& line) {
  const std::size_t space = line.find(' ');
  if (space == std::string::npos || line.size() < space + 9) return 0xFFFFFFFFu;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint32_t>(std::stoul(line.substr(space + 1 + 2 * i, 2), nullptr, 16));
  return v;
}

}  // namespace corrimaltest
