// The table of object types: for each ISO 11783-6 type number its name, its class's record length and a default object.
#pragma once

#include <cstddef>
#include <cstdint>

class ObjectPool;
class isobaseObj;

struct TIsoObjectType {
  uint8_t type;
  // Constructs the class's object with the default attributes the unpacker starts from.
  isobaseObj* (*create)(ObjectPool* pool, uint16_t objectId);
  // The length of a raw record of the type; 0 when its fixed part is not all in the bytes given.
  size_t (*recordLength)(const uint8_t* record, size_t available);
};

// The entry of a type that has a class here; null for every other type (34 Window Mask, 39 the
// standard's Colour Map number, 40 and above, and types whose class is not part of the pool).
const TIsoObjectType* isoobjTypeEntry(uint32_t type);
// The ISO 11783-6 name of a type number, "unknown" for others.
const char* isoobjTypeName(uint32_t type);
