// The windows of lost VT commands and what a lost command was.
#include "protocol/ISO11783/ecu/src/wsm/wsmLostCommands.h"

namespace DorezuDezez {

TLostCommand lostCommandOf(uint32_t length, const uint8_t* data) {
  TLostCommand c;
  if (data == nullptr || length == 0) return c;
  c.functionCode = data[0];
  if (length >= 3) c.objectId = static_cast<uint16_t>(data[1] | data[2] << 8);
  return c;
}

TLostCommandReport::TNoted TLostCommandReport::note(const TLostCommand& lost, int64_t nowMs) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  TNoted noted;
  if (m_open && nowMs - m_firstMs >= kWindowMs) noted.ended = closeLocked(noted.endedWindow);
  if (!m_open) {
    m_open = true;
    m_firstMs = nowMs;
    m_window = TWindow();
    m_window.first = lost;
    noted.opened = true;
  }
  ++m_window.count;
  m_window.last = lost;
  m_lastMs = nowMs;
  return noted;
}

bool TLostCommandReport::takeEnded(int64_t nowMs, TWindow& out) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (!m_open || nowMs - m_firstMs < kWindowMs) return false;
  return closeLocked(out);
}

bool TLostCommandReport::takeOpen(TWindow& out) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_open && closeLocked(out);
}

int64_t TLostCommandReport::msToEnd(int64_t nowMs) const {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (!m_open) return -1;
  const int64_t left = m_firstMs + kWindowMs - nowMs;
  return left > 0 ? left : 0;
}

bool TLostCommandReport::closeLocked(TWindow& out) {
  m_open = false;
  if (m_window.count < 2) return false;
  out = m_window;
  out.spanMs = m_lastMs - m_firstMs;
  return true;
}

}  // namespace DorezuDezez
