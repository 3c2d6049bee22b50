// The root VT object class: registration, the default virtual operations, resolution and the scaling entry points.
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

isobaseObj::isobaseObj(ObjectPool* pool, uint16_t objectId, uint32_t objectType)
    : isobaseId(objectId, objectType), mPool(pool), mScalable(pool != nullptr ? pool->isDefaultScalable() : true) {
  if (mPool != nullptr) mPool->AddNewObject(objectId, this);
}

void isobaseObj::eventHandler(TIsoEventBase& event, int32_t) {
  if (mPool == nullptr || event.IsHandled()) return;
  CDEBUG_LOGF(LEV_DEBUG, "cIsoBaseObj", "Unhandled event %u on object type %u, ID %u", event.GetCode(),
              getObjectType(), getObjectId());
}

bool isobaseObj::ReorganizeSoftkeys(uint16_t, uint16_t, uint32_t, uint16_t&) { return false; }
bool isobaseObj::CheckReferences(int32_t) { return true; }
bool isobaseObj::Validate(int32_t, uint16_t) { return true; }
bool isobaseObj::AddMacro(uint32_t, uint16_t) { return false; }
bool isobaseObj::RemoveChild(uint16_t) { return false; }
bool isobaseObj::RemoveChildAt(uint16_t, uint32_t) { return false; }
bool isobaseObj::AddChild(uint16_t, const TIsoPos&, uint16_t) { return false; }
bool isobaseObj::AddChild(uint16_t, int16_t, int16_t, uint16_t) { return false; }
bool isobaseObj::HasChild(uint16_t) const { return false; }
isobaseObj* isobaseObj::Resolve() { return this; }
isobaseObj* isobaseObj::Resolve(TIsoVisitedList&) { return this; }
bool isobaseObj::Scale(float, const TIsoPos&) { return true; }
void isobaseObj::ScaleCommand(float, const TIsoPos&, IsoPoolCodec::TIsoCommand&) {}

namespace {
// The resolved object when its type is the one asked for (or any is), else null.
isobaseObj* ofType(isobaseObj* resolved, uint32_t type) {
  return resolved != nullptr && (type == kIsoAnyType || resolved->getObjectType() == type) ? resolved : nullptr;
}
}  // namespace

isobaseObj* isobaseObj::ResolveAs(uint32_t type) { return ofType(Resolve(), type); }

isobaseObj* isobaseObj::ResolveAs(TIsoVisitedList& visited, uint32_t type) { return ofType(Resolve(visited), type); }

isobaseObj* isobaseObj::GetReferencedObject(uint16_t objectId, uint32_t type) const {
  if (mPool == nullptr) return nullptr;
  isobaseObj* object = mPool->GetObject(objectId, kIsoAnyType);
  return object != nullptr ? object->ResolveAs(type) : nullptr;
}

isobaseObj* isobaseObj::GetReferencedObject(TIsoVisitedList& visited, uint16_t objectId, uint32_t type) const {
  if (mPool == nullptr) return nullptr;
  isobaseObj* object = mPool->GetObject(objectId, kIsoAnyType);
  return object != nullptr ? object->ResolveAs(visited, type) : nullptr;
}

bool isobaseObj::ScaleBy(float factor) { return mScalable ? Scale(factor, TIsoPos(0, 0)) : true; }

TIsoScale isobaseObj::ChooseScale(const TIsoScale records[2]) const {
  TIsoScale record = records[mSoftKeyArea ? 1 : 0];
  if (!UsesAreaOffset()) {
    record.xOffset = 0;
    record.yOffset = 0;
  }
  return record;
}

bool isobaseObj::ScaleWithRecords(const TIsoScale records[2]) {
  if (!mScalable) return true;
  const TIsoScale record = ChooseScale(records);
  return Scale(record.factor, record.offset());
}

void isobaseObj::ScaleCommandWithRecords(const TIsoScale records[2], IsoPoolCodec::TIsoCommand& command) {
  if (!mScalable) return;
  const TIsoScale record = ChooseScale(records);
  ScaleCommand(record.factor, record.offset(), command);
}

void isobaseObj::notify(uint32_t code, uint16_t objectId) const {
  if (mPool != nullptr) mPool->PostNotification(code, objectId);
}

bool isobaseObj::vtVersionBelow(uint8_t version) const {
  return mPool != nullptr && mPool->getVtVersion() < version;
}

bool isobaseObj::unpackHeader(TRecordReader& in) {
  const uint16_t id = in.u16();
  const uint8_t type = in.u8();
  if (!in.ok() || type != getObjectType()) return false;
  setKey(id);
  return true;
}

void isobaseObj::packHeader(TRecordWriter& out) const {
  out.u16(getObjectId());
  out.u8(getObjectType());
}
