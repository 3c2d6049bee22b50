// The BAM sender.
#include "protocol/ISO11783/base/src/transport/bamSender.h"

#include <algorithm>
#include <cstring>

#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

TBamSender::~TBamSender() { isoMsgFree(m_message); }

void TBamSender::begin(IsoMsgHandle message, int32_t now) {
  isoMsgFree(m_message);
  m_message = message;
  const IsoMsg* m = isoMsg(message);
  m_active = m != nullptr;
  if (m == nullptr) return;
  m_next = 1;
  m_total = tpPackets(m->length);
  // The announcement's size field is 16 bits and its packet count 8: a longer message to all
  // cannot be announced, and is refused rather than sent with a wrapped size.
  if (!tpSizeValid(m->length, false) || isoMsgData(message) == nullptr ||
      !datalinkSendTpCm(m_io, TP_CM_BAM, ISO_ADDRESS_GLOBAL, m->source, m->length, m_total, 0, m->pgn, 0)) {
    fail();
    return;
  }
  m_dueMs = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(m_intervalMs));
}

void TBamSender::step(int32_t now) {
  if (!m_active || rtkTimeMsDiff(now, m_dueMs) < 0) return;
  const IsoMsg* m = isoMsg(m_message);
  const uint8_t* payload = isoMsgData(m_message);
  const uint32_t at = (m_next - 1) * 7;
  uint8_t data[8];
  data[0] = static_cast<uint8_t>(m_next);
  std::memset(data + 1, 0xFF, 7);
  std::memcpy(data + 1, payload + at, std::min<uint32_t>(7, m->length - at));
  // Nobody asks for a lost BAM packet again: a frame that did not go out fails the message.
  if (!m_io.sendFrame(TP_DT_PRIORITY, ISO_PGN_TP_DT, ISO_ADDRESS_GLOBAL, m->source, 8, data)) {
    fail();
    return;
  }
  if (++m_next > m_total) {
    m_active = false;
    return;
  }
  m_dueMs = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(m_intervalMs));
}

int32_t TBamSender::msUntilDue(int32_t now) const {
  if (!m_active) return -1;
  return std::max<int32_t>(0, rtkTimeMsDiff(m_dueMs, now));
}

void TBamSender::fail() {
  IsoMsg* m = isoMsg(m_message);
  if (m != nullptr) m->status = ISOMSG_TIMED_OUT;
  m_active = false;
}

IsoMsgHandle TBamSender::take() {
  if (m_active) return nullptr;
  IsoMsgHandle message = m_message;
  m_message = nullptr;
  return message;
}
