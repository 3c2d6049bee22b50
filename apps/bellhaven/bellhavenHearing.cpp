// The bridge's ears on glenrick: pings on the own connection and the watch of every packet.
#include "apps/bellhaven/bellhavenHearing.h"

namespace Bellhaven {

TGlenrickHearing* glenrickHearing = nullptr;

namespace {
constexpr uint32_t kPriority = 20;
constexpr uint32_t kStackSize = 64u * 1024u;

int64_t nowMs() { return threadfunc::monotonicUs() / 1000; }
}  // namespace

TGlenrickHearing::TGlenrickHearing(DorezuDezez::IsobusMuxClient& own, DorezuDezez::IsobusMuxClient& remote)
    : m_own(own), m_remote(remote) {
  m_heardAtMs = nowMs();
}

TGlenrickHearing::~TGlenrickHearing() { stop(); }

void TGlenrickHearing::start() {
  if (m_watchThread != 0) return;
  m_heardAtMs = nowMs();
  m_watchThread = threadfunc::ThreadCreate(kPriority, &TGlenrickHearing::watchThread, this, kStackSize, __FILE__,
                                           __LINE__, "Bellhaven_glenrickWatch");
  m_pingThread = threadfunc::ThreadCreate(kPriority, &TGlenrickHearing::pingThread, this, kStackSize, __FILE__,
                                          __LINE__, "Bellhaven_glenrickPing");
}

void TGlenrickHearing::stop() {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (m_stop) return;
    m_stop = true;
    m_wake.notifyAll();
  }
  if (m_watchThread != 0) threadfunc::threadJoin(m_watchThread);
  if (m_pingThread != 0) {
    // The pings go on until their connection ends.
    m_own.closeSocket(false);
    threadfunc::threadJoin(m_pingThread);
  }
  m_watchThread = m_pingThread = 0;
}

bool TGlenrickHearing::stopped() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_stop;
}

void* TGlenrickHearing::pingThread(void* self) {
  static_cast<TGlenrickHearing*>(self)->pingLoop();
  return nullptr;
}

void* TGlenrickHearing::watchThread(void* self) {
  static_cast<TGlenrickHearing*>(self)->watchLoop();
  return nullptr;
}

void TGlenrickHearing::pingLoop() {
  for (;;) {
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      m_wake.waitFor(m_lock, kSampleMs * 1000, [this] { return m_stop || m_own.isConnected(); });
      if (m_stop) return;
    }
    // Once a second until the connection ends (a lost glenrick); a new one is pinged again.
    if (m_own.isConnected()) m_own.sendAlive();
  }
}

uint32_t TGlenrickHearing::heardCount() const { return m_own.receivedPackets() + m_remote.receivedPackets(); }

void TGlenrickHearing::watchLoop() {
  uint32_t count = heardCount();
  for (;;) {
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      if (m_wake.waitFor(m_lock, kSampleMs * 1000, [this] { return m_stop; })) return;
    }
    const uint32_t now = heardCount();
    if (now == count) continue;
    count = now;
    const int64_t at = nowMs();
    // A stall of this process is a silence too: its first look afterwards finds the gap.
    if (at - m_heardAtMs.load() >= kSilenceMs) m_silenceEndedAtMs = at;
    m_heardAtMs = at;
  }
}

int64_t TGlenrickHearing::silentForMs() const {
  const int64_t silent = nowMs() - m_heardAtMs.load();
  return silent > kSampleMs ? silent : 0;
}

int64_t TGlenrickHearing::sinceSilenceEndedMs() const {
  const int64_t ended = m_silenceEndedAtMs.load();
  return ended < 0 ? -1 : nowMs() - ended;
}

}  // namespace Bellhaven
