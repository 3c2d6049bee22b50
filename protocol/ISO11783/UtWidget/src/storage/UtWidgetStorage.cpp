// The widget storage: registration by key, look-up and the refresh of every shared widget.
#include "protocol/ISO11783/UtWidget/src/storage/UtWidgetStorage.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace UtObjPool {

namespace {
constexpr const char* kCategory = "cUtWidgetStorage";
// The registry's starting size; the screens share about this many widgets.
constexpr size_t kBuckets = 10;
}  // namespace

UtWidgetStorage::UtWidgetStorage(ObjectPool& pool)
    : m_pPool(&pool),
      m_slotPoolState([this](ObjectPool::TState state) {
        if (state == ObjectPool::kStateDestroyed) m_pPool = nullptr;
      }),
      m_registry(kBuckets) {
  pool.setWidgetStorage(this);
  pool.getStateSignal().connect(&m_slotPoolState);
}

UtWidgetStorage::~UtWidgetStorage() {
  // A storage made later for the same pool keeps its place.
  if (m_pPool != nullptr && m_pPool->getWidgetStorage() == this) m_pPool->setWidgetStorage(nullptr);
}

bool UtWidgetStorage::registerWidget(const std::string& key, UtWidgetBase* widget) {
  // Keys are data from the screens' builders: they go into the log as text, never as a format.
  if (widget == nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kCategory, "No widget to register under key: " << key);
    return false;
  }
  UtWidgetBase*& entry = m_registry[key];
  if (entry != nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kCategory, "Key is already assigned: " << key);
    return false;
  }
  entry = widget;
  return true;
}

UtWidgetBase* UtWidgetStorage::getWidget(const std::string& key) const {
  const auto it = m_registry.find(key);
  if (it == m_registry.end() || it->second == nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kCategory, "Key not found: " << key);
    return nullptr;
  }
  return it->second;
}

void UtWidgetStorage::refreshAll() {
  for (const auto& entry : m_registry)
    if (entry.second != nullptr) entry.second->refresh(true);
}

}  // namespace UtObjPool
