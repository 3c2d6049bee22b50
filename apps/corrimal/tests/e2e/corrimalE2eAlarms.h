// Helpers of the alarm road's end-to-end tests: the controller's alarm report as a sim-dunmere
// script line, and the VT's soft-key activations put on the bus as the VT would send them.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"

namespace corrimale2e {

inline std::string hexOf(const libbase::TData& data) {
  std::string text;
  char byte[3];
  for (uint32_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02X", data[i]);
    text += byte;
  }
  return text;
}

// Report 1145: boom 0, the kind, present and active (3) or gone (1), the element id.
inline std::string alarmLine(uint16_t kind, bool present, uint16_t element) {
  Dunmere::TAlarmStatus report;
  report.boom = 0;
  report.alarm = kind;
  report.flags = present ? 3 : 1;
  report.id = element;
  return "send 1145 " + hexOf(report.encode());
}

// A Soft Key Activation from the VT to corrimal; key code 0 is the VT's acknowledge key of an
// alarm mask.
inline bool injectSoftKey(TRoad& road, uint16_t key, uint8_t code, uint16_t mask, uint8_t keyCode = 0) {
  const uint8_t target = road.corrimalAddress();
  if (target == 0xFE) return false;
  std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open("can0");
  if (!socket) return false;
  can_frame frame{};
  frame.can_id = CAN_EFF_FLAG | (5u << 26) | (0xE6u << 16) | (static_cast<uint32_t>(target) << 8) | corrimale2e::kVtAddress;
  frame.can_dlc = 8;
  const uint8_t data[8] = {0, code, static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8),
                           static_cast<uint8_t>(mask & 0xFF), static_cast<uint8_t>(mask >> 8), keyCode, 0xFF};
  std::memcpy(frame.data, data, 8);
  return socket->write(frame) == libbase::TCanResult::Ok;
}

}  // namespace corrimale2e
