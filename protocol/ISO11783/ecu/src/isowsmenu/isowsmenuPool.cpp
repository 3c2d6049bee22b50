// The working-set menu's hold on its pool: bound while the pool is finalised, dropped with its objects' ids when that pool is destroyed.
#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenuState.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace isowsmenustate {

namespace {

// Follows the state of the pool the menu was last set up in. A pool lost on the VT, a language
// pool or a new upload destroys the client's pool while the menu lives on; its ids then name
// objects of no pool, so the menu forgets them together with the pointer.
class TPoolWatch {
public:
  void watch(ObjectPool* pool) {
    if (pool == m_watched) return;
    if (m_watched != nullptr) m_watched->getStateSignal().disconnect(&m_slot);
    m_watched = pool;
    if (pool != nullptr) pool->getStateSignal().connect(&m_slot);
  }

private:
  void changed(ObjectPool::TState state) {
    if (state != ObjectPool::kStateDestroyed) return;
    // The dying pool's signal cuts the link itself once this returns.
    if (menu().pool == m_watched) forgetPool();
    m_watched = nullptr;
  }

  ObjectPool* m_watched = nullptr;  // the pool m_slot is connected to, alive while not null
  libbase::Slot<ObjectPool::TState> m_slot{[this](ObjectPool::TState state) { changed(state); }};
};

TPoolWatch& poolWatch() {
  static TPoolWatch watch;
  return watch;
}

}  // namespace

void bindPool(ObjectPool* pool) {
  menu().pool = pool;
  poolWatch().watch(pool);
}

void forgetPool() {
  TMenu& m = menu();
  m.pool = nullptr;
  m.popupShown = 0;
  m.ids = TObjects();
  for (TIsoWsMenuRow& row : m.rows) {
    const uint32_t entry = row.entry;
    row = TIsoWsMenuRow();
    row.entry = entry;
  }
}

}  // namespace isowsmenustate
