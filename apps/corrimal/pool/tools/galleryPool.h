// The built-in pool as the terminal uploads it to one VT: made for the VT's shape, in its language, and fitted to its colours, keys and mask by the program's own pool finalisation; for the gallery of screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "apps/corrimal/pool/compiler/poolPrepare.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

namespace PoolGallery {

struct TGalleryVt {
  PoolCompiler::TVtShape shape;  // its graphicType is the VT's colour depth (0, 1 or 2)
  bool touch = false;
  std::string language;          // "" the pool's own texts, else a generated language file's code
  uint16_t keysOnMask = 0xFFFF;  // a data or alarm mask that gets the soft-key mask keysOn first
  uint16_t keysOn = 0xFFFF;
};

// Room for the pool's objects and those its preparation and finalisation add.
inline uint16_t galleryPoolRoom() { return static_cast<uint16_t>(kCorrimalPoolDescriptors[0].objectCount + 4500); }

// The pool made for the VT's shape (scaled, its soft keys paged) in pool, a new one of
// galleryPoolRoom() objects, and packed in out, with the VT's touch screen in its VT information;
// false with the reason when a step fails.
inline bool prepareGalleryPool(const TGalleryVt& vt, ObjectPool& pool, std::vector<uint8_t>& out, std::string& error) {
  const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
  std::vector<uint8_t> stream(d.poolData, d.poolData + d.poolSize);
  if (vt.keysOnMask != 0xFFFF) {
    // The mask's record: id, type, background colour, then its soft-key mask.
    bool found = false;
    for (uint32_t i = 0; i < d.objectCount && !found; ++i) {
      uint8_t* r = stream.data() + d.recordOffsets[i];
      if ((r[0] | r[1] << 8) != vt.keysOnMask || (r[2] != 1 && r[2] != 2)) continue;
      r[4] = static_cast<uint8_t>(vt.keysOn);
      r[5] = static_cast<uint8_t>(vt.keysOn >> 8);
      found = true;
    }
    if (!found) {
      error = std::to_string(vt.keysOnMask) + " is no data or alarm mask of the pool";
      return false;
    }
  }
  const std::vector<uint16_t> preScaled(kCorrimalPreScaled, kCorrimalPreScaled + kCorrimalPreScaledCount);
  const std::vector<uint16_t> neverScaled(kCorrimalNeverScaled, kCorrimalNeverScaled + kCorrimalNeverScaledCount);
  if (!PoolCompiler::preparePool(pool, vt.shape, stream.data(), stream.size(), stream.data() + d.softKeyAreaStart,
                                 static_cast<uint16_t>(d.objectCount), preScaled, neverScaled, out)) {
    error = "the pool does not scale or page for that VT";
    return false;
  }
  TIsoVtInfo info = pool.getVtInfo();
  info.hardwareFeatures = vt.touch ? 1 : 0;
  pool.SetVtInfo(info);
  return true;
}

// The records of the pool (with the transfer code) in out; false with the reason when a step fails.
// The finalisation's own result (false when a built-in picture could not be made) is not an error:
// the terminal uploads the pool all the same, so the gallery shows it too.
inline bool makeGalleryPool(const TGalleryVt& vt, std::vector<uint8_t>& out, std::string& error) {
  ObjectPool pool(0, galleryPoolRoom(), true);
  if (!prepareGalleryPool(vt, pool, out, error)) return false;
  if (!vt.language.empty()) {
    xlateSetBasePath(NOZZLE_POOL_LANGUAGE_DIR);
    TIsoFontSupport fonts;
    fonts.fontTypes = 0xFFFFFFFFu;
    const uint16_t code =
        vt.language.size() == 2 ? static_cast<uint16_t>(vt.language[0] | vt.language[1] << 8) : static_cast<uint16_t>(0);
    if (code == 0 || !xlateLoad(&pool, fonts) || !pool.CreateNewObjectList(kXlateLastSlot + 1) ||
        !xlateSelectLanguage(code) || !xlateApplyToPool(&pool) || !pool.MergeNewObjects()) {
      error = "no language " + vt.language + " in " + NOZZLE_POOL_LANGUAGE_DIR;
      return false;
    }
    uint32_t fontType = 0;
    for (uint32_t i = 0; i < 6; ++i)
      if (auto* font = pool.getObject<isoobjFontAttrib>(xlateGetFontObject(i, &fontType))) font->setFontType(fontType);
  }
  objpoolFinalizeAdjustPoolOn(pool);
  if (!isoobjPackPool(&pool, out, true)) {
    error = "the finalised pool does not pack";
    return false;
  }
  return true;
}

}  // namespace PoolGallery
