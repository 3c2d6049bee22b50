// The working set's model of one VT object pool: its objects, id allocation, VT description, scale records, errors, events and state.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/values/bitArray.h"
#include "protocol/ISO11783/objpool/src/command/poolCommandCodec.h"
#include "protocol/ISO11783/objpool/src/events/isoEvents.h"
#include "protocol/ISO11783/objpool/src/language/isoLanguageInfo.h"
#include "protocol/ISO11783/objpool/src/list/objectList.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

class isobaseObj;
class isoobjMacro;
class isoobjWorkingSet;
namespace UtObjPool {
class UtWidgetStorage;
}

// What the VT reported about itself; all zero until the VT client sets it.
struct TIsoVtInfo {
  uint8_t vtVersion = 0;
  uint8_t softKeyWidth = 0;      // soft-key designator width in pixels
  uint8_t softKeyHeight = 0;     // soft-key designator height in pixels
  uint8_t virtualSoftKeys = 0;   // the most keys a Soft Key Mask may list
  uint8_t physicalSoftKeys = 0;  // the keys the VT shows at a time
  uint16_t fontSizes = 0;        // small sizes in the low byte, large sizes in the high byte
  uint8_t fontTypeAttributes = 0;  // the font styles the VT supports
  uint8_t graphicType = 0;       // 0 monochrome, 1 16 colours, 2 256 colours
  uint8_t hardwareFeatures = 0;
  uint16_t dataMaskWidth = 0;
  uint16_t dataMaskHeight = 0;
};

class ObjectPool {
public:
  enum TState : uint32_t { kStateDestroyed = 0, kStateBuilding = 1, kStateFinalised = 2, kStateOnVt = 3 };
  using TScale = TIsoScale;

  // One pool error: Count is the number of errors recorded on the channel.
  struct TErrorInfo {
    uint32_t Count = 0;
    int32_t Error = 0;
    uint16_t ObjId = kIsoNoObject;
    int32_t ObjType = static_cast<int32_t>(kIsoAnyType);
    uint16_t Parent = kIsoNoObject;
    uint16_t PrevObjId = kIsoNoObject;
  };
  // Pool error codes.
  enum : int32_t {
    kErrorUnknownType = 2,
    kErrorPastEnd = 3,
    kErrorMissingChild = 7,
    kErrorMissingPointerTarget = 8,
    kErrorVtLimit = 12,
  };

  // The pool's view of a style guide: registers itself with the pool, which owns it from then on.
  class StyleGuideBase {
  public:
    explicit StyleGuideBase(ObjectPool& pool);
    virtual ~StyleGuideBase() = default;
    StyleGuideBase(const StyleGuideBase&) = delete;
    StyleGuideBase& operator=(const StyleGuideBase&) = delete;
    ObjectPool& getObjectPool() const { return mPool; }

  private:
    ObjectPool& mPool;
  };

  // A map from a text key to an object id, bound to one pool, which owns it once constructed.
  class TObjectIdMap {
  public:
    explicit TObjectIdMap(ObjectPool* pool);
    virtual ~TObjectIdMap() = default;
    TObjectIdMap(const TObjectIdMap&) = delete;
    TObjectIdMap& operator=(const TObjectIdMap&) = delete;

    uint16_t Find(const std::string& key) const;
    void Set(const std::string& key, uint16_t id);
    ObjectPool* GetPool() const { return mPool; }

  private:
    ObjectPool* mPool;
    std::map<std::string, uint16_t> mIds;
  };

  // capacity: room in the first new-object list; ownsObjects: the pool deletes its objects and
  // an object inserted under a taken id deletes the one it replaces.
  ObjectPool(uint16_t workingSetId, uint16_t capacity, bool ownsObjects);
  virtual ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // Style guide and object-id map, both owned. A second one takes the place of the first, which
  // stays alive (its users may still hold it) until the pool ends.
  void SetStyleGuide(StyleGuideBase* styleGuide);
  StyleGuideBase* getStyleGuideBase() const { return mStyleGuide.get(); }
  // The style guide as its own class; std::bad_cast when it is another kind (or there is none).
  template <typename T>
  T& getStyleGuide() const {
    T* styleGuide = dynamic_cast<T*>(mStyleGuide.get());
    if (styleGuide == nullptr) throw std::bad_cast();
    return *styleGuide;
  }
  void SetObjectIdMap(TObjectIdMap* map);
  TObjectIdMap* getObjectIdMap() const { return mObjectIdMap.get(); }
  // The widget storage of this pool's screens, not owned: a storage announces itself when it is
  // made and withdraws when it goes (null: none).
  void setWidgetStorage(UtObjPool::UtWidgetStorage* storage) { mWidgetStorage = storage; }
  UtObjPool::UtWidgetStorage* getWidgetStorage() const { return mWidgetStorage; }

  // The VT's description, set by the VT client.
  void SetVtInfo(const TIsoVtInfo& info) { mVtInfo = info; }
  const TIsoVtInfo& getVtInfo() const { return mVtInfo; }
  uint8_t getVtVersion() const { return mVtInfo.vtVersion; }
  uint8_t GetNumberOfSoftKeys() const { return mVtInfo.virtualSoftKeys; }
  uint8_t getVtSoftkeyCount() const { return mVtInfo.physicalSoftKeys; }
  // The VT's language and unit settings, kept up to date by the VT client (defaults until then).
  TIsoLanguageInfo& getLanguageInfo() { return mLanguageInfo; }
  const TIsoLanguageInfo& getLanguageInfo() const { return mLanguageInfo; }
  // The VT's 64-bit ISO NAME, 0 until set.
  void SetVtName(uint64_t name) { mVtName = name; }
  uint64_t getVtIsoName() const { return mVtName; }
  void SetPictureScaling(uint16_t flags) { mScalingFlags = flags; }
  uint16_t GetPictureScaling() const { return mScalingFlags; }
  void SetPolygonSupport(bool supported) { mPolygonSupport = supported; }
  bool GetPolygonSupport() const { return mPolygonSupport; }
  // The scalable flag that every object constructed from now on takes: objects that their maker
  // sizes for the VT itself are made with it cleared, so that neither the pool's scaling nor the
  // scaling of the commands aimed at them changes their sizes again.
  void setDefaultScaling(bool scalable) { mDefaultScalable = scalable; }
  bool isDefaultScalable() const { return mDefaultScalable; }
  uint16_t getPoolId() const { return mWorkingSetId; }

  int GetNumberOfColours() const;
  // Code 0 always; 1 to 7 by the small sizes' bits 0 to 6; 8 to 14 by the large sizes' bits 0 to 6.
  bool IsFontSizeSupported(int32_t sizeCode) const;
  // Every requested style bit is among the VT's.
  bool IsFontStyleSupported(uint32_t styleBits) const;
  bool AreFontStylesSupported(uint32_t styleBits) const { return IsFontStyleSupported(styleBits); }
  bool IsFontTypeSupported(uint32_t fontType) const;

  // Objects. An object constructed for the pool registers itself with AddNewObject.
  bool AddNewObject(isobaseObj* object);
  bool AddNewObject(uint16_t objectId, isobaseObj* object);
  bool HasNewObjectList() const { return mNewObjects != nullptr; }
  bool CreateNewObjectList(uint16_t capacity);
  uint16_t GetNewObjectFreeCapacity() const { return mNewObjects ? mNewObjects->FreeCapacity() : 0; }
  // Moves the new objects into the object list and drops the new-object list.
  bool MergeNewObjects();
  // The object with that id in the object list (GetNewObject: in the new-object list); a type
  // other than kIsoAnyType must be the object's type.
  isobaseObj* GetObject(uint16_t objectId, uint32_t objectType) const;
  isobaseObj* GetNewObject(uint16_t objectId, uint32_t objectType) const;
  // New-object list first, then object list; null unless the object is a T.
  template <typename T>
  T* getObject(uint16_t objectId) const {
    ObjectListBaseObj* object = mNewObjects ? mNewObjects->Find(objectId) : nullptr;
    if (object == nullptr && mObjects) object = mObjects->Find(objectId);
    return dynamic_cast<T*>(object);
  }
  // Takes an object out of the object list into the new-object list, so that it is packed and
  // sent again; false when it is not in the object list or there is no new-object list.
  bool RemoveObject(uint16_t objectId);
  uint16_t GetObjectCount() const { return mObjects ? mObjects->Count() : 0; }
  size_t GetObjectTotal() const { return mObjects ? mObjects->size() : 0; }
  size_t GetNewObjectTotal() const { return mNewObjects ? mNewObjects->size() : 0; }
  void RewindObjects();
  isobaseObj* GetNextObject();
  void RewindNewObjects();
  isobaseObj* GetNextNewObject();
  // Every object of the object list (or of the new-object list), in list order.
  std::vector<isobaseObj*> Objects() const;
  std::vector<isobaseObj*> NewObjects() const;

  // The newest Working Set object unless uploadedOnly is set or there is none; else the one
  // that the last merge took over.
  isoobjWorkingSet* GetWorkingSetObject(bool uploadedOnly) const;
  // Called by the Working Set object's constructor.
  void SetNewWorkingSetObject(isoobjWorkingSet* workingSet) { mNewWorkingSet = workingSet; }

  // Ids: 65535 when none is free. Object ids lie in 256..65534, macro ids in 0..255.
  uint16_t GetFreeObjectId();
  uint16_t GetFreeMacroId();
  // The id GetFreeObjectId tries first (it may be taken: the search starts there).
  uint16_t getNextFreeObjectId() const { return mNextObjectId; }
  bool IsIdUsed(uint16_t id) const { return mUsedIds.get(id); }

  // Objects created after the pool reached the VT that still have to be sent.
  void AddPendingUploadId(uint16_t id) { mPendingIds.push_back(id); }
  const std::vector<uint16_t>& GetPendingUploadIds() const { return mPendingIds; }
  std::vector<uint16_t>& GetPendingUploadIds() { return mPendingIds; }
  void ClearPendingUploadIds();
  uint32_t GetPendingSubPoolNumber() const { return mPendingIds.empty() ? 0 : mSubPoolNumber; }

  // State: emitted on the state signal at every change, in the caller's thread.
  void SetState(TState state);
  TState getState() const { return mState; }
  bool isState(TState state) const { return mState == state; }
  bool isOnVt() const { return mOnVt; }
  void SetOnVt(bool onVt) { mOnVt = onVt; }
  libbase::Signal<TState>& getStateSignal() { return mStateSignal; }
  libbase::Signal<uint32_t>& getValueSignal() { return mValueSignal; }
  void EmitSignal(uint32_t value) { mValueSignal.emit(value); }

  // Scaling (objectPoolScale.cpp).
  bool ScalePool(uint16_t maskSize, uint16_t designedKeyWidth, uint16_t designedKeyHeight);
  bool ScaleObjects();
  bool ResizeNewObjects(const std::vector<uint16_t>& ids, const TIsoMaskSize& designed, const TIsoMaskSize& actual,
                        uint16_t flags);
  bool ScaleCommand(uint16_t objectId, IsoPoolCodec::TIsoCommand& command);
  TScale GetObjectScale(uint16_t objectId) const;
  const TScale& GetScaleRecord(int index) const { return mScale[index == 1 ? 1 : 0]; }
  void SetScaleRecords(const TScale& dataMask, const TScale& softKey);
  // Records 0 (data mask) and 1 (soft keys) that fit the designed sizes to the actual ones.
  void ComputeScaleRecords(const TIsoMaskSize& designed, const TIsoMaskSize& actual, uint16_t flags,
                           TScale records[2]) const;
  bool ReorganizeSoftkeys(uint16_t moreKey, uint16_t fillKey);

  // Errors, channels 0 and 1.
  void SetError(int32_t channel, int32_t error, uint16_t objectId, int32_t objectType, uint16_t parentId,
                uint16_t previousId);
  void SetErrorInfo(int32_t channel, const TErrorInfo& info);
  const TErrorInfo& GetFirstError(int32_t channel) const { return mFirstError[channel == 1 ? 1 : 0]; }
  const TErrorInfo& GetLastError(int32_t channel) const { return mLastError[channel == 1 ? 1 : 0]; }

  // Events (objectPoolEvents.cpp).
  bool PostEvent(uint32_t code, uint16_t objectId, uint32_t objectType);
  bool PostNotification(uint32_t code, uint16_t objectId);
  // Dispatches an event, which stays the caller's and carries the handlers' flag and error bits
  // back; while events are locked a copy waits instead.
  void HandleEvent(TIsoEventBase& event);
  void LockEvents() { ++mEventLock; }
  void UnlockEvents();
  // The oldest notification, the caller's from then on; null when there is none.
  TIsoEventBase* GetNotification();
  int GetNotificationCount() const { return static_cast<int>(mNotifications.size()); }
  int32_t GetEventDepth() const { return mEventDepth; }
  // Notifications beyond this many drop the oldest, so a pool nobody drains stays bounded.
  static constexpr size_t kNotificationLimit = 4096;

  // The macro whose commands are being run (kIsoNoObject: none).
  void setExecutingMacro(uint16_t macroId) { mExecutingMacro = macroId; }
  isoobjMacro* getExecutingMacro() const;

private:
  void dispatch(TIsoEventBase& event);
  void drainFollowUps();

  libbase::Signal<TState> mStateSignal;
  libbase::Signal<uint32_t> mValueSignal;
  bool mOwnsObjects;
  TIsoVtInfo mVtInfo;
  TIsoLanguageInfo mLanguageInfo;
  uint64_t mVtName = 0;
  uint16_t mWorkingSetId;
  TState mState = kStateBuilding;
  bool mOnVt = false;
  std::unique_ptr<StyleGuideBase> mStyleGuide;
  std::unique_ptr<TObjectIdMap> mObjectIdMap;
  UtObjPool::UtWidgetStorage* mWidgetStorage = nullptr;
  std::vector<std::unique_ptr<StyleGuideBase>> mRetiredStyleGuides;
  std::vector<std::unique_ptr<TObjectIdMap>> mRetiredIdMaps;
  uint16_t mScalingFlags = 0;
  bool mPolygonSupport = false;
  bool mDefaultScalable = true;
  TScale mScale[2];
  std::unique_ptr<ObjectList> mNewObjects;
  std::unique_ptr<ObjectList> mObjects;
  std::deque<std::unique_ptr<TIsoEventBase>> mFollowUps;
  std::deque<std::unique_ptr<TIsoEventBase>> mDeferred;
  std::deque<std::unique_ptr<TIsoEventBase>> mNotifications;
  bool mDroppingNotifications = false;  // logged once per run of dropped notifications
  int32_t mEventDepth = 0;
  int32_t mEventLock = 0;
  TErrorInfo mFirstError[2];
  TErrorInfo mLastError[2];
  uint16_t mNextMacroId = 128;
  uint16_t mNextObjectId = 50000;
  isoobjWorkingSet* mNewWorkingSet = nullptr;
  isoobjWorkingSet* mWorkingSet = nullptr;
  std::vector<uint16_t> mPendingIds;
  uint32_t mSubPoolNumber = 1;
  BitArray mUsedIds;
  uint16_t mExecutingMacro = kIsoNoObject;
};
