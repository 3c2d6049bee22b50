// Frame layouts of the ISO 11783-3 transport protocols: connection management (TP.CM, ETP.CM)
// built and taken apart in one place, the size limits of each protocol, and the abort reasons
// this data link sends.
//
// A connection-management frame (priority 6, PGN 0xEC00 TP / 0xC800 ETP, 8 bytes) has the
// control byte in byte 0 and the PGN of the transferred message in bytes 5 to 7:
//   16 TP.CM_RTS     size u16, total packets u8, most packets per CTS u8 (0xFF: no limit)
//   17 TP.CM_CTS     packets granted u8, next packet u8, 0xFF, 0xFF
//   19 TP.CM_EOMA    size u16, total packets u8, 0xFF
//   32 TP.CM_BAM     size u16, total packets u8, 0xFF
//   20 ETP.CM_RTS    size u32
//   21 ETP.CM_CTS    packets granted u8, next packet u24
//   22 ETP.CM_DPO    packets in this window u8, packet offset u24
//   23 ETP.CM_EOMA   size u32
//   255 abort        reason u8, 0xFF, 0xFF, 0xFF
// Data frames (priority 7, PGN 0xEB00 TP and BAM / 0xC700 ETP, 8 bytes): the sequence number,
// then the next 7 bytes of the message, 0xFF after its end. TP and BAM number packets from 1
// for the whole message; ETP from 1 within each DPO window (packet = offset + number).
#pragma once

#include <cstdint>

enum TpControl : uint8_t {
  TP_CM_RTS = 16,
  TP_CM_CTS = 17,
  TP_CM_EOMA = 19,
  TP_CM_BAM = 32,
  ETP_CM_RTS = 20,
  ETP_CM_CTS = 21,
  ETP_CM_DPO = 22,
  ETP_CM_EOMA = 23,
  TP_CM_ABORT = 255,
};
// tpCmBuild's control for the ETP abort (the same control byte on the ETP.CM PGN).
constexpr uint16_t TP_CM_ETP_ABORT = 0x80FF;
inline uint16_t tpAbortControl(bool etp) { return etp ? TP_CM_ETP_ABORT : static_cast<uint16_t>(TP_CM_ABORT); }

// Abort reasons: the transfer cannot be taken (no session, no memory, a size or request the
// protocol cannot carry), and time-out.
constexpr uint8_t TP_ABORT_NO_RESOURCES = 2;
constexpr uint8_t TP_ABORT_TIMEOUT = 3;

constexpr uint32_t TP_MIN_SIZE = 9;
constexpr uint32_t TP_MAX_SIZE = 1785;          // 255 packets of 7 bytes; also the limit of BAM
constexpr uint32_t ETP_MAX_SIZE = 117440505u;   // 2^24 - 1 packets of 7 bytes
constexpr uint8_t TP_CM_PRIORITY = 6;
constexpr uint8_t TP_DT_PRIORITY = 7;

inline uint32_t tpPackets(uint32_t size) { return (size + 6u) / 7u; }
// Whether a size can be announced by that protocol: TP and BAM 9 to 1785, ETP 1786 to 117 440 505.
inline bool tpSizeValid(uint32_t size, bool etp) {
  return etp ? (size > TP_MAX_SIZE && size <= ETP_MAX_SIZE) : (size >= TP_MIN_SIZE && size <= TP_MAX_SIZE);
}

// The 8 data bytes of one connection-management frame by the table above; returns the frame's
// PGN (0xEC00 or 0xC800), 0 for an unknown control (nothing is built then).
uint32_t tpCmBuild(uint16_t control, uint32_t size, uint32_t packets, uint32_t next, uint32_t pgn, uint8_t reason,
                   uint8_t out[8]);

// A connection-management frame from the bus, taken apart by its control byte.
struct TpCm {
  uint8_t control;
  uint32_t size;       // RTS, BAM, EOMA
  uint32_t packets;    // RTS and BAM: total (TP); CTS: granted; DPO: packets in the window
  uint32_t next;       // CTS: next packet; DPO: packet offset
  uint8_t maxPerCts;   // TP.CM_RTS byte 4
  uint8_t reason;      // abort
  uint32_t pgn;        // bytes 5 to 7
};
// False for a frame shorter than 8 bytes, which the protocols do not know.
bool tpCmParse(const uint8_t* data, uint32_t length, bool etp, TpCm* cm);
