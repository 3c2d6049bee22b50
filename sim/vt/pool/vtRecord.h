// One object record taken apart by its type's layout: where each field and list lies, with every count checked against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/vt/pool/vtObjectTypes.h"

namespace SimVt {

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void writeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
float floatFromBits(uint32_t bits);
uint32_t bitsFromFloat(float value);

// Where the items of one record lie (offsets from the record's first byte).
struct TRecordView {
  const TTypeDef* def = nullptr;
  uint16_t id = 0xFFFF;
  uint8_t type = 0;
  uint32_t length = 0;
  std::vector<uint32_t> offset;  // per item of the layout
  std::vector<uint32_t> count;   // per list item: its element count (bytes for byte lists)
  std::vector<uint32_t> size;    // per item: its bytes
};

enum class TRecordError : uint8_t {
  None,
  Cut,            // the record runs past the end of the data
  UnknownType,    // no version defines the type
  LaterVersion,   // the type exists, but only in a later version than the VT's
  BadValue,       // a field outside its range
};

struct TRecordResult {
  TRecordError error = TRecordError::None;
  std::string reason;
};

// Takes apart the record at data (avail bytes there); a record of another version's type or an
// unknown type is reported before its length is looked at, as a VT cannot know it.
TRecordResult parseRecord(const uint8_t* data, size_t avail, uint8_t vtVersion, TRecordView& view);

// Values of a parsed record (the view must belong to these bytes).
uint32_t fieldValue(const uint8_t* record, const TRecordView& view, int item);
int64_t fieldSigned(const uint8_t* record, const TRecordView& view, int item);
void setFieldValue(uint8_t* record, const TRecordView& view, int item, uint32_t value);

// One element of a list: element index of the list item.
const uint8_t* listElement(const uint8_t* record, const TRecordView& view, int item, uint32_t index);

// A field's value as text ("12", "0x1234", "1.5").
std::string fieldText(const uint8_t* record, const TRecordView& view, int item);

}  // namespace SimVt
