// The widget storage: the widgets of one pool's screens that are shared by name (the blank and more soft keys, home, back), found by their key instead of by a pointer.
//
// The storage announces itself to its pool when it is made (replacing an earlier one) and
// withdraws when it goes, so that a look-up through the pool never reaches a storage that is
// gone; a pool that goes first is forgotten (its state signal says so). It does not own the widgets: they must outlive their entries or be registered in a
// storage that goes first. Keys compare exactly (case and blanks count); a key holds at most one
// widget, and the first one registered under it stays. Used on the program's main event thread.
#pragma once

#include <string>
#include <unordered_map>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace UtObjPool {

class UtWidgetBase;

class UtWidgetStorage {
public:
  explicit UtWidgetStorage(ObjectPool& pool);
  virtual ~UtWidgetStorage();
  UtWidgetStorage(const UtWidgetStorage&) = delete;
  UtWidgetStorage& operator=(const UtWidgetStorage&) = delete;

  // Stores the widget under the key; a taken key keeps its widget and a null widget is refused,
  // both logged (warnings of "cUtWidgetStorage"). True when the widget was stored.
  bool registerWidget(const std::string& key, UtWidgetBase* widget);
  // The widget under the key; null (and a warning) when the key holds none.
  UtWidgetBase* getWidget(const std::string& key) const;
  // refresh(true) of every registered widget, in the registry's order.
  void refreshAll();

  // Null once the pool is gone.
  ObjectPool* getObjectPool() const { return m_pPool; }
  size_t size() const { return m_registry.size(); }

private:
  ObjectPool* m_pPool;
  libbase::Slot<ObjectPool::TState> m_slotPoolState;
  std::unordered_map<std::string, UtWidgetBase*> m_registry;
};

}  // namespace UtObjPool
