// The descriptor of a built-in object pool: its packed records, offset tables and the geometry it was drawn for.
#pragma once

#include <cstdint>

struct TObjPoolDescriptor {
  uint16_t minimumVtVersion;    // the VT's version must be at least this
  uint16_t minimumGraphicType;  // 0 monochrome, 1 16 colours, 2 256 colours
  uint16_t softKeyWidth;        // soft-key designator the pool was drawn for, in pixels
  uint16_t softKeyHeight;
  uint16_t maskSize;            // data-mask width and height the pool was drawn for
  uint16_t reserved;
  uint32_t poolSize;                   // bytes of pool data, the leading transfer code included
  const uint8_t* poolData;             // byte 17 (Object Pool Transfer), then the packed records
  const uint32_t* recordOffsets;       // offset of each record from poolData, in pool order
  const uint32_t* recordOffsetsById;   // the same offsets ordered by object id
  uint32_t objectCount;
  uint32_t softKeyAreaStart;           // offset of the first soft-key-area record; all after it belong to it
};
