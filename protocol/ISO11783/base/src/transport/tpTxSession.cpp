// One transmit session of TP or ETP.
#include "protocol/ISO11783/base/src/transport/tpTxSession.h"

#include <algorithm>
#include <cstring>

#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

TTpTxSession::~TTpTxSession() { isoMsgFree(m_message); }

void TTpTxSession::begin(IsoMsgHandle message, int32_t now) {
  isoMsgFree(m_message);
  m_message = message;
  const IsoMsg* m = isoMsg(message);
  m_active = m != nullptr;
  if (m == nullptr) return;
  m_etp = m->length > TP_MAX_SIZE;
  m_total = tpPackets(m->length);
  if (m->length <= 8 || m->length > ETP_MAX_SIZE || m->destination >= ISO_ADDRESS_NULL || isoMsgData(message) == nullptr) {
    fail(ISOMSG_TIMED_OUT);
    return;
  }
  const bool sent = m_etp ? datalinkSendTpCm(m_io, ETP_CM_RTS, m->destination, m->source, m->length, 0, 0, m->pgn, 0)
                          : datalinkSendTpCm(m_io, TP_CM_RTS, m->destination, m->source, m->length, m_total, 0, m->pgn, 0);
  if (!sent) {
    fail(ISOMSG_TIMED_OUT);
    return;
  }
  m_dueMs = static_cast<int32_t>(static_cast<uint32_t>(now) + TP_TX_REPLY_WAIT_MS);
}

void TTpTxSession::reply(const IsoMsg& r, const uint8_t* data, int32_t now) {
  if (!m_active || data == nullptr) return;
  const IsoMsg* m = isoMsg(m_message);
  TpCm cm;
  // Only the destination's answers about this very message count.
  if (r.source != m->destination || r.destination != m->source) return;
  if (r.pgn != (m_etp ? ISO_PGN_ETP_CM : ISO_PGN_TP_CM)) return;
  if (!tpCmParse(data, r.length, m_etp, &cm) || cm.pgn != (m->pgn & 0xFFFFFFu)) return;
  switch (cm.control) {
    case TP_CM_CTS:
    case ETP_CM_CTS: {
      if ((cm.control == ETP_CM_CTS) != m_etp) return;
      // A CTS granting nothing holds the transfer, whatever its next packet says; otherwise it
      // must name a packet of the message.
      if (cm.packets > 0) {
        if (cm.next == 0) return;
        if (cm.next > m_total) {
          abort(TP_ABORT_NO_RESOURCES, ISOMSG_TIMED_OUT);
          return;
        }
        // Only packets that exist are sent, however many were granted.
        const uint32_t count = std::min<uint32_t>(cm.packets, m_total - cm.next + 1);
        if (m_etp) {
          datalinkSendTpCm(m_io, ETP_CM_DPO, m->destination, m->source, 0, count, cm.next - 1, m->pgn, 0);
          sendWindow(cm.next, count, 1);
        } else {
          sendWindow(cm.next, count, cm.next);
        }
        now = m_io.nowMs();
      }
      m_dueMs = static_cast<int32_t>(static_cast<uint32_t>(now) + TP_TX_REPLY_WAIT_MS);
      return;
    }
    case TP_CM_EOMA:
    case ETP_CM_EOMA:
      if ((cm.control == ETP_CM_EOMA) != m_etp) return;
      m_active = false;
      return;
    case TP_CM_ABORT:
      fail(ISOMSG_ABORTED);
      return;
    default:
      return;
  }
}

void TTpTxSession::sendWindow(uint32_t first, uint32_t count, uint32_t firstSequence) {
  const IsoMsg* m = isoMsg(m_message);
  const uint8_t* payload = isoMsgData(m_message);
  const uint32_t framePgn = m_etp ? ISO_PGN_ETP_DT : ISO_PGN_TP_DT;
  const int32_t start = m_io.nowMs();
  for (uint32_t k = 0; k < count; ++k) {
    // At most two packets per millisecond on average, so that a receiver is not flooded.
    if (k > 0 && k % 10 == 0) {
      const int32_t lead = static_cast<int32_t>(k / 2) - rtkTimeMsDiff(m_io.nowMs(), start);
      if (lead > 8) m_io.sleepMs(lead - 5);
    }
    const uint64_t at = static_cast<uint64_t>(first + k - 1) * 7u;
    uint8_t data[8];
    data[0] = static_cast<uint8_t>(firstSequence + k);
    std::memset(data + 1, 0xFF, 7);
    if (at < m->length) std::memcpy(data + 1, payload + at, std::min<uint64_t>(7, m->length - at));
    // A frame that did not go out is asked for again by the receiver (or the transfer times out).
    if (!m_io.sendFrame(TP_DT_PRIORITY, framePgn, m->destination, m->source, 8, data)) return;
  }
}

void TTpTxSession::expire(int32_t now) {
  if (m_active && rtkTimeMsDiff(now, m_dueMs) >= 0) abort(TP_ABORT_TIMEOUT, ISOMSG_TIMED_OUT);
}

int32_t TTpTxSession::msUntilDue(int32_t now) const {
  if (!m_active) return -1;
  return std::max<int32_t>(0, rtkTimeMsDiff(m_dueMs, now));
}

void TTpTxSession::abort(uint8_t reason, uint8_t status) {
  const IsoMsg* m = isoMsg(m_message);
  datalinkSendTpCm(m_io, tpAbortControl(m_etp), m->destination, m->source, 0, 0, 0, m->pgn, reason);
  fail(status);
}

void TTpTxSession::fail(uint8_t status) {
  IsoMsg* m = isoMsg(m_message);
  if (m != nullptr) m->status = status;
  m_active = false;
}

IsoMsgHandle TTpTxSession::take() {
  if (m_active) return nullptr;
  IsoMsgHandle message = m_message;
  m_message = nullptr;
  return message;
}
