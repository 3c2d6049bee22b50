// Test support: byte payloads written and compared as hexadecimal text ("01 0A FF").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/linux/base/src/sockets/libbaseData.h"

inline std::string hexOf(const libbase::TData& data) {
  std::string text;
  char byte[4];
  for (uint32_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", data[i]);
    text += byte;
  }
  return text;
}

// Hex digits in pairs; blanks are skipped.
inline libbase::TData bytesOf(const std::string& hex) {
  libbase::TData data;
  int high = -1;
  for (char c : hex) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      data.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return data;
}
