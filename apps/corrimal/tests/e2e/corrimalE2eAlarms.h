// Helpers of the alarm road's end-to-end tests: the controller's alarm report as a sim-dunmere
// script line, and a soft-key click put on the bus as the VT would send it.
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

// A soft key pressed and released on the VT, as its two Soft Key Activations put on the bus from
// one socket that stays open a moment, so that the hub has taken both before it goes.
inline bool injectSoftKeyClick(TRoad& road, uint16_t key, uint16_t mask, uint8_t keyCode) {
  const uint8_t target = road.corrimalAddress();
  if (target == 0xFE) return false;
  std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open("can0");
  if (!socket) return false;
  bool sent = true;
  for (const uint8_t code : {uint8_t{1}, uint8_t{0}}) {
    can_frame frame{};
    frame.can_id = CAN_EFF_FLAG | (5u << 26) | (0xE6u << 16) | (static_cast<uint32_t>(target) << 8) | kVtAddress;
    frame.can_dlc = 8;
    const uint8_t data[8] = {0, code, static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8),
                             static_cast<uint8_t>(mask & 0xFF), static_cast<uint8_t>(mask >> 8), keyCode, 0xFF};
    std::memcpy(frame.data, data, 8);
    sent = socket->write(frame) == libbase::TCanResult::Ok && sent;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return sent;
}

}  // namespace corrimale2e
