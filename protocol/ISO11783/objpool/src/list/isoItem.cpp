// Intrusive doubly linked item lists.
#include "protocol/ISO11783/objpool/src/list/isoItem.h"

#include <cstring>

IsoItem::IsoItem(IsoItem** head) : mHead(head) {
  if (mHead == nullptr) return;
  if (*mHead == nullptr) {
    *mHead = this;
    return;
  }
  IsoItem* last = *mHead;
  while (last->mNext != nullptr) last = last->mNext;
  last->mNext = this;
  mPrev = last;
}

IsoItem::~IsoItem() { unlink(); }

void IsoItem::unlink() {
  if (mPrev != nullptr) mPrev->mNext = mNext;
  else if (mHead != nullptr && *mHead == this) *mHead = mNext;
  if (mNext != nullptr) mNext->mPrev = mPrev;
  mPrev = nullptr;
  mNext = nullptr;
}

uint32_t IsoItem::Count(const IsoItem* first) {
  uint32_t n = 0;
  for (const IsoItem* item = first; item != nullptr; item = item->mNext) ++n;
  return n;
}

void IsoItem::MoveBefore(IsoItem* other) {
  if (other == nullptr || other == this || other->mHead != mHead) return;
  unlink();
  mNext = other;
  mPrev = other->mPrev;
  if (mPrev != nullptr) mPrev->mNext = this;
  else if (mHead != nullptr) *mHead = this;
  other->mPrev = this;
}

IsoItemChild::IsoItemChild(IsoItem** head, uint16_t id, const TIsoPos& pos, uint16_t insertBefore)
    : IsoItem(head), childId(id), position(pos) {
  if (insertBefore == kIsoNoObject || head == nullptr) return;
  if (insertBefore == id) {
    MoveBefore(*head);
    return;
  }
  for (IsoItem* item = *head; item != nullptr && item != this; item = item->GetNext()) {
    if (static_cast<IsoItemChild*>(item)->childId == insertBefore) {
      MoveBefore(item);
      return;
    }
  }
}

IsoItemCommand::IsoItemCommand(IsoItem** head, const IsoPoolCodec::TIsoCommand& command)
    : IsoItem(head), mCommand(command) {
  if (mCommand.functionCode != IsoPoolCodec::kChangeStringValue) return;
  IsoPoolCodec::TIsoChangeStringValue& value = mCommand.changeStringValue;
  mText.assign(value.length + 1u, '\0');
  if (value.text != nullptr && value.length != 0) std::memcpy(mText.data(), value.text, value.length);
  value.text = mText.data();
  value.textOwned = false;
}
