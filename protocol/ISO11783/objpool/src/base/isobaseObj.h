// Root classes of every VT object: id and type, the owning pool, the area and scaling flags and the shared virtual operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/ISO11783/objpool/src/command/poolCommandCodec.h"
#include "protocol/ISO11783/objpool/src/events/isoEvents.h"
#include "protocol/ISO11783/objpool/src/list/objectList.h"
#include "protocol/ISO11783/objpool/src/types/isoRecord.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

class ObjectPool;
class IsoItemChild;

// The Object Pointers met while resolving a chain: (object id, change count) each.
using TIsoVisitedList = std::vector<std::pair<uint16_t, uint32_t>>;

// The object id (the list key) and the ISO 11783-6 object type.
class isobaseId : public ObjectListBaseObj {
public:
  isobaseId(uint16_t objectId, uint32_t objectType) : ObjectListBaseObj(objectId), mObjectType(objectType) {}
  ~isobaseId() override = default;

  uint16_t getObjectId() const { return getKey(); }
  uint32_t getObjectType() const { return mObjectType; }

private:
  uint32_t mObjectType;
};

class isobaseObj : public isobaseId {
public:
  // Registers the object in the pool's new-object list (ObjectPool::AddNewObject) when a pool is
  // given; the pool owns it from then on.
  isobaseObj(ObjectPool* pool, uint16_t objectId, uint32_t objectType);
  ~isobaseObj() override = default;

  ObjectPool* getObjectPool() const { return mPool; }
  bool IsSoftKeyArea() const { return mSoftKeyArea; }
  void SetSoftKeyArea(bool softKeyArea) { mSoftKeyArea = softKeyArea; }
  bool IsScalable() const { return mScalable; }
  // Operator input is active on the object: enable, disable and value changes are refused.
  bool IsInputActive() const { return mInputActive; }
  void SetInputActive(bool active) { mInputActive = active; }

  virtual void SetFixedSize(bool fixed) { mScalable = !fixed; }
  // Applies a change event; every class ends by calling its base's handler, and this one, the
  // last of the chain, logs an event that nobody handled.
  virtual void eventHandler(TIsoEventBase& event, int32_t depth);
  virtual bool IsHidden() const { return false; }
  virtual bool IsEnabled() const { return false; }
  virtual bool IsDisabled() const { return false; }
  virtual void SetEnabled(bool) {}
  virtual ISO_COLOUR GetBackgroundColour() const { return 1; }
  virtual bool SetBackgroundColour(ISO_COLOUR) { return false; }
  virtual bool UsesAreaOffset() const { return false; }
  virtual bool ReorganizeSoftkeys(uint16_t moreKey, uint16_t fillKey, uint32_t keysPerPage, uint16_t& idCounter);
  virtual bool CheckReferences(int32_t errorSlot);
  virtual bool Validate(int32_t errorSlot, uint16_t parentId);
  virtual bool AddMacro(uint32_t eventId, uint16_t macroId);
  virtual bool RemoveChild(uint16_t childId);
  virtual bool RemoveChildAt(uint16_t childId, uint32_t index);
  virtual bool AddChild(uint16_t childId, const TIsoPos& position, uint16_t insertBefore);
  virtual bool AddChild(uint16_t childId, int16_t x, int16_t y, uint16_t insertBefore);
  virtual bool HasChild(uint16_t childId) const;
  virtual uint32_t GetChildCount() const { return 0; }
  virtual IsoItemChild* GetFirstChild() const { return nullptr; }
  virtual uint16_t GetHeight() const { return 0; }
  virtual uint16_t GetWidth() const { return 0; }
  virtual uint16_t GetSoftKeyMask() const { return kIsoNoObject; }
  virtual uint8_t GetPriority() const { return 0xFF; }
  virtual uint8_t GetAcousticSignal() const { return 3; }
  // The length of the record Pack writes.
  virtual uint32_t GetPackedSize() const = 0;
  // Writes the record (GetPackedSize bytes) and returns the position after it; null when the
  // object cannot be written as a record (a list longer than its count field).
  virtual uint8_t* Pack(uint8_t* out) const = 0;
  // Reads a record of at most available bytes; the position after it, or null when the record
  // is of another type or does not fit.
  virtual const uint8_t* Unpack(const uint8_t* in, size_t available) = 0;
  // The object shown: the object itself; an Object Pointer follows its chain.
  virtual isobaseObj* Resolve();
  virtual isobaseObj* Resolve(TIsoVisitedList& visited);
  virtual bool Scale(float factor, const TIsoPos& offset);
  virtual void ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command);

  // Resolve, then null unless the type is kIsoAnyType or the result's type.
  isobaseObj* ResolveAs(uint32_t type);
  isobaseObj* ResolveAs(TIsoVisitedList& visited, uint32_t type);
  // An object of the pool's object list by id, resolved and of the given type (kIsoAnyType: any).
  isobaseObj* GetReferencedObject(uint16_t objectId, uint32_t type) const;
  isobaseObj* GetReferencedObject(TIsoVisitedList& visited, uint16_t objectId, uint32_t type) const;
  isobaseObj* GetPoolObject(uint16_t objectId, uint32_t type) const { return GetReferencedObject(objectId, type); }

  // The pool's scaling entry points; nothing changes while the object is not scalable.
  bool ScaleBy(float factor);
  bool ScaleWithRecords(const TIsoScale records[2]);
  void ScaleCommandWithRecords(const TIsoScale records[2], IsoPoolCodec::TIsoCommand& command);
  // The record of the object's area, its offset cleared unless the object uses area offsets.
  TIsoScale ChooseScale(const TIsoScale records[2]) const;

protected:
  // Posts a change notification to the pool; nothing without a pool.
  void notify(uint32_t code, uint16_t objectId) const;
  // True when the object is in a pool whose VT's version is below the given one.
  bool vtVersionBelow(uint8_t version) const;
  // Reads the id and type of a record; false (nothing taken) when the type is not the object's.
  bool unpackHeader(TRecordReader& in);
  void packHeader(TRecordWriter& out) const;

private:
  ObjectPool* mPool;
  bool mSoftKeyArea = false;
  bool mScalable;
  bool mInputActive = false;
};
