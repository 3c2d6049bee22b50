// Receive sessions of TP, ETP and BAM: opening, windows, reassembly, retries and reports.
#include "protocol/ISO11783/base/src/transport/tpRxEngine.h"

#include <algorithm>
#include <cstring>

#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

void put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

TTpRxEngine::~TTpRxEngine() {
  for (TpRxSession& s : m_sessions) release(s, true);
}

void TTpRxEngine::handle(const IsoMsg& message, const uint8_t* data, int32_t now) {
  if (data == nullptr) return;
  switch (message.pgn) {
    case ISO_PGN_TP_CM: onCm(message, data, false, now); break;
    case ISO_PGN_ETP_CM: onCm(message, data, true, now); break;
    case ISO_PGN_TP_DT: onDt(message, data, false, now); break;
    case ISO_PGN_ETP_DT: onDt(message, data, true, now); break;
    default: break;
  }
}

void TTpRxEngine::onCm(const IsoMsg& message, const uint8_t* data, bool etp, int32_t now) {
  TpCm cm;
  if (!tpCmParse(data, message.length, etp, &cm)) return;
  switch (cm.control) {
    case TP_CM_RTS:
      if (!etp) open(message, cm.size, cm.pgn, cm.maxPerCts, false, false, now);
      break;
    case ETP_CM_RTS:
      if (etp) open(message, cm.size, cm.pgn, 0xFF, true, false, now);
      break;
    case TP_CM_BAM:
      if (!etp) open(message, cm.size, cm.pgn, 0xFF, false, true, now);
      break;
    case ETP_CM_DPO:
      if (etp) onDpo(message, cm.packets, cm.next, now);
      break;
    case TP_CM_ABORT:
      onAbort(message, etp);
      break;
    default:
      break;
  }
}

void TTpRxEngine::open(const IsoMsg& message, uint32_t size, uint32_t pgn, uint8_t maxPerCts, bool etp, bool bam,
                       int32_t now) {
  const uint8_t source = message.source;
  const uint8_t destination = message.destination;
  // No answer could reach a sender without an address, and a connection needs one destination
  // (to all only BAM), a BAM all of them.
  if (source >= ISO_ADDRESS_NULL || bam != (destination == ISO_ADDRESS_GLOBAL)) return;
  // A new announcement replaces whatever this sender had open to this destination.
  endSessions(source, destination, etp);

  TpRxSession* s = nullptr;
  IsoMsgHandle reassembly = nullptr;
  // The size is checked before anything is allocated; the buffer is asked for once, so that an
  // announcement the memory cannot hold is refused rather than waited for. A transfer is not
  // taken on either while the way up is full: its reader is far behind.
  if (tpSizeValid(size, etp) && m_io.roomToDeliver()) {
    for (TpRxSession& candidate : m_sessions) {
      if (candidate.message == nullptr) {
        s = &candidate;
        break;
      }
    }
    const uint16_t block = s != nullptr ? bufferHandleAlloc(size) : 0;
    if (block != 0) reassembly = isoMsgAllocEx(size, block, true);
  }
  if (reassembly == nullptr) {
    if (!bam) {
      datalinkSendTpCm(m_io, tpAbortControl(etp), source, destination, 0, 0, 0, pgn, TP_ABORT_NO_RESOURCES);
    }
    return;
  }
  IsoMsg* m = isoMsg(reassembly);
  m->priority = 6;
  m->source = source;
  m->destination = destination;
  m->sourceHandle = ISO_HANDLE_NONE;
  m->destinationHandle = ISO_HANDLE_NONE;
  m->pgn = pgn;
  *s = TpRxSession{};
  s->message = reassembly;
  s->totalPackets = tpPackets(size);
  s->window = s->totalPackets;
  s->maxPerCts = maxPerCts;
  s->etp = etp;
  s->bam = bam;
  ++m_active;
  if (bam) {
    // Without a time-out a sender that stops after its announcement would hold the session for good.
    arm(*s, now, TP_RX_PACKET_WAIT_MS);
  } else {
    tpRxSendCts(*s);
    arm(*s, now, TP_RX_CTS_WAIT_MS);
  }
}

void TTpRxEngine::onDpo(const IsoMsg& message, uint32_t packets, uint32_t offset, int32_t now) {
  TpRxSession* s = find(message.source, message.destination, true);
  if (s == nullptr) return;
  // The window must lie inside the message and within what the last CTS granted.
  if (packets == 0 || packets > s->granted || offset > s->totalPackets || packets > s->totalPackets - offset) {
    datalinkSendAbort(*s, TP_ABORT_NO_RESOURCES);
    if (s->reportProgress) tpRxProgress(*s, TP_PROGRESS_ABORTED);
    release(*s, true);
    return;
  }
  s->window = packets;
  s->packetOffset = offset;
  arm(*s, now, TP_RX_PACKET_WAIT_MS);
}

void TTpRxEngine::onAbort(const IsoMsg& message, bool etp) {
  TpRxSession* s = find(message.source, message.destination, etp);
  if (s != nullptr && s->reportProgress) tpRxProgress(*s, TP_PROGRESS_ABORTED);
  endSessions(message.source, message.destination, etp);
}

void TTpRxEngine::onDt(const IsoMsg& message, const uint8_t* data, bool etp, int32_t now) {
  TpRxSession* found = find(message.source, message.destination, etp);
  if (found == nullptr || message.length == 0) return;
  TpRxSession& s = *found;
  const uint8_t sequence = data[0];
  const uint32_t packet = s.packetOffset + sequence;
  const uint32_t size = isoMsg(s.message)->length;
  // Sequence numbers start at 1; 0 names no packet.
  if (sequence != 0 && packet == s.nextPacket) {
    const uint32_t at = (packet - 1) * 7;
    const uint32_t count = std::min<uint32_t>(7, size - at);
    // A frame shorter than the bytes it has to carry is not this packet.
    if (message.length - 1 < count) {
      arm(s, now, TP_RX_PACKET_WAIT_MS);
      return;
    }
    if (packet == 1 && isoMsg(s.message)->pgn == TP_PGN_VT_TO_ECU_POOL && data[1] == TP_POOL_TRANSFER) {
      s.reportProgress = true;
      s.nextReportMs = now;
    }
    std::memcpy(isoMsgData(s.message) + at, data + 1, count);
    if (s.window > 0) --s.window;
    ++s.nextPacket;
    if (s.nextPacket > s.totalPackets) {
      complete(s);
      return;
    }
    if (s.window > 0) {
      arm(s, now, TP_RX_PACKET_WAIT_MS);
    } else if (!s.bam) {
      tpRxSendCts(s);
      arm(s, now, TP_RX_CTS_WAIT_MS);
    } else {
      arm(s, now, TP_RX_PACKET_WAIT_MS);
    }
    if (s.reportProgress && rtkTimeMsDiff(now, s.nextReportMs) >= 0 && m_io.roomToDeliver()) {
      tpRxProgress(s, TP_PROGRESS_RUNNING);
      s.nextReportMs = static_cast<int32_t>(static_cast<uint32_t>(now) + TP_RX_REPORT_PERIOD_MS);
    }
    return;
  }
  if (sequence != 0 && s.window > 0 && packet == s.nextPacket + s.window - 1) {
    // The window's last packet came but an earlier one did not: ask for it again now.
    s.armed = true;
    s.dueMs = now;
    timeout(s, now);
    return;
  }
  // Duplicates, numbers outside the window and 0 are ignored.
  arm(s, now, TP_RX_PACKET_WAIT_MS);
}

void TTpRxEngine::complete(TpRxSession& s) {
  s.armed = false;
  // The sender hears at once that the message is complete, whatever its reader does. Its next
  // single frame, which may follow the acknowledgement at once, is kept behind the message by the
  // data link (the source's input is not done before the message is delivered).
  if (!s.bam) datalinkSendEoma(s);
  if (s.reportProgress) tpRxProgress(s, TP_PROGRESS_COMPLETE);
  IsoMsgHandle done = s.message;
  release(s, false);
  m_io.deliver(done);
}

void TTpRxEngine::expire(int32_t now) {
  for (TpRxSession& s : m_sessions) {
    if (s.message != nullptr && s.armed && rtkTimeMsDiff(now, s.dueMs) >= 0) timeout(s, now);
  }
}

int32_t TTpRxEngine::msUntilDue(int32_t now) const {
  int32_t soonest = -1;
  for (const TpRxSession& s : m_sessions) {
    if (s.message == nullptr || !s.armed) continue;
    const int32_t left = std::max<int32_t>(0, rtkTimeMsDiff(s.dueMs, now));
    if (soonest < 0 || left < soonest) soonest = left;
  }
  return soonest;
}

void TTpRxEngine::timeout(TpRxSession& s, int32_t now) {
  s.armed = false;
  if (s.bam) {
    release(s, true);
    return;
  }
  // Progress since the last time-out starts the count again; without it the sender gets the
  // CTS again until it has had TP_RX_RETRIES more chances.
  if (s.nextPacket > s.progressMark) {
    s.progressMark = s.nextPacket;
    s.retries = 0;
  } else if (s.retries >= TP_RX_RETRIES) {
    if (s.reportProgress) tpRxProgress(s, TP_PROGRESS_TIMED_OUT);
    datalinkSendAbort(s, TP_ABORT_TIMEOUT);
    release(s, true);
    return;
  } else {
    ++s.retries;
  }
  tpRxSendCts(s);
  arm(s, now, TP_RX_CTS_WAIT_MS);
}

void TTpRxEngine::tpRxSendCts(TpRxSession& s) {
  const uint32_t active = std::max<uint32_t>(1, m_active);
  uint32_t window = m_io.packetsPerCts(s.etp) / active;
  window = std::min<uint32_t>(255, std::max<uint32_t>(16, window));
  if (!s.etp && s.maxPerCts != 0 && s.maxPerCts != 0xFF) window = std::min<uint32_t>(window, s.maxPerCts);
  const uint32_t missing = s.totalPackets - s.nextPacket + 1;
  window = std::min(window, missing);
  s.window = window;
  s.granted = window;
  // An ETP window starts where it is asked for until a DPO says otherwise.
  if (s.etp) s.packetOffset = s.nextPacket - 1;
  const IsoMsg* m = isoMsg(s.message);
  datalinkSendTpCm(m_io, s.etp ? ETP_CM_CTS : TP_CM_CTS, m->source, m->destination, 0, window, s.nextPacket, m->pgn, 0);
}

void TTpRxEngine::datalinkSendEoma(const TpRxSession& s) {
  const IsoMsg* m = isoMsg(s.message);
  if (s.etp) {
    datalinkSendTpCm(m_io, ETP_CM_EOMA, m->source, m->destination, m->length, 0, 0, m->pgn, 0);
  } else {
    datalinkSendTpCm(m_io, TP_CM_EOMA, m->source, m->destination, m->length, s.totalPackets, 0, m->pgn, 0);
  }
}

void TTpRxEngine::datalinkSendAbort(const TpRxSession& s, uint8_t reason) {
  const IsoMsg* m = isoMsg(s.message);
  datalinkSendTpCm(m_io, tpAbortControl(s.etp), m->source, m->destination, 0, 0, 0, m->pgn, reason);
}

void TTpRxEngine::tpRxProgress(const TpRxSession& s, TpProgressKind kind) {
  const IsoMsg* m = isoMsg(s.message);
  IsoMsgHandle report = isoMsgAlloc(10, 0);
  IsoMsg* r = isoMsg(report);
  if (r == nullptr) return;
  r->status = ISOMSG_PROGRESS;
  r->priority = 6;
  r->pgn = ISO_PGN_PROPRIETARY_A;
  r->source = m->source;
  r->destination = m->destination;
  r->sourceHandle = ISO_HANDLE_NONE;
  r->destinationHandle = ISO_HANDLE_NONE;
  uint8_t* data = isoMsgData(report);
  data[0] = 4;
  data[1] = kind;
  const uint64_t received = static_cast<uint64_t>(s.nextPacket - 1) * 7u;
  put32(data + 2, static_cast<uint32_t>(std::min<uint64_t>(received, m->length)));
  put32(data + 6, m->length);
  m_io.deliver(report);
}

void TTpRxEngine::endSessions(uint8_t source, uint8_t destination, bool etp) {
  for (TpRxSession& s : m_sessions) {
    if (s.message == nullptr || s.etp != etp) continue;
    const IsoMsg* m = isoMsg(s.message);
    if (m->source == source && m->destination == destination) release(s, true);
  }
}

TpRxSession* TTpRxEngine::find(uint8_t source, uint8_t destination, bool etp) {
  for (TpRxSession& s : m_sessions) {
    if (s.message == nullptr || s.etp != etp) continue;
    const IsoMsg* m = isoMsg(s.message);
    if (m->source == source && m->destination == destination) return &s;
  }
  return nullptr;
}

void TTpRxEngine::release(TpRxSession& s, bool freeMessage) {
  if (s.message == nullptr) return;
  if (freeMessage) isoMsgFree(s.message);
  s.message = nullptr;
  s.reportProgress = false;
  s.armed = false;
  if (m_active > 0) --m_active;
}
