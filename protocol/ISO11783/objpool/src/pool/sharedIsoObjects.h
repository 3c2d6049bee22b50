// Font Attributes objects created on demand and shared by every user of a pool, keyed by their four attributes.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

class SharedIsoObjects : public ObjectPool::TObjectIdMap {
public:
  // Registers itself as the pool's object-id map; the pool owns it from then on.
  explicit SharedIsoObjects(ObjectPool* pool) : ObjectPool::TObjectIdMap(pool) {}

  // The id of the Font Attributes object with these attributes, created when there is none yet
  // (and queued for upload when the pool is already on the VT); kIsoNoObject when no id is free.
  // For a proportional style the size is the pixel height.
  uint16_t CreateObject(uint32_t colour, uint32_t size, uint32_t style, uint32_t fontType);
  // A font like the given one in the requested font type: the given one itself when its type
  // matches or wide text is asked for; kIsoNoObject when the id names no Font Attributes object.
  uint16_t GetFontAttributes(uint16_t fontAttributesId, uint32_t fontType);

  // "colour-size-style-type", in decimal.
  static std::string Key(uint32_t colour, uint32_t size, uint32_t style, uint32_t fontType);
};
