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

// Builds the messages of a set sent in parts, from words: the kind, its values, and at the end
// optionally a fault.
//   boom SECTIONS NOZZLES [FIRST-LAST:NOZZLES]...  0x38, then 0x39 with two ranges each
//   rates REFERENCE [NOZZLES:THOUSANDTHS]...       0x1B with the first word, 0x1C with three each
//   pwm FIRST-LAST:AT_FIRST-AT_LAST...             0x1E, one range a part
//   irate FIRST-LAST:AT_FIRST-AT_LAST...           0x1F, one range a part
// Faults: "nolast" marks the completing part as one that more parts follow (the set never ends),
// "nofirst" leaves the first part out, "order" sends the completing part before the one ahead of
// it. The last two need a set of two parts at least. False with the reason in *error.
bool buildParts(const std::vector<std::string>& words, std::vector<Bytes>& parts, std::string* error);

// The two bytes after the id of a ResetDriverBus that the bridge accepts.
Bytes resetDriverBusGuard();

std::string hexOf(const Bytes& data);

}  // namespace SimOem
