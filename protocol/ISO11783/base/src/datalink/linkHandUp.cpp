// The data link's way up to network management, in each source's order across both paths.
#include "protocol/ISO11783/base/src/datalink/linkHandUp.h"

#include <bitset>

TLinkHandUp::~TLinkHandUp() {
  for (const TItem& item : m_items) isoMsgFree(item.message);
}

void TLinkHandUp::inputTaken(uint8_t source) {
  std::lock_guard<std::mutex> lock(m_lock);
  ++m_inputTaken[source];
}

void TLinkHandUp::inputDone(uint8_t source) {
  std::lock_guard<std::mutex> lock(m_lock);
  ++m_inputDone[source];
  if (!m_items.empty()) m_changed.notify_one();
}

bool TLinkHandUp::single(IsoMsgHandle message) {
  const IsoMsg* m = isoMsg(message);
  if (m == nullptr) return false;
  const uint8_t source = m->source;
  std::unique_lock<std::mutex> lock(m_lock);
  if (m_closed) return false;
  const bool inTransport = m_inputTaken[source] != m_inputDone[source];
  if (!inTransport && m_waiting[source] == 0) {
    // Everything of this source is in the mailbox already: the usual way, with no hand-over.
    lock.unlock();
    rtkMailboxPut(&m_receive, message);
    return true;
  }
  m_freed.wait(lock, [this] { return m_closed || m_items.size() < m_room; });
  if (m_closed) return false;
  m_items.push_back(TItem{message, source, inTransport, m_inputTaken[source]});
  ++m_waiting[source];
  m_changed.notify_one();
  return true;
}

void TLinkHandUp::transported(IsoMsgHandle message) {
  const IsoMsg* m = isoMsg(message);
  if (m == nullptr) return;
  const uint8_t source = m->source;
  std::unique_lock<std::mutex> lock(m_lock);
  if (m_closed) {
    lock.unlock();
    isoMsgFree(message);
    return;
  }
  // It was made of input that the single frames still waiting for that input came after.
  auto at = m_items.begin();
  while (at != m_items.end() && !(at->source == source && waitsForInput(*at))) ++at;
  m_items.insert(at, TItem{message, source, false, 0});
  ++m_waiting[source];
  m_changed.notify_one();
}

bool TLinkHandUp::room() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_items.size() < m_room;
}

std::deque<TLinkHandUp::TItem>::iterator TLinkHandUp::next() {
  std::bitset<256> held;
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if (held[it->source]) continue;
    if (waitsForInput(*it)) {
      held.set(it->source);
      continue;
    }
    return it;
  }
  return m_items.end();
}

void TLinkHandUp::run() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    auto it = m_items.end();
    m_changed.wait(lock, [&] { return m_closed || (it = next()) != m_items.end(); });
    if (m_closed) return;
    const TItem item = *it;
    m_items.erase(it);
    m_freed.notify_all();
    // Its source's next message is not looked at before this one is in the mailbox: one task.
    lock.unlock();
    rtkMailboxPut(&m_receive, item.message);
    lock.lock();
    --m_waiting[item.source];
  }
}

void TLinkHandUp::close() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
  }
  m_changed.notify_all();
  m_freed.notify_all();
}
