// Connection-management frames of TP and ETP.
#include "protocol/ISO11783/base/src/transport/tpFrames.h"

#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/transport/tpIo.h"

namespace {

void put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void put24(uint8_t* at, uint32_t value) {
  put16(at, value);
  at[2] = static_cast<uint8_t>(value >> 16);
}

void put32(uint8_t* at, uint32_t value) {
  put24(at, value);
  at[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t get16(const uint8_t* at) { return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8); }
uint32_t get24(const uint8_t* at) { return get16(at) | (static_cast<uint32_t>(at[2]) << 16); }
uint32_t get32(const uint8_t* at) { return get24(at) | (static_cast<uint32_t>(at[3]) << 24); }

}  // namespace

uint32_t tpCmBuild(uint16_t control, uint32_t size, uint32_t packets, uint32_t next, uint32_t pgn, uint8_t reason,
                   uint8_t out[8]) {
  uint32_t framePgn = ISO_PGN_TP_CM;
  for (int i = 1; i < 5; ++i) out[i] = 0xFF;
  switch (control) {
    case TP_CM_RTS:
    case TP_CM_EOMA:
    case TP_CM_BAM:
      put16(out + 1, size);
      out[3] = static_cast<uint8_t>(packets);
      break;
    case TP_CM_CTS:
      out[1] = static_cast<uint8_t>(packets);
      out[2] = static_cast<uint8_t>(next);
      break;
    case TP_CM_ABORT:
      out[1] = reason;
      break;
    case ETP_CM_RTS:
    case ETP_CM_EOMA:
      framePgn = ISO_PGN_ETP_CM;
      put32(out + 1, size);
      break;
    case ETP_CM_CTS:
    case ETP_CM_DPO:
      framePgn = ISO_PGN_ETP_CM;
      out[1] = static_cast<uint8_t>(packets);
      put24(out + 2, next);
      break;
    case TP_CM_ETP_ABORT:
      framePgn = ISO_PGN_ETP_CM;
      out[1] = reason;
      break;
    default:
      return 0;
  }
  out[0] = static_cast<uint8_t>(control);
  put24(out + 5, pgn);
  return framePgn;
}

bool tpCmParse(const uint8_t* data, uint32_t length, bool etp, TpCm* cm) {
  if (data == nullptr || cm == nullptr || length < 8) return false;
  *cm = TpCm{};
  cm->control = data[0];
  cm->pgn = get24(data + 5);
  switch (data[0]) {
    case TP_CM_RTS:
    case TP_CM_EOMA:
    case TP_CM_BAM:
      if (etp) break;
      cm->size = get16(data + 1);
      cm->packets = data[3];
      cm->maxPerCts = data[4];
      break;
    case TP_CM_CTS:
      if (etp) break;
      cm->packets = data[1];
      cm->next = data[2];
      break;
    case ETP_CM_RTS:
    case ETP_CM_EOMA:
      if (!etp) break;
      cm->size = get32(data + 1);
      break;
    case ETP_CM_CTS:
    case ETP_CM_DPO:
      if (!etp) break;
      cm->packets = data[1];
      cm->next = get24(data + 2);
      break;
    case TP_CM_ABORT:
      cm->reason = data[1];
      break;
    default:
      break;
  }
  return true;
}

bool datalinkSendTpCm(TTpIo& io, uint16_t control, uint8_t destination, uint8_t source, uint32_t size, uint32_t packets,
              uint32_t next, uint32_t pgn, uint8_t reason) {
  uint8_t data[8];
  const uint32_t framePgn = tpCmBuild(control, size, packets, next, pgn, reason, data);
  if (framePgn == 0) return false;
  return io.sendFrame(TP_CM_PRIORITY, framePgn, destination, source, 8, data);
}
