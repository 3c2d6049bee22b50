// Thread dispatch context of the signal/slot family: scheduling and running queued calls.
#include "base/src/sigslot/libbaseSignalContext.h"

#include <algorithm>
#include <mutex>

namespace libbase {

SigSlotThreadContext::SigSlotThreadContext(const TParam<SigSlotThreadHandle>& thread) : m_thread(thread) {}

bool SigSlotThreadContext::append(SigSlotCommon* object, bool* wake) {
  *wake = false;
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_pending.size() >= m_pendingLimit) {
    ++m_refused;
    return false;
  }
  *wake = m_pending.empty();
  m_pending.push_back(Entry{object, object->m_use});
  return true;
}

bool SigSlotThreadContext::schedule(SigSlotCommon* object) {
  bool wake = false;
  const bool appended = append(object, &wake);
  if (wake) wakeUp.emit();
  return appended;
}

void SigSlotThreadContext::unschedule(SigSlotCommon* object) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  auto byObject = [object](const Entry& entry) { return entry.object == object; };
  m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), byObject), m_pending.end());
  m_running.erase(std::remove_if(m_running.begin(), m_running.end(), byObject), m_running.end());
}

int SigSlotThreadContext::pendingCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<int>(m_pending.size());
}

void SigSlotThreadContext::setPendingLimit(std::size_t limit) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_pendingLimit = limit;
}

uint64_t SigSlotThreadContext::refusedCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_refused;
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
    Entry entry;
    {
      std::lock_guard<threadfunc::mutex> lock(m_mutex);
      if (m_running.empty()) break;
      entry = std::move(m_running.front());
      m_running.pop_front();
    }
    // Refused once the object's destruction has begun: its record is closed then, and the
    // record itself lives on in the entry, so nothing of the destroyed object is read.
    if (!entry.use->acquire()) continue;
    SigSlotUseGuard guard(*entry.use);
    entry.object->executeFirst();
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
