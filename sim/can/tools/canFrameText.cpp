// Parsing of cansend frame texts and formatting of candump log lines.
#include "sim/can/tools/canFrameText.h"

#include <cstdio>
#include <cstring>

namespace simcan {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

bool parseCansend(const std::string& text, can_frame* frame, std::string* error) {
  const size_t hash = text.find('#');
  if (hash == std::string::npos) {
    *error = "missing '#' in '" + text + "' (expected <id>#<data>)";
    return false;
  }
  const std::string id = text.substr(0, hash);
  std::string data = text.substr(hash + 1);
  if (!data.empty() && data[0] == '#') {
    *error = "CAN FD frames are not supported";
    return false;
  }
  if (id.size() != 3 && id.size() != 8) {
    *error = "identifier '" + id + "' must have 3 (standard) or 8 (extended) hex digits";
    return false;
  }
  can_frame parsed{};
  canid_t value = 0;
  for (char c : id) {
    const int digit = hexValue(c);
    if (digit < 0) {
      *error = "identifier '" + id + "' is not hexadecimal";
      return false;
    }
    value = (value << 4) | static_cast<canid_t>(digit);
  }
  if (id.size() == 3) {
    if (value > CAN_SFF_MASK) {
      *error = "standard identifier '" + id + "' above 7FF";
      return false;
    }
    parsed.can_id = value;
  } else {
    if (value > CAN_EFF_MASK) {
      *error = "extended identifier '" + id + "' above 1FFFFFFF (error frames cannot be sent)";
      return false;
    }
    parsed.can_id = value | CAN_EFF_FLAG;
  }
  if (!data.empty() && (data[0] == 'R' || data[0] == 'r')) {
    parsed.can_id |= CAN_RTR_FLAG;
    if (data.size() > 2 || (data.size() == 2 && (data[1] < '0' || data[1] > '8'))) {
      *error = "remote frame length '" + data.substr(1) + "' must be one digit 0 to 8";
      return false;
    }
    parsed.len = data.size() == 2 ? static_cast<uint8_t>(data[1] - '0') : 0;
    *frame = parsed;
    return true;
  }
  size_t i = 0;
  while (i < data.size()) {
    if (data[i] == '.') {
      ++i;
      continue;
    }
    const int high = hexValue(data[i]);
    const int low = i + 1 < data.size() ? hexValue(data[i + 1]) : -1;
    if (high < 0 || low < 0) {
      *error = "data '" + data + "' must be pairs of hex digits";
      return false;
    }
    if (parsed.len == CAN_MAX_DLEN) {
      *error = "more than 8 data bytes in '" + data + "'";
      return false;
    }
    parsed.data[parsed.len++] = static_cast<uint8_t>(high * 16 + low);
    i += 2;
  }
  *frame = parsed;
  return true;
}

std::string frameText(const can_frame& frame) {
  char text[64];
  int at;
  if ((frame.can_id & (CAN_ERR_FLAG | CAN_EFF_FLAG)) != 0) {
    const canid_t id = (frame.can_id & CAN_ERR_FLAG) != 0 ? frame.can_id & (CAN_ERR_MASK | CAN_ERR_FLAG)
                                                          : frame.can_id & CAN_EFF_MASK;
    at = std::snprintf(text, sizeof text, "%08X#", static_cast<unsigned>(id));
  } else {
    at = std::snprintf(text, sizeof text, "%03X#", static_cast<unsigned>(frame.can_id & CAN_SFF_MASK));
  }
  const unsigned length = frame.len > CAN_MAX_DLEN ? CAN_MAX_DLEN : frame.len;
  if ((frame.can_id & CAN_RTR_FLAG) != 0 && (frame.can_id & CAN_ERR_FLAG) == 0) {
    text[at++] = 'R';
    if (length > 0) text[at++] = static_cast<char>('0' + length);
  } else {
    for (unsigned i = 0; i < length; ++i) {
      text[at++] = kHex[frame.data[i] >> 4];
      text[at++] = kHex[frame.data[i] & 0x0F];
    }
  }
  return std::string(text, static_cast<size_t>(at));
}

std::string candumpLine(long long seconds, long microseconds, const std::string& ifname, const can_frame& frame) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "(%lld.%06ld) ", seconds, microseconds);
  return stamp + ifname + " " + frameText(frame);
}

}  // namespace simcan
