// Base of VT objects with a child-object list: adding, finding, moving and scaling child references.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"
#include "protocol/ISO11783/objpool/src/list/isoItem.h"

class isobaseChild : public isobaseMacro {
public:
  isobaseChild(ObjectPool* pool, uint16_t objectId, uint32_t objectType) : isobaseMacro(pool, objectId, objectType) {}
  ~isobaseChild() override;

  // Every reference with that id.
  bool RemoveChild(uint16_t childId) override;
  // The reference at the index, when it carries that id.
  bool RemoveChildAt(uint16_t childId, uint32_t index) override;
  // The most references a record counts (its count is one byte).
  static constexpr uint32_t kMaxChildren = 255;

  // Appends; an insert-before id other than kIsoNoObject moves the new reference before the
  // first reference with that id, or to the front when it is the new child's own id. False,
  // with a warning, for a reference beyond kMaxChildren.
  bool AddChild(uint16_t childId, const TIsoPos& position, uint16_t insertBefore) override;
  bool AddChild(uint16_t childId, int16_t x, int16_t y, uint16_t insertBefore) override;
  bool HasChild(uint16_t childId) const override;
  uint32_t GetChildCount() const override;
  IsoItemChild* GetFirstChild() const override;

  void DeleteAllChildren();
  // List indexes from 0; -1 when none matches.
  int32_t FindChild(uint16_t childId, int32_t startIndex) const;
  int32_t FindLastChild(uint16_t childId, int32_t lastIndex) const;
  // The id at the index (and its position when asked); kIsoNoObject past the end.
  uint16_t GetChildAt(uint32_t index, TIsoPos* position = nullptr) const;
  bool SetChildIdAt(uint32_t index, uint16_t childId);
  // The first reference's position; (32767, 32767) when there is none.
  TIsoPos GetChildPosition(uint16_t childId) const;
  bool GetChildPosition(uint16_t childId, TIsoPos& position) const;
  bool GetNthChildPosition(uint16_t childId, uint32_t n, TIsoPos& position) const;
  // Every reference with that id; with notify, posts notification 26 for the child.
  bool SetChildPosition(uint16_t childId, const TIsoPos& position, bool notifyChange);
  bool SetChildPosition(uint16_t childId, const TIsoPos& position) { return SetChildPosition(childId, position, false); }
  bool SetChildPosition(uint16_t childId, int16_t x, int16_t y) { return SetChildPosition(childId, TIsoPos(x, y), false); }
  // Only the n-th reference with that id; no notification.
  bool SetChildPositionAt(uint16_t childId, uint32_t n, const TIsoPos& position);
  bool SetChildPositionAt(uint16_t childId, uint32_t n, int16_t x, int16_t y) {
    return SetChildPositionAt(childId, n, TIsoPos(x, y));
  }
  // Adds the delta to every reference with that id; with notify, posts notification 256 for the child.
  bool MoveChild(uint16_t childId, const TIsoPos& delta, bool notifyChange);

  // Six bytes per reference: id, x, y.
  void PackChildren(TRecordWriter& out) const;
  // Reads count references and adds each through AddChild; false when they do not fit.
  bool UnpackChildren(TRecordReader& in, uint32_t count);

  // Every child position times the factor (truncated), plus the offset.
  void ScaleChildren(float factor, const TIsoPos& offset);

  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  bool CheckReferences(int32_t errorSlot) override;
  bool Scale(float factor, const TIsoPos& offset) override;
  void ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) override;

private:
  IsoItem* mChildren = nullptr;
};
