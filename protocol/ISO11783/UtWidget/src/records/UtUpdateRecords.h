// The update-record kinds of the widgets: each sends one kind of VT change command to its targets when its value changed, and the position maps that keep one position per pair of objects.
//
// A record never touches the local VT object and never looks an object up: the widget writes
// the local object itself and the record only tells the VT. Targets are served in the order in
// which they were added (a target added twice gets the command twice); an id of 0xFFFF is
// skipped. update() is true only when the VT command API took every command, so that a refused
// command leaves the record changed for the next send pass (libbase::TUpdateData).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/src/values/updateData.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

namespace UtObjPool {

constexpr uint16_t kNoId = 0xFFFF;

// Value true: the object is hidden. Sends Hide/Show Object with show = not value.
class TUpdate_ShowHide : public libbase::TUpdateData<bool> {
public:
  explicit TUpdate_ShowHide(bool hidden = false) : TUpdateData<bool>(hidden) {}
  using TUpdateData<bool>::operator=;
  void setTarget(uint16_t objectId) { m_objectId = objectId; }
  uint16_t getTarget() const { return m_objectId; }
  bool update() override;

private:
  uint16_t m_objectId = kNoId;
};

// Value true: the objects are enabled. Sends Enable/Disable Object per target.
class TUpdate_Enable : public libbase::TUpdateData<bool> {
public:
  explicit TUpdate_Enable(bool enabled = false) : TUpdateData<bool>(enabled) {}
  using TUpdateData<bool>::operator=;
  void addTarget(uint16_t objectId) { m_targets.push_back(objectId); }
  std::vector<uint16_t> getTargets() const { return m_targets; }
  bool update() override;

private:
  std::vector<uint16_t> m_targets;
};

// Width and height. Sends Change Polygon Scale to polygon targets, Change Size to the others.
class TUpdate_IsoSize : public libbase::TUpdateData<TIsoSize> {
public:
  explicit TUpdate_IsoSize(const TIsoSize& size = TIsoSize()) : TUpdateData<TIsoSize>(size) {}
  using TUpdateData<TIsoSize>::operator=;
  void addTarget(uint16_t objectId, bool isPolygon) { m_targets.emplace_back(objectId, isPolygon); }
  const std::vector<std::pair<uint16_t, bool>>& getTargets() const { return m_targets; }
  bool update() override;

private:
  std::vector<std::pair<uint16_t, bool>> m_targets;
};

// A child's position in one parent. Sends Change Child Position per child, nothing without a parent.
class TUpdate_IsoPos : public libbase::TUpdateData<TIsoPos> {
public:
  explicit TUpdate_IsoPos(const TIsoPos& position = TIsoPos()) : TUpdateData<TIsoPos>(position) {}
  using TUpdateData<TIsoPos>::operator=;
  void setParent(uint16_t parentId) { m_parentId = parentId; }
  uint16_t getParent() const { return m_parentId; }
  void addTarget(uint16_t childId) { m_children.push_back(childId); }
  bool update() override;

private:
  uint16_t m_parentId = kNoId;
  std::vector<uint16_t> m_children;
};

// A text. Sends Change String Value per target.
class TUpdate_String : public libbase::TUpdateData<std::string> {
public:
  explicit TUpdate_String(const std::string& text = std::string()) : TUpdateData<std::string>(text) {}
  using TUpdateData<std::string>::operator=;
  void addTarget(uint16_t objectId) { m_targets.push_back(objectId); }
  bool update() override;

private:
  std::vector<uint16_t> m_targets;
};

// A raw 32-bit value. Sends Change Numeric Value per target.
class TUpdate_Num : public libbase::TUpdateData<unsigned int> {
public:
  explicit TUpdate_Num(unsigned int value = 0) : TUpdateData<unsigned int>(value) {}
  using TUpdateData<unsigned int>::operator=;
  void addTarget(uint16_t objectId) { m_targets.push_back(objectId); }
  bool update() override;

private:
  std::vector<uint16_t> m_targets;
};

// One polygon point. Sends Change Polygon Point per {polygon, point index}.
class TUpdate_PolyPt : public libbase::TUpdateData<TIsoPos> {
public:
  explicit TUpdate_PolyPt(const TIsoPos& point = TIsoPos()) : TUpdateData<TIsoPos>(point) {}
  using TUpdateData<TIsoPos>::operator=;
  // The index comes first.
  void addTarget(uint8_t pointIndex, uint16_t polygonId) { m_targets.emplace_back(polygonId, pointIndex); }
  bool update() override;

private:
  std::vector<std::pair<uint16_t, uint8_t>> m_targets;
};

// A 32-bit attribute value. Sends Change Attribute per {object, attribute}. Unlike the other
// kinds it starts with 0 as the sent value, so a record made with another value is changed
// from the start: its owner's first pass sends it, or, while the pool is built, commits it.
class TUpdate_Attrib : public libbase::TUpdateData<unsigned int> {
public:
  explicit TUpdate_Attrib(unsigned int value = 0) : TUpdateData<unsigned int>(0) { *this = value; }
  using TUpdateData<unsigned int>::operator=;
  // The attribute comes first.
  void addTarget(uint8_t attributeId, uint16_t objectId) { m_targets.emplace_back(objectId, attributeId); }
  bool update() override;

private:
  std::vector<std::pair<uint16_t, uint8_t>> m_targets;
};

// One position per key object, all against one fixed object: the children of one parent
// (TUpdate_ChildPosMap) or the places of one child in several parents (TUpdate_ParentPosMap).
// flush sends Change Child Position for every changed entry in ascending key order and commits
// each entry that was taken; commit commits every entry without sending. A new entry starts
// unchanged at (0, 0). The fixed id and the keys are not checked: owners set the fixed id first.
template <bool KeyIsChild>
class TUpdate_PosMap {
public:
  libbase::TUpdateData<TIsoPos>& operator[](uint16_t key) {
    return m_entries.emplace(key, libbase::TUpdateData<TIsoPos>(TIsoPos(0, 0))).first->second;
  }
  bool has(uint16_t key) const { return m_entries.count(key) != 0; }
  // (0, 0) for a key without an entry.
  TIsoPos get(uint16_t key) const {
    const auto it = m_entries.find(key);
    return it != m_entries.end() ? it->second.get() : TIsoPos(0, 0);
  }
  size_t size() const { return m_entries.size(); }
  bool isChanged() const {
    for (const auto& entry : m_entries)
      if (entry.second.isChanged()) return true;
    return false;
  }
  // True when every changed entry was taken.
  bool flush();
  void commit() {
    for (auto& entry : m_entries) entry.second.commit();
  }

protected:
  uint16_t m_fixedId = kNoId;

private:
  std::map<uint16_t, libbase::TUpdateData<TIsoPos>> m_entries;
};

class TUpdate_ChildPosMap : public TUpdate_PosMap<true> {
public:
  void setParent(uint16_t parentId) { m_fixedId = parentId; }
  uint16_t getParent() const { return m_fixedId; }
};

class TUpdate_ParentPosMap : public TUpdate_PosMap<false> {
public:
  void setChild(uint16_t childId) { m_fixedId = childId; }
  uint16_t getChild() const { return m_fixedId; }
};

// The Change Child Position of one entry: (fixed, key) for children, (key, fixed) for parents.
bool sendChildPosition(uint16_t parentId, uint16_t childId, const TIsoPos& position);

template <bool KeyIsChild>
bool TUpdate_PosMap<KeyIsChild>::flush() {
  bool all = true;
  for (auto& entry : m_entries) {
    if (!entry.second.isChanged()) continue;
    const bool taken = KeyIsChild ? sendChildPosition(m_fixedId, entry.first, entry.second.get())
                                  : sendChildPosition(entry.first, m_fixedId, entry.second.get());
    if (taken) entry.second.commit();
    else all = false;
  }
  return all;
}

}  // namespace UtObjPool
