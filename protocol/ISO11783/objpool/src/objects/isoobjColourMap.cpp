// The Colour Map object: its table and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjColourMap.h"

isoobjColourMap::isoobjColourMap(ObjectPool* pool, uint16_t objectId, uint16_t count) : isobaseObj(pool, objectId, kType) {
  SetIndexCount(count, true);
}

bool isoobjColourMap::SetIndex(uint32_t entry, ISO_COLOUR colour) {
  if (entry >= mIndexes.size()) return false;
  mIndexes[entry] = colour;
  return true;
}

void isoobjColourMap::SetIndexCount(uint16_t count, bool identity) {
  if (count != mIndexes.size()) mIndexes.assign(count, 0);
  if (identity)
    for (uint32_t i = 0; i < count; ++i) mIndexes[i] = i;
}

size_t isoobjColourMap::GetRecordLength(const uint8_t* record, size_t available) {
  size_t count = 0;
  if (!isoRecordU16(record, available, 3, count) || available < 5) return 0;
  return 5 + count;
}

uint8_t* isoobjColourMap::Pack(uint8_t* out) const {
  TRecordWriter w(out);
  packHeader(w);
  w.u16(static_cast<uint32_t>(mIndexes.size()));
  for (const ISO_COLOUR colour : mIndexes) w.u8(colour);
  return w.position();
}

const uint8_t* isoobjColourMap::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  const uint16_t count = r.u16();
  const uint8_t* entries = r.bytes(count);
  if (entries == nullptr) return nullptr;
  SetIndexCount(count, true);
  for (uint32_t i = 0; i < count; ++i) mIndexes[i] = entries[i];
  return r.position();
}
