// Shared Font Attributes objects of a pool.
#include "protocol/ISO11783/objpool/src/pool/sharedIsoObjects.h"

#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"

std::string SharedIsoObjects::Key(uint32_t colour, uint32_t size, uint32_t style, uint32_t fontType) {
  return std::to_string(colour) + "-" + std::to_string(size) + "-" + std::to_string(style) + "-" +
         std::to_string(fontType);
}

uint16_t SharedIsoObjects::CreateObject(uint32_t colour, uint32_t size, uint32_t style, uint32_t fontType) {
  ObjectPool* pool = GetPool();
  if (pool == nullptr) return kIsoNoObject;
  const std::string key = Key(colour, size, style, fontType);
  const uint16_t known = Find(key);
  if (known != kIsoNoObject) return known;
  const uint16_t id = pool->GetFreeObjectId();
  if (id == kIsoNoObject) return kIsoNoObject;
  const bool hadList = pool->HasNewObjectList();
  if (!hadList || pool->GetNewObjectFreeCapacity() == 0) pool->CreateNewObjectList(100);
  auto* font = new isoobjFontAttrib(pool, id, colour, size, style, fontType);
  // A proportional font's size is a pixel height, as in its record, not a size code.
  if (font->isProportional()) {
    font->SetSizeFromHeight(size, false);
    font->AdaptToVt();
  }
  Set(key, id);
  if (!hadList) pool->MergeNewObjects();
  if (pool->isOnVt()) pool->AddPendingUploadId(id);
  return id;
}

uint16_t SharedIsoObjects::GetFontAttributes(uint16_t fontAttributesId, uint32_t fontType) {
  ObjectPool* pool = GetPool();
  if (pool == nullptr) return kIsoNoObject;
  const isoobjFontAttrib* font = pool->getObject<isoobjFontAttrib>(fontAttributesId);
  if (font == nullptr) return kIsoNoObject;
  if (fontType == kIsoWideFontType || fontType == font->getFontType()) return fontAttributesId;
  return CreateObject(font->getFontColour(), font->getFontHeight(), font->getFontStyle(), fontType);
}
