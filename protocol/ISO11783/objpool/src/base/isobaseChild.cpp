// Child-object lists of VT objects: editing, look-up, packing, the child events, reference checks and scaling.
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

#include <new>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

isobaseChild::~isobaseChild() { DeleteAllChildren(); }

void isobaseChild::DeleteAllChildren() {
  while (mChildren != nullptr) delete mChildren;
}

IsoItemChild* isobaseChild::GetFirstChild() const { return static_cast<IsoItemChild*>(mChildren); }

uint32_t isobaseChild::GetChildCount() const { return IsoItem::Count(mChildren); }

bool isobaseChild::RemoveChild(uint16_t childId) {
  bool removed = false;
  IsoItemChild* item = GetFirstChild();
  while (item != nullptr) {
    IsoItemChild* next = item->GetNextItem();
    if (item->childId == childId) {
      delete item;
      removed = true;
    }
    item = next;
  }
  return removed;
}

bool isobaseChild::RemoveChildAt(uint16_t childId, uint32_t index) {
  uint32_t i = 0;
  for (IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem(), ++i) {
    if (i != index) continue;
    if (item->childId != childId) return false;
    delete item;
    return true;
  }
  return false;
}

bool isobaseChild::AddChild(uint16_t childId, const TIsoPos& position, uint16_t insertBefore) {
  // A reference the record cannot count would make the whole pool unpackable later, far from
  // the call that added it: it is refused here.
  if (GetChildCount() >= kMaxChildren) {
    CDEBUG_LOGF(LEV_WARNING, "cIsoObj", "Object %u (type %u) holds %u children already: child %u refused",
                getObjectId(), getObjectType(), kMaxChildren, childId);
    return false;
  }
  return new (std::nothrow) IsoItemChild(&mChildren, childId, position, insertBefore) != nullptr;
}

bool isobaseChild::AddChild(uint16_t childId, int16_t x, int16_t y, uint16_t insertBefore) {
  return AddChild(childId, TIsoPos(x, y), insertBefore);
}

bool isobaseChild::HasChild(uint16_t childId) const { return FindChild(childId, 0) >= 0; }

int32_t isobaseChild::FindChild(uint16_t childId, int32_t startIndex) const {
  int32_t i = 0;
  for (const IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem(), ++i)
    if (i >= startIndex && item->childId == childId) return i;
  return -1;
}

int32_t isobaseChild::FindLastChild(uint16_t childId, int32_t lastIndex) const {
  int32_t found = -1;
  int32_t i = 0;
  for (const IsoItemChild* item = GetFirstChild(); item != nullptr && i <= lastIndex; item = item->GetNextItem(), ++i)
    if (item->childId == childId) found = i;
  return found;
}

uint16_t isobaseChild::GetChildAt(uint32_t index, TIsoPos* position) const {
  uint32_t i = 0;
  for (const IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem(), ++i) {
    if (i != index) continue;
    if (position != nullptr) *position = item->position;
    return item->childId;
  }
  return kIsoNoObject;
}

bool isobaseChild::SetChildIdAt(uint32_t index, uint16_t childId) {
  uint32_t i = 0;
  for (IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem(), ++i) {
    if (i != index) continue;
    item->childId = childId;
    return true;
  }
  return false;
}

TIsoPos isobaseChild::GetChildPosition(uint16_t childId) const {
  TIsoPos position(32767, 32767);
  GetChildPosition(childId, position);
  return position;
}

bool isobaseChild::GetChildPosition(uint16_t childId, TIsoPos& position) const {
  return GetNthChildPosition(childId, 0, position);
}

bool isobaseChild::GetNthChildPosition(uint16_t childId, uint32_t n, TIsoPos& position) const {
  uint32_t seen = 0;
  for (const IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem()) {
    if (item->childId != childId) continue;
    if (seen++ == n) {
      position = item->position;
      return true;
    }
  }
  return false;
}

bool isobaseChild::SetChildPosition(uint16_t childId, const TIsoPos& position, bool notifyChange) {
  bool found = false;
  for (IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem()) {
    if (item->childId != childId) continue;
    found = true;
    item->position = position;
  }
  if (found && notifyChange) notify(kEvChangeChildPosition, childId);
  return found;
}

bool isobaseChild::SetChildPositionAt(uint16_t childId, uint32_t n, const TIsoPos& position) {
  uint32_t seen = 0;
  for (IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem()) {
    if (item->childId != childId) continue;
    if (seen++ == n) {
      item->position = position;
      return true;
    }
  }
  return false;
}

bool isobaseChild::MoveChild(uint16_t childId, const TIsoPos& delta, bool notifyChange) {
  bool found = false;
  for (IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem()) {
    if (item->childId != childId) continue;
    found = true;
    item->position = item->position + delta;
  }
  if (found && notifyChange) notify(kEvObjectChanged, childId);
  return found;
}

void isobaseChild::PackChildren(TRecordWriter& out) const {
  for (const IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem()) {
    out.u16(item->childId);
    out.u16(static_cast<uint16_t>(item->position.x));
    out.u16(static_cast<uint16_t>(item->position.y));
  }
}

bool isobaseChild::UnpackChildren(TRecordReader& in, uint32_t count) {
  if (in.remaining() < 6u * count) {
    in.skip(6u * count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t id = in.u16();
    const int16_t x = in.i16();
    const int16_t y = in.i16();
    AddChild(id, x, y, kIsoNoObject);
  }
  return in.ok();
}

void isobaseChild::ScaleChildren(float factor, const TIsoPos& offset) {
  for (IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem())
    item->position = item->position * factor + offset;
}

void isobaseChild::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = false;
  uint8_t errors = 0;
  if (event.GetCode() == kEvChangeChildLocation || event.GetCode() == kEvChangeChildPosition) {
    handled = true;
    if (const auto* move = dynamic_cast<const TIsoEventObjPos*>(&event)) {
      const bool found = event.GetCode() == kEvChangeChildLocation
                             ? MoveChild(move->GetObjectId(), move->GetPosition(), true)
                             : SetChildPosition(move->GetObjectId(), move->GetPosition(), true);
      if (!found) errors |= kErrInvalidAttribute;
    } else {
      handled = false;
    }
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

bool isobaseChild::CheckReferences(int32_t errorSlot) {
  ObjectPool* pool = getObjectPool();
  if (pool == nullptr) return false;
  for (const IsoItemChild* item = GetFirstChild(); item != nullptr; item = item->GetNextItem()) {
    if (pool->GetObject(item->childId, kIsoAnyType) != nullptr) continue;
    pool->SetError(errorSlot, ObjectPool::kErrorMissingChild, item->childId, static_cast<int32_t>(getObjectType()),
                   getObjectId(), kIsoNoObject);
    return false;
  }
  return true;
}

bool isobaseChild::Scale(float factor, const TIsoPos& offset) {
  ScaleChildren(factor, offset);
  return true;
}

void isobaseChild::ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) {
  switch (command.functionCode) {
    case IsoPoolCodec::kChangeChildLocation: {
      // The relative moves travel biased by 127: the bias is taken off, the move scaled, the
      // bias put back; an area offset has no meaning for a move.
      IsoPoolCodec::TIsoChangeChildLocation& move = command.changeChildLocation;
      move.xChange = static_cast<uint16_t>(
          isoTruncToInt32(static_cast<float>(static_cast<int32_t>(move.xChange) - 127) * factor) + 127);
      move.yChange = static_cast<uint16_t>(
          isoTruncToInt32(static_cast<float>(static_cast<int32_t>(move.yChange) - 127) * factor) + 127);
      break;
    }
    case IsoPoolCodec::kChangeChildPosition: {
      IsoPoolCodec::TIsoChangeChildPosition& pos = command.changeChildPosition;
      const TIsoPos scaled = TIsoPos(pos.x, pos.y) * factor + offset;
      pos.x = scaled.x;
      pos.y = scaled.y;
      break;
    }
    default:
      isobaseMacro::ScaleCommand(factor, offset, command);
      break;
  }
}
