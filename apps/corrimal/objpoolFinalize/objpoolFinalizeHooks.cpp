// The VT client's pool hooks: fixed-size objects pre-scaled to their size class when the pool is
// created, right-aligned texts in each language pool, and the working-set designator that
// follows the engaged state.
#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "base/src/datastore/datastore.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/objpool/src/helpers/pictureCopy.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {
// Scaling options of the pre-scaled objects: whole soft-key factor, both areas centred.
constexpr uint16_t kPreScaleOptions = 1 | 2 | 8 | 16;
constexpr uint16_t kDesignMask = 200;
constexpr uint16_t kDesignKeyWidth = 60;
constexpr uint16_t kDesignKeyHeight = 32;
constexpr uint32_t kDisengagedItem = 43;
}  // namespace

uint16_t objpoolFinalizeSizeClass(int16_t w) { return w <= 399 ? 200 : w <= 479 ? 400 : w <= 959 ? 480 : 960; }

void objpoolFinalizePrepareScaling() {
  if (ObjectPool* pool = op_ctrlGetObjectPool()) objpoolFinalizePrepareScalingOn(*pool);
}

bool objpoolFinalizePrepareScalingOn(ObjectPool& pool) {
  bool ok = true;
  for (uint32_t i = 0; i < kCorrimalNeverScaledCount && ok; ++i) ok = isoobjSetFixedSize(&pool, kCorrimalNeverScaled[i], true);
  const std::vector<uint16_t> ids(kCorrimalPreScaled, kCorrimalPreScaled + kCorrimalPreScaledCount);
  const uint16_t d = objpoolFinalizeSizeClass(static_cast<int16_t>(pool.getVtInfo().dataMaskWidth));
  const TIsoMaskSize from(TIsoSize(kDesignMask), TIsoSize(kDesignKeyWidth, kDesignKeyHeight));
  const TIsoMaskSize to(TIsoSize(d), TIsoSize(kDesignKeyWidth, kDesignKeyHeight));
  if (ok) ok = pool.ResizeNewObjects(ids, from, to, kPreScaleOptions);
  return ok;
}

void objpoolFinalizeRightAlignString(ObjectPool* pool, uint16_t objectId, uint16_t width) {
  auto* variable = pool != nullptr ? pool->getObject<isoobjStringVariable>(objectId) : nullptr;
  if (variable == nullptr) return;
  char padded[32];
  if (width > sizeof padded - 1) width = sizeof padded - 1;
  const char* text = reinterpret_cast<const char*>(variable->getValue());
  const size_t length = strnlen(text, variable->getLength());
  if (length >= width) return;
  std::snprintf(padded, sizeof padded, "%*.*s", static_cast<int>(width), static_cast<int>(length), text);
  variable->SetValue(reinterpret_cast<const uint8_t*>(padded), width);
}

bool objpoolFinalizeLanguagePoolHook(ObjectPool* languagePool, uint16_t) {
  objpoolFinalizeRightAlignString(languagePool, 22036, 15);
  objpoolFinalizeRightAlignString(languagePool, 22034, 30);
  return true;
}

void objpoolFinalizeRegisterLanguageHook() { op_ctrlSetFinalizeHook(objpoolFinalizeLanguagePoolHook); }

void objpoolFinalizeUpdateWsDesignator() {
  ObjectPool* pool = op_ctrlGetObjectPool();
  std::printf("objpoolFinalizeUpdateWsDesignator()\n");
  std::fflush(stdout);
  if (pool != nullptr) objpoolFinalizeUpdateWsDesignatorOn(*pool);
}

void objpoolFinalizeUpdateWsDesignatorOn(ObjectPool& pool) {
  const TObjpoolDesignatorCells& cells = objpoolFinalizeDesignatorCells();
  isoobjPictureGraphic* target = objpoolFinalizeGetPicture(&pool, cells.designator);
  const bool disengaged = datastoreGetBool(kDisengagedItem) != 0;
  const isoobjPictureGraphic* source = objpoolFinalizeGetPicture(&pool, disengaged ? cells.disengaged : cells.engaged);
  if (target == nullptr || source == nullptr) return;
  objpoolFinalizeCopyPicture(target, source);
  if (pool.isOnVt()) pool.AddPendingUploadId(cells.designator);
}
