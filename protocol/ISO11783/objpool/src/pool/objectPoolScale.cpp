// The object pool's scaling: scale records from designed and actual sizes, scaling objects and commands, soft-key pages.
#include <cmath>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

// Scaling flags: whole-number factors per area, and the centring of each area on the VT.
constexpr uint16_t kWholeSoftKeyFactor = 2;
constexpr uint16_t kWholeDataMaskFactor = 4;
constexpr uint16_t kCentreDataMask = 8;
constexpr uint16_t kCentreSoftKeys = 16;

ObjectPool::TScale scaleFor(const TIsoSize& designed, const TIsoSize& actual, bool wholeNumber) {
  const float fx = static_cast<float>(static_cast<int16_t>(actual.width)) /
                   static_cast<float>(static_cast<int16_t>(designed.width));
  const float fy = static_cast<float>(static_cast<int16_t>(actual.height)) /
                   static_cast<float>(static_cast<int16_t>(designed.height));
  ObjectPool::TScale record;
  record.factor = fx < fy ? fx : fy;
  if (wholeNumber) record.factor = std::floor(record.factor);
  record.xOffset = static_cast<int16_t>(
      isoTruncToInt16(static_cast<float>(actual.width) - record.factor * static_cast<float>(designed.width)) / 2);
  record.yOffset = static_cast<int16_t>(
      isoTruncToInt16(static_cast<float>(actual.height) - record.factor * static_cast<float>(designed.height)) / 2);
  return record;
}

int16_t halfDifference(uint16_t vtSize, uint16_t actualSize) {
  return static_cast<int16_t>((static_cast<int32_t>(vtSize) - static_cast<int32_t>(actualSize)) / 2);
}

}  // namespace

void ObjectPool::ComputeScaleRecords(const TIsoMaskSize& designed, const TIsoMaskSize& actual, uint16_t flags,
                                     TScale records[2]) const {
  records[0] = scaleFor(designed.dataMask, actual.dataMask, (flags & kWholeDataMaskFactor) != 0);
  records[1] = scaleFor(designed.softKey, actual.softKey, (flags & kWholeSoftKeyFactor) != 0);
  if (flags & kCentreDataMask) {
    records[0].xOffset = static_cast<int16_t>(records[0].xOffset + halfDifference(mVtInfo.dataMaskWidth, actual.dataMask.width));
    records[0].yOffset = static_cast<int16_t>(records[0].yOffset + halfDifference(mVtInfo.dataMaskHeight, actual.dataMask.height));
  }
  if (flags & kCentreSoftKeys) {
    records[1].xOffset = static_cast<int16_t>(records[1].xOffset + halfDifference(mVtInfo.softKeyWidth, actual.softKey.width));
    records[1].yOffset = static_cast<int16_t>(records[1].yOffset + halfDifference(mVtInfo.softKeyHeight, actual.softKey.height));
  }
}

void ObjectPool::SetScaleRecords(const TScale& dataMask, const TScale& softKey) {
  mScale[0] = dataMask;
  mScale[1] = softKey;
}

bool ObjectPool::ScalePool(uint16_t maskSize, uint16_t designedKeyWidth, uint16_t designedKeyHeight) {
  const TIsoMaskSize designed(TIsoSize(maskSize), TIsoSize(designedKeyWidth, designedKeyHeight));
  const TIsoMaskSize actual(TIsoSize(mVtInfo.dataMaskWidth, mVtInfo.dataMaskHeight),
                            TIsoSize(mVtInfo.softKeyWidth, mVtInfo.softKeyHeight));
  ComputeScaleRecords(designed, actual, mScalingFlags, mScale);
  return ScaleObjects();
}

bool ObjectPool::ScaleObjects() {
  if (!mNewObjects) return false;
  bool ok = true;
  for (isobaseObj* object : NewObjects()) ok = object->ScaleWithRecords(mScale) && ok;
  return ok;
}

bool ObjectPool::ResizeNewObjects(const std::vector<uint16_t>& ids, const TIsoMaskSize& designed,
                                  const TIsoMaskSize& actual, uint16_t flags) {
  bool ok = !ids.empty();
  TScale records[2];
  ComputeScaleRecords(designed, actual, flags, records);
  for (const uint16_t id : ids) {
    isobaseObj* object = GetNewObject(id, kIsoAnyType);
    if (object == nullptr) {
      ok = false;
      CDEBUG_LOGF(LEV_WARNING, "cObjPool", "ObjectPool::ResizeNewObjects() reports: Object not found. ObjId %u", id);
      continue;
    }
    ok = object->ScaleWithRecords(records) && ok;
    object->SetFixedSize(true);
  }
  return ok;
}

bool ObjectPool::ScaleCommand(uint16_t objectId, IsoPoolCodec::TIsoCommand& command) {
  if (!mObjects) return false;
  if (isobaseObj* object = GetObject(objectId, kIsoAnyType)) object->ScaleCommandWithRecords(mScale, command);
  return true;
}

ObjectPool::TScale ObjectPool::GetObjectScale(uint16_t objectId) const {
  if (const isobaseObj* object = GetObject(objectId, kIsoAnyType)) return object->ChooseScale(mScale);
  return TScale();
}

bool ObjectPool::ReorganizeSoftkeys(uint16_t moreKey, uint16_t fillKey) {
  uint16_t counter = 50000;
  for (isobaseObj* object : Objects()) object->ReorganizeSoftkeys(moreKey, fillKey, getVtSoftkeyCount(), counter);
  return true;
}
