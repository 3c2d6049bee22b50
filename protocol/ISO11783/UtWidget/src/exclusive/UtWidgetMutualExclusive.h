// Mutually exclusive widgets: one of several client widgets shown at a time, by macros the VT runs itself (UtWidgetMutualExclusive) or by an Object Pointer switched between alternatives (UtWidgetMutualExclusivePtr).
//
// UtWidgetMutualExclusive gives every client a Macro, run on the VT when the client is shown,
// that hides all other clients: showing one is a single Hide/Show Object command. Once the pool
// is on the VT the widget also marks the other clients hidden locally when a select shows a
// hidden client, since that is what the macro does on the VT; the local objects then stay what
// the VT shows. Clients are added while the pool is being built; the widget does not own them.
//
// UtWidgetMutualExclusivePtr holds a list of alternatives (object ids, with the client widget
// where there is one) and points its Object Pointer at the selected one; the pointer's record
// sends Change Numeric Value on the next refresh when the value changed. It is the base of the
// soft keys, buttons, bitmap swap and value-profile swap.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"

class isoobjMacro;

namespace UtObjPool {

class UtWidgetMutualExclusive : public UtWidgetBase {
public:
  // With a width and a height of 0 the widget has no Container and places no client.
  UtWidgetMutualExclusive(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                          uint16_t height);
  ~UtWidgetMutualExclusive() override = default;

  // Adds the client with its macro (and places it at (0, 0)); false for a null client and when
  // the pool has no macro id left (logged): such a client is not added.
  bool addClient(UtWidgetBase* client);
  // The index selected afterwards (unchanged for an index out of range).
  uint32_t select(uint32_t index);
  uint32_t selectNext();
  uint32_t hideSelected();
  uint32_t getSelectedIndex() const { return m_selected; }
  size_t getClientCount() const { return m_clients.size(); }
  uint16_t getMacroId(size_t index) const;

  void discardChanges() override;
  bool sendChanges() override;

private:
  std::vector<std::pair<UtWidgetBase*, isoobjMacro*>> m_clients;
  uint32_t m_selected = 0;
};

// One alternative of a pointer widget: the client widget (null for a plain object) and the id.
struct TIndexedObjectId {
  UtWidgetBase* tag = nullptr;
  uint16_t id = kNoId;

  TIndexedObjectId() = default;
  TIndexedObjectId(UtWidgetBase* t, uint16_t objectId) : tag(t), id(objectId) {}
};

class UtWidgetMutualExclusivePtr : public UtWidgetBase {
public:
  // With a width and a height of 0 the widget is its Object Pointer alone (its owner places it).
  UtWidgetMutualExclusivePtr(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                             uint16_t height);
  ~UtWidgetMutualExclusivePtr() override = default;

  libbase::Signal<unsigned int> indexChanged;
  libbase::Slot<unsigned int> selectSlot;
  libbase::Slot<> nextSlot;

  void addClientWidget(UtWidgetBase* client);
  void addClientId(uint16_t objectId);
  // The selected index afterwards; indexChanged only when it changed.
  uint32_t select(uint32_t index);
  uint32_t selectNext();
  // Points at the widget without touching the list or the selected index.
  void showClient(UtWidgetBase* client);
  uint32_t pointToNothing();
  void pointToObject(uint16_t objectId);
  UtWidgetBase* getCurrentWidget() const { return m_current.tag; }
  uint16_t getCurrentId() const { return m_current.id; }
  uint32_t getSelectedIndex() const { return m_selected; }
  size_t getClientCount() const { return m_clients.size(); }
  uint16_t getPointerId() const { return m_pointerId; }

  void discardChanges() override;
  bool sendChanges() override;

protected:
  void pointTo(const TIndexedObjectId& alternative);

private:
  uint16_t m_pointerId = kNoId;
  std::vector<TIndexedObjectId> m_clients;
  uint32_t m_selected = 0;
  TUpdate_Num m_pointer{kNoId};
  TIndexedObjectId m_current;
};

}  // namespace UtObjPool
