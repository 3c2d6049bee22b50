// The Dunmere client's watch of its controller: keep-alive pings, the silence limit, and a new
// connection after a silent end that counts only once the controller answers on it.
#include "implment/pulsara/src/dunmere/dunmereClient.h"

#include <cstdio>

namespace Dunmere {

namespace {
constexpr int64_t kWatchStepUs = 100 * 1000;
// A look that comes this much later than the one before it finds a program that did not run in
// between (stopped by a signal, or held by its loaded machine): that time is no silence of the
// controller, whose words may still wait in the socket for the reader, which has not run either.
// Such a look counts as one step.
constexpr int64_t kHeldGapUs = 1000 * 1000;
constexpr uint32_t kWatchStackSize = 64u * 1024u;
}  // namespace

bool DunmereClient::connectSocket() {
  // The reader thread's own hook may ask; it never waits for the lock that the watch holds while
  // it ends a connection (and with it that thread).
  if (onReaderThread()) return false;
  // Nor does a caller wait while the watch ends a silent connection: the reader thread's last
  // notifications may need the caller's thread (its event queue); the next attempt will do.
  std::unique_lock<std::mutex> guard(m_linkMutex, std::try_to_lock);
  if (!guard.owns_lock()) return false;
  if (!m_watchThread) {
    m_watchThread = threadfunc::ThreadCreate(kThreadPriority, &DunmereClient::watchThread, this, kWatchStackSize,
                                             __FILE__, __LINE__, "DunmereClient_watch");
    m_aliveThread = threadfunc::ThreadCreate(kThreadPriority, &DunmereClient::aliveThread, this, kWatchStackSize,
                                             __FILE__, __LINE__, "DunmereClient_alive");
  }
  if (isConnected() && m_established) return true;
  if (isConnected() && m_awaitFirstWord) {
    // A connection made earlier that waits for the controller's first word.
    if (receivedPackets() == m_firstWordMark) return false;
    return establish();
  }
  const uint32_t mark = receivedPackets();
  if (!ProprietarySocketClient::connectSocket()) return false;
  if (m_awaitFirstWord) {
    m_firstWordMark = mark;
    if (!waitForFirstWord(mark, kFirstWordWaitMs)) return false;
  }
  return establish();
}

bool DunmereClient::waitForFirstWord(uint32_t mark, int32_t ms) {
  const int64_t end = threadfunc::monotonicUs() + int64_t{ms} * 1000;
  while (receivedPackets() == mark) {
    if (!isConnected() || threadfunc::monotonicUs() >= end) return false;
    threadfunc::sleep(5);
  }
  return true;
}

bool DunmereClient::establish() {
  m_heardCount = receivedPackets();
  m_lookedAtUs = threadfunc::monotonicUs();
  m_silentUs = 0;
  m_established = true;
  // The reader thread runs from the layer's connect on: a connection that ended before the flag
  // went up found nothing to tell at its end. Whoever takes the flag back tells the end: the
  // reader when the flag was up first (the caller then has a connection that counted and is told
  // it is lost), this thread otherwise, which says so by false.
  if (!isConnected() && m_established.exchange(false)) return false;
  m_awaitFirstWord = false;
  std::lock_guard<threadfunc::mutex> guard(m_watchMutex);
  m_watchWake.notifyAll();
  return true;
}

void DunmereClient::onLinkEnded(ProprietarySocketClient* client) {
  auto* self = static_cast<DunmereClient*>(client);
  // A connection that waited in vain for its controller's first word never counted: its end is
  // no news to the application, which still has the one before as lost.
  if (!self->m_established.exchange(false)) return;
  const TConnectionLostHook hook = self->m_lostHook;
  if (hook != nullptr) hook(client);
}

void DunmereClient::stopWatch() {
  {
    std::lock_guard<threadfunc::mutex> guard(m_watchMutex);
    if (m_watchStop) return;
    m_watchStop = true;
    m_watchWake.notifyAll();
  }
  // On the destructor's thread, when nothing else uses the object any more.
  if (m_watchThread) threadfunc::threadJoin(m_watchThread);
  m_watchThread = TThreadHandle{};
}

void* DunmereClient::watchThread(void* self) {
  static_cast<DunmereClient*>(self)->watchLoop();
  return nullptr;
}

void* DunmereClient::aliveThread(void* self) {
  static_cast<DunmereClient*>(self)->aliveLoop();
  return nullptr;
}

void DunmereClient::watchLoop() {
  for (;;) {
    {
      std::lock_guard<threadfunc::mutex> guard(m_watchMutex);
      if (m_watchWake.waitFor(m_watchMutex, kWatchStepUs, [this] { return m_watchStop; })) return;
    }
    std::unique_lock<std::mutex> link(m_linkMutex, std::try_to_lock);
    // A connection attempt under way has its own look at the controller.
    if (!link.owns_lock() || !m_established || !isConnected()) continue;
    const int64_t now = threadfunc::monotonicUs();
    const uint32_t count = receivedPackets();
    const int64_t sinceLook = now - m_lookedAtUs;
    m_lookedAtUs = now;
    if (count != m_heardCount) {
      m_heardCount = count;
      m_silentUs = 0;
      continue;
    }
    // Silence counts only while this program ran.
    m_silentUs += sinceLook > kHeldGapUs ? kWatchStepUs : sinceLook;
    const int64_t silentUs = m_silentUs;
    if (silentUs < int64_t{m_silenceLimitMs} * 1000) continue;
    char line[200];
    std::snprintf(line, sizeof line,
                  "Dunmere client: no reply from the controller service at %s:%d for %.1f s: its connection is ended\n",
                  getHost().c_str(), getPort(), static_cast<double>(silentUs) / 1e6);
    std::fputs(line, stdout);
    std::fflush(stdout);
    m_awaitFirstWord = true;
    // Ends the reader thread, which forgets the controller's readiness and calls the hook.
    closeSocket(true);
  }
}

void DunmereClient::aliveLoop() {
  for (;;) {
    {
      std::lock_guard<threadfunc::mutex> guard(m_watchMutex);
      m_watchWake.wait(m_watchMutex, [this] { return m_watchStop || (m_established && isConnected()); });
      if (m_watchStop) return;
    }
    // One ping a second until the connection ends, so that even an idle controller answers.
    sendAlive();
  }
}

}  // namespace Dunmere
