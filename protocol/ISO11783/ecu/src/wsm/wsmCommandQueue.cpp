// The VT command queue: its places and its backlog.
#include "protocol/ISO11783/ecu/src/wsm/wsmCommandQueue.h"

namespace DorezuDezez {

TVtCommandQueue::TVtCommandQueue(uint16_t places) : m_places(places), m_limit(places * (1u + kBacklogFactor)) {}

bool TVtCommandQueue::tryPush(TMuxPacket* packet) {
  if (packet == nullptr) return false;
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_commands.size() >= m_limit) return false;
  m_commands.emplace_back(packet);
  return true;
}

bool TVtCommandQueue::tryPop(TMuxPacket** out) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_commands.empty()) return false;
  if (out != nullptr) *out = m_commands.front().release();
  m_commands.pop_front();
  return true;
}

int32_t TVtCommandQueue::count() const {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return static_cast<int32_t>(m_commands.size());
}

int32_t TVtCommandQueue::freeCount() const {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_commands.size() >= m_places ? 0 : static_cast<int32_t>(m_places - m_commands.size());
}

void TVtCommandQueue::clear() {
  std::deque<std::unique_ptr<TMuxPacket>> gone;
  {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    gone.swap(m_commands);
  }
}

}  // namespace DorezuDezez
