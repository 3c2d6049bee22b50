// Thread dispatch context of the signal/slot family: scheduling and running queued calls.
#include "base/src/sigslot/libbaseSignalContext.h"

#include <algorithm>
#include <mutex>

namespace libbase {

SigSlotThreadContext::SigSlotThreadContext(const TParam<SigSlotThreadHandle>& thread) : m_thread(thread) {}

void SigSlotThreadContext::schedule(SigSlotCommon* object) {
  bool wasEmpty;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    wasEmpty = m_pending.empty();
    m_pending.push_back(object);
  }
  if (wasEmpty) wakeUp.emit();
}

void SigSlotThreadContext::unschedule(SigSlotCommon* object) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), object), m_pending.end());
  m_running.erase(std::remove(m_running.begin(), m_running.end(), object), m_running.end());
}

int SigSlotThreadContext::pendingCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<int>(m_pending.size());
}

void SigSlotThreadContext::process() {
  std::size_t count;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    count = m_pending.size();
    m_running.insert(m_running.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
  }
  for (std::size_t done = 0; done < count; ++done) {
    SigSlotCommon* object;
    SigSlotUse* use;
    {
      std::lock_guard<threadfunc::mutex> lock(m_mutex);
      if (m_running.empty()) break;
      object = m_running.front();
      m_running.pop_front();
      // Still listed means not yet past its destructor's wait, so the object is whole here; the
      // use reference keeps it so until the call returns.
      use = object->m_use.get();
      if (!use->acquire()) continue;
    }
    SigSlotUseGuard guard(*use);
    object->executeFirst();
  }
}

bool SigSlotThreadContext::isCurrentThread() const {
  return m_thread.isSet() && m_thread.get() == threadfunc::threadSelf();
}

SigSlotThreadContext& SigSlotThreadContext::mainContext() {
  static SigSlotThreadContext context([] {
    const SigSlotThreadHandle main = threadfunc::threadIdMain();
    return TParam<SigSlotThreadHandle>(main, main != SigSlotThreadHandle());
  }());
  return context;
}

}  // namespace libbase
