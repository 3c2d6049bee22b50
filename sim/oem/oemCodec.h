// The test OEM controller's own OEM2 codec, written from the message tables: the names of the
// requests it sends, and a decoder with a length check for every message the bridge sends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SimOem {

using Bytes = std::vector<uint8_t>;

// One decoded message: its name, its fields as "key=value" words, and whether its length and
// fixed bytes are those of the table (when not, `problem` says why).
struct TDecoded {
  uint8_t id = 0;
  std::string name;
  std::string fields;
  bool valid = false;
  std::string problem;
  std::string text() const;  // "Name fields" or "Name BAD problem"
};

// Decodes a message the bridge sent (an empty one included).
TDecoded decodeFromBridge(const Bytes& data);

// The id of a request or command the controller sends, by name ("RequestVersionInfo", ...);
// -1 for an unknown name.
int requestId(const std::string& name);
std::string requestName(uint8_t id);

// Builds a message from words: a request name or a byte, then bytes. A byte is decimal or 0x-hex;
// "u16:V" and "u32:V" add V big-endian, "s16:V" a signed 16-bit value. False with the reason in
// *error for a word that is none of these.
bool buildMessage(const std::vector<std::string>& words, Bytes& out, std::string* error);

std::string hexOf(const Bytes& data);

}  // namespace SimOem
