// The object pool: construction and ownership, object lists and merging, id allocation, VT description, state and errors.
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"
#include "protocol/ISO11783/objpool/src/strings/isoFontTypes.h"

ObjectPool::StyleGuideBase::StyleGuideBase(ObjectPool& pool) : mPool(pool) { pool.SetStyleGuide(this); }

ObjectPool::TObjectIdMap::TObjectIdMap(ObjectPool* pool) : mPool(pool) {
  if (mPool != nullptr) mPool->SetObjectIdMap(this);
}

uint16_t ObjectPool::TObjectIdMap::Find(const std::string& key) const {
  const auto found = mIds.find(key);
  return found != mIds.end() ? found->second : kIsoNoObject;
}

void ObjectPool::TObjectIdMap::Set(const std::string& key, uint16_t id) { mIds[key] = id; }

ObjectPool::ObjectPool(uint16_t workingSetId, uint16_t capacity, bool ownsObjects)
    : mOwnsObjects(ownsObjects), mWorkingSetId(workingSetId), mNewObjects(new ObjectList(capacity)) {}

ObjectPool::~ObjectPool() {
  mStateSignal.emit(kStateDestroyed);
  mFollowUps.clear();
  mDeferred.clear();
  mNotifications.clear();
  if (mOwnsObjects) {
    // An object's destructor never reaches back into the pool, so the lists can be walked as
    // they stand; each object is in at most one of them.
    for (ObjectList* list : {mNewObjects.get(), mObjects.get()}) {
      if (list == nullptr) continue;
      list->forEach([](uint16_t, ObjectListBaseObj* object) { delete object; });
    }
  }
  mNewObjects.reset();
  mObjects.reset();
}

void ObjectPool::SetStyleGuide(StyleGuideBase* styleGuide) {
  if (styleGuide == mStyleGuide.get()) return;
  if (mStyleGuide) mRetiredStyleGuides.push_back(std::move(mStyleGuide));
  mStyleGuide.reset(styleGuide);
}

void ObjectPool::SetObjectIdMap(TObjectIdMap* map) {
  if (map == mObjectIdMap.get()) return;
  if (mObjectIdMap) mRetiredIdMaps.push_back(std::move(mObjectIdMap));
  mObjectIdMap.reset(map);
}

int ObjectPool::GetNumberOfColours() const {
  switch (mVtInfo.graphicType) {
    case 1:
      return 16;
    case 2:
      return 256;
    default:
      return 2;
  }
}

bool ObjectPool::IsFontSizeSupported(int32_t sizeCode) const {
  if (sizeCode == 0) return true;
  const uint32_t small = mVtInfo.fontSizes & 0xFFu;
  const uint32_t large = (mVtInfo.fontSizes >> 8) & 0xFFu;
  if (sizeCode >= 1 && sizeCode <= 7) return (small >> (sizeCode - 1)) & 1u;
  if (sizeCode >= 8 && sizeCode <= 14) return (large >> (sizeCode - 8)) & 1u;
  return false;
}

bool ObjectPool::IsFontStyleSupported(uint32_t styleBits) const {
  return (styleBits & ~static_cast<uint32_t>(mVtInfo.fontTypeAttributes)) == 0;
}

bool ObjectPool::IsFontTypeSupported(uint32_t fontType) const {
  return isostrIsFontTypeSupported(fontType, mVtInfo.vtVersion, mVtName);
}

bool ObjectPool::AddNewObject(isobaseObj* object) {
  return object != nullptr && AddNewObject(object->getObjectId(), object);
}

bool ObjectPool::AddNewObject(uint16_t objectId, isobaseObj* object) {
  if (!mNewObjects || object == nullptr) return false;
  // The list keys by the object's own id; an id given apart from it must agree.
  if (object->getObjectId() != objectId) return false;
  mNewObjects->Insert(object, mOwnsObjects);
  mUsedIds.set(objectId, true);
  return true;
}

bool ObjectPool::CreateNewObjectList(uint16_t capacity) {
  if (!mNewObjects) mNewObjects.reset(new ObjectList(capacity));
  else mNewObjects->Reserve(capacity);
  return true;
}

bool ObjectPool::MergeNewObjects() {
  if (!mNewObjects) return true;
  bool ok = true;
  if (mNewObjects->size() != 0) {
    if (mNewWorkingSet != nullptr) {
      mWorkingSet = mNewWorkingSet;
      mNewWorkingSet = nullptr;
    }
    if (mObjects) {
      mNewObjects->forEach([this, &ok](uint16_t, ObjectListBaseObj* object) {
        if (!ok) return;
        ok = dynamic_cast<isobaseId*>(object) != nullptr && mObjects->Insert(object, mOwnsObjects);
      });
    } else {
      mObjects = std::move(mNewObjects);
    }
  }
  mNewObjects.reset();
  return ok;
}

namespace {
// The object of the list with that id, when its type is the one asked for (or any is).
isobaseObj* findOfType(const ObjectList* list, uint16_t objectId, uint32_t objectType) {
  isobaseObj* object = list != nullptr ? dynamic_cast<isobaseObj*>(list->Find(objectId)) : nullptr;
  if (object == nullptr) return nullptr;
  return objectType == kIsoAnyType || object->getObjectType() == objectType ? object : nullptr;
}
}  // namespace

isobaseObj* ObjectPool::GetObject(uint16_t objectId, uint32_t objectType) const {
  return findOfType(mObjects.get(), objectId, objectType);
}

isobaseObj* ObjectPool::GetNewObject(uint16_t objectId, uint32_t objectType) const {
  return findOfType(mNewObjects.get(), objectId, objectType);
}

bool ObjectPool::RemoveObject(uint16_t objectId) {
  if (!mObjects || !mNewObjects) return false;
  ObjectListBaseObj* object = mObjects->Find(objectId);
  if (object == nullptr) return false;
  mObjects->Remove(objectId);
  mNewObjects->Insert(object, mOwnsObjects);
  return true;
}

void ObjectPool::RewindObjects() {
  if (mObjects) mObjects->Rewind();
}

isobaseObj* ObjectPool::GetNextObject() {
  return mObjects ? dynamic_cast<isobaseObj*>(mObjects->GetNext()) : nullptr;
}

void ObjectPool::RewindNewObjects() {
  if (mNewObjects) mNewObjects->Rewind();
}

isobaseObj* ObjectPool::GetNextNewObject() {
  return mNewObjects ? dynamic_cast<isobaseObj*>(mNewObjects->GetNext()) : nullptr;
}

namespace {
std::vector<isobaseObj*> objectsOf(const ObjectList* list) {
  std::vector<isobaseObj*> objects;
  if (list == nullptr) return objects;
  objects.reserve(list->size());
  list->forEach([&objects](uint16_t, ObjectListBaseObj* entry) {
    if (isobaseObj* object = dynamic_cast<isobaseObj*>(entry)) objects.push_back(object);
  });
  return objects;
}
}  // namespace

std::vector<isobaseObj*> ObjectPool::Objects() const { return objectsOf(mObjects.get()); }
std::vector<isobaseObj*> ObjectPool::NewObjects() const { return objectsOf(mNewObjects.get()); }

isoobjWorkingSet* ObjectPool::GetWorkingSetObject(bool uploadedOnly) const {
  if (!uploadedOnly && mNewWorkingSet != nullptr) return mNewWorkingSet;
  return mWorkingSet;
}

namespace {
// The first unused id from next up to (not including) end, else from first up to next; it is
// marked used and next moves past it. kIsoNoObject when every id of the range is used.
uint16_t takeFreeId(BitArray& used, uint16_t& next, uint32_t first, uint32_t end) {
  const uint16_t previous = next;
  uint32_t candidate = previous;
  while (candidate < end && used.get(candidate)) ++candidate;
  if (candidate >= end) {
    candidate = first;
    while (candidate < previous && used.get(candidate)) ++candidate;
    if (candidate >= previous) return kIsoNoObject;
  }
  used.set(candidate, true);
  next = static_cast<uint16_t>(candidate + 1);
  return static_cast<uint16_t>(candidate);
}
}  // namespace

uint16_t ObjectPool::GetFreeObjectId() { return takeFreeId(mUsedIds, mNextObjectId, 256, 0xFFFF); }

uint16_t ObjectPool::GetFreeMacroId() {
  const uint16_t id = takeFreeId(mUsedIds, mNextMacroId, 0, 256);
  if (id == kIsoNoObject)
    CDEBUG_LOG(LEV_CRITICAL, "cObjPool",
               "ObjectPool::GetFreeMacroId() reports: Maximum number of Macros reached (256)!!");
  return id;
}

void ObjectPool::ClearPendingUploadIds() {
  mPendingIds.clear();
  ++mSubPoolNumber;
}

void ObjectPool::SetState(TState state) {
  if (state == mState) return;
  mState = state;
  mOnVt = state == kStateOnVt;
  mStateSignal.emit(state);
}

void ObjectPool::SetError(int32_t channel, int32_t error, uint16_t objectId, int32_t objectType, uint16_t parentId,
                          uint16_t previousId) {
  TErrorInfo info;
  info.Count = 0;
  info.Error = error;
  info.ObjId = objectId;
  info.ObjType = objectType;
  info.Parent = parentId;
  info.PrevObjId = previousId;
  SetErrorInfo(channel, info);
}

void ObjectPool::SetErrorInfo(int32_t channel, const TErrorInfo& info) {
  if (info.Error == 0 || channel < 0 || channel > 1) return;
  TErrorInfo& first = mFirstError[channel];
  if (first.Count == 0) {
    first = info;
    first.Count = 0;
  }
  ++first.Count;
  TErrorInfo& last = mLastError[channel];
  last = info;
  last.Count = first.Count;
  CDEBUG_LOGF(LEV_WARNING, "cObjPool", "ObjectPool error! WsId %u", mWorkingSetId);
  CDEBUG_LOGF(LEV_WARNING, "cObjPool", "                 Count %u", last.Count);
  CDEBUG_LOGF(LEV_WARNING, "cObjPool", "                 Error %d", last.Error);
  CDEBUG_LOGF(LEV_WARNING, "cObjPool", "                 ObjId %u", last.ObjId);
  CDEBUG_LOGF(LEV_WARNING, "cObjPool", "               ObjType %d", last.ObjType);
  CDEBUG_LOGF(LEV_WARNING, "cObjPool", "                Parent %u", last.Parent);
  CDEBUG_LOGF(LEV_WARNING, "cObjPool", "             PrevObjId %u", last.PrevObjId);
}

isoobjMacro* ObjectPool::getExecutingMacro() const {
  if (mExecutingMacro == kIsoNoObject) return nullptr;
  isoobjMacro* macro = getObject<isoobjMacro>(mExecutingMacro);
  return macro != nullptr && macro->getObjectType() == 28 ? macro : nullptr;
}
