// The designed pool made for one VT as a working set would before its upload: unpacked, never-scaled objects kept, pre-scaled ones to their size class, the rest scaled to the mask and keys, the soft keys paged to the VT's keys, packed again.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

namespace PoolCompiler {

struct TVtShape {
  uint16_t mask = 200;        // data mask pixels (square)
  uint8_t keyWidth = 60;
  uint8_t keyHeight = 32;
  uint8_t physicalKeys = 6;
  uint8_t version = 4;
  uint8_t graphicType = 2;
};

// The design's sizes and the keys that page and fill soft-key masks.
constexpr uint16_t kDesignMask = 200;
constexpr uint8_t kDesignKeyWidth = 60;
constexpr uint8_t kDesignKeyHeight = 32;
constexpr uint16_t kMoreKey = 5019;
constexpr uint16_t kFillKey = 5006;

inline TIsoVtInfo vtInfo(const TVtShape& shape) {
  TIsoVtInfo info;
  info.vtVersion = shape.version;
  info.softKeyWidth = shape.keyWidth;
  info.softKeyHeight = shape.keyHeight;
  info.virtualSoftKeys = 64;
  info.physicalSoftKeys = shape.physicalKeys;
  info.fontSizes = 0xFFFF;
  info.graphicType = shape.graphicType;
  info.dataMaskWidth = shape.mask;
  info.dataMaskHeight = shape.mask;
  return info;
}

// The size class of the pre-scaled objects: 200, 400, 480 or 960.
inline uint16_t sizeClass(uint16_t mask) { return mask < 400 ? 200 : mask < 480 ? 400 : mask < 960 ? 480 : 960; }

// Makes the pool (stream with the transfer code, its soft-key area at softKeyArea) for the VT into
// pool, which is left holding it, and packs it into out; false when a step fails.
inline bool preparePool(ObjectPool& pool, const TVtShape& shape, const uint8_t* stream, size_t length,
                        const uint8_t* softKeyArea, uint16_t objectCount, const std::vector<uint16_t>& preScaled,
                        const std::vector<uint16_t>& neverScaled, std::vector<uint8_t>& out) {
  pool.SetVtInfo(vtInfo(shape));
  pool.SetPictureScaling(3);
  if (isoobjUnpackObjects(&pool, stream, length, softKeyArea) != objectCount) return false;
  for (uint16_t id : neverScaled)
    if (isobaseObj* o = pool.GetNewObject(id, kIsoAnyType)) o->SetFixedSize(true);
  const TIsoMaskSize designed(TIsoSize(kDesignMask), TIsoSize(kDesignKeyWidth, kDesignKeyHeight));
  if (!pool.ResizeNewObjects(preScaled, designed, TIsoMaskSize(TIsoSize(sizeClass(shape.mask)), designed.softKey), 27))
    return false;
  if (!pool.ScalePool(kDesignMask, kDesignKeyWidth, kDesignKeyHeight) || !pool.MergeNewObjects()) return false;
  if (!pool.CreateNewObjectList(500)) return false;
  pool.ReorganizeSoftkeys(kMoreKey, kFillKey);
  if (!pool.MergeNewObjects()) return false;
  out.clear();
  return isoobjPackPool(&pool, out, true);
}

}  // namespace PoolCompiler
