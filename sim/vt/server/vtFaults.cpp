// Fault commands: parsed word by word, every number range-checked.
#include "sim/vt/server/vtFaults.h"

#include "sim/vt/server/vtNumber.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace SimVt {

namespace {

bool onOff(const std::string& word, bool& out) {
  if (word == "on") return out = true, true;
  if (word == "off") return out = false, true;
  return false;
}

}  // namespace

bool TVtFaults::apply(const std::string& line, std::string& error) {
  std::istringstream in(line);
  std::string cmd, a, b, c, d, e;
  in >> cmd >> a >> b >> c >> d >> e;
  long long v = 0, w = 0, x = 0, y = 0;
  bool flag = false;
  if (cmd == "delay" && parseNumber(a, 0, 60000, v)) {
    delayMs = static_cast<uint32_t>(v);
  } else if (cmd == "noresponse" && a == "all") {
    noResponse = true;
  } else if (cmd == "noresponse" && onOff(a, flag)) {
    noCommandResponse = flag;
    if (!flag) noResponse = false;
  } else if (cmd == "drop" && parseNumber(a, 0, 255, v) && (b.empty() || parseNumber(b, 0, 1000000, w))) {
    const uint32_t times = b.empty() ? 1 : static_cast<uint32_t>(w);
    if (times == 0) drop.erase(static_cast<uint8_t>(v));
    else drop[static_cast<uint8_t>(v)] = times;
  } else if (cmd == "wrong" && onOff(a, flag)) {
    wrongCode = flag;
  } else if (cmd == "memory" && (a == "refuse" || a == "grant")) {
    refuseMemory = a == "refuse";
  } else if (cmd == "loadversion" && a == "off") {
    loadVersionError = -1;
  } else if (cmd == "loadversion" && parseNumber(a, 0, 255, v)) {
    loadVersionError = static_cast<int>(v);
  } else if (cmd == "eoop" && a == "off") {
    eoop = TEoopFault();
  } else if (cmd == "eoop" && parseNumber(a, 1, 255, v) && (b.empty() || parseNumber(b, 0, 0xFFFF, w)) &&
             (c.empty() || parseNumber(c, 0, 0xFFFF, x)) && (d.empty() || parseNumber(d, 0, 255, y))) {
    eoop.active = true;
    eoop.errorCodes = static_cast<uint8_t>(v);
    eoop.faultyId = b.empty() ? 0xFFFF : static_cast<uint16_t>(w);
    eoop.parentId = c.empty() ? 0xFFFF : static_cast<uint16_t>(x);
    eoop.poolErrorCodes = d.empty() ? 0x04 : static_cast<uint8_t>(y);
  } else if (cmd == "busy" && parseNumber(a, 0, 600000, v)) {
    busyMs = static_cast<uint32_t>(v);
  } else if (cmd == "silent") {
    silent = true;
  } else if (cmd == "talk") {
    silent = false;
  } else {
    error = "not a fault command: '" + line + "'";
    return false;
  }
  return true;
}

std::string TVtFaults::describe() const {
  std::ostringstream out;
  out << "delay " << delayMs << " noresponse " << (noResponse ? "all" : noCommandResponse ? "on" : "off") << " wrong "
      << (wrongCode ? "on" : "off") << " memory " << (refuseMemory ? "refuse" : "grant") << " loadversion ";
  if (loadVersionError < 0) out << "off";
  else out << loadVersionError;
  out << " eoop ";
  if (eoop.active) out << int(eoop.errorCodes) << ' ' << eoop.faultyId << ' ' << eoop.parentId << ' ' << int(eoop.poolErrorCodes);
  else out << "off";
  out << " busy " << busyMs << (silent ? " silent" : " talk");
  for (const auto& d : drop) out << " drop " << int(d.first) << ' ' << d.second;
  return out.str();
}

}  // namespace SimVt
