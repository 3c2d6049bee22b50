// Intrusive doubly linked lists through which VT objects keep children, language codes, macro commands and ids.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/ISO11783/objpool/src/command/poolCommandCodec.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

// One item; the owner keeps a pointer to the first item (the list head) and the items link
// themselves. Destroying an item unlinks it, so deleting items one by one empties a list.
class IsoItem {
public:
  // Appends the new item at the end of the list whose head is given.
  explicit IsoItem(IsoItem** head);
  virtual ~IsoItem();
  IsoItem(const IsoItem&) = delete;
  IsoItem& operator=(const IsoItem&) = delete;

  // The successor of item when it is given, else of this item.
  IsoItem* GetNext(const IsoItem* item = nullptr) const { return item != nullptr ? item->mNext : mNext; }
  IsoItem* GetPrevious() const { return mPrev; }
  // Items from first to the end of its list (0 for null).
  static uint32_t Count(const IsoItem* first);
  // Moves this item directly before other, when other is another item of the same list.
  void MoveBefore(IsoItem* other);

private:
  void unlink();

  IsoItem** mHead;
  IsoItem* mPrev = nullptr;
  IsoItem* mNext = nullptr;
};

// A child reference: the child's id and its position relative to the parent.
class IsoItemChild : public IsoItem {
public:
  // Appends, then places the item: kIsoNoObject leaves it last, its own id moves it to the
  // front, any other id before the first item carrying that id (last when none does).
  IsoItemChild(IsoItem** head, uint16_t childId, const TIsoPos& position, uint16_t insertBefore);

  IsoItemChild* GetNextItem() const { return static_cast<IsoItemChild*>(GetNext()); }

  uint16_t childId;
  TIsoPos position;
};

// A language code: two ASCII letters, the first in the low byte.
class IsoItemLanguage : public IsoItem {
public:
  IsoItemLanguage(IsoItem** head, uint16_t languageCode) : IsoItem(head), code(languageCode) {}
  IsoItemLanguage* GetNextItem() const { return static_cast<IsoItemLanguage*>(GetNext()); }

  uint16_t code;
};

// One macro command. The item keeps its own copy of a command's text, so the stored command
// never points at memory that somebody else frees.
class IsoItemCommand : public IsoItem {
public:
  IsoItemCommand(IsoItem** head, const IsoPoolCodec::TIsoCommand& command);
  IsoItemCommand* GetNextItem() const { return static_cast<IsoItemCommand*>(GetNext()); }

  const IsoPoolCodec::TIsoCommand& command() const { return mCommand; }
  IsoPoolCodec::TIsoCommand& command() { return mCommand; }

private:
  IsoPoolCodec::TIsoCommand mCommand;
  std::vector<char> mText;
};

class IsoItemObjId : public IsoItem {
public:
  IsoItemObjId(IsoItem** head, uint16_t objectId) : IsoItem(head), id(objectId) {}
  IsoItemObjId* GetNextItem() const { return static_cast<IsoItemObjId*>(GetNext()); }

  uint16_t id;
};
