// The 29-bit identifier of an ISO 11783 frame, taken apart and put together, and the probe
// time stamps of the data link.
//
// Bits 26 to 28 priority; bit 25 (extended data page) ignored when received and 0 when sent;
// bits 8 to 24 the PGN field: data page, PDU format PF, PDU specific PS; bits 0 to 7 the source
// address. PF below 240 (PDU1): PS is the destination and not part of the PGN. Otherwise
// (PDU2) PS belongs to the PGN and the destination is global.
#pragma once

#include <cstdint>

constexpr uint32_t ISO_PGN_TP_CM = 0xEC00;
constexpr uint32_t ISO_PGN_TP_DT = 0xEB00;
constexpr uint32_t ISO_PGN_ETP_CM = 0xC800;
constexpr uint32_t ISO_PGN_ETP_DT = 0xC700;
constexpr uint32_t ISO_PGN_MASK = 0x1FFFF;  // data page and the PGN's two bytes

struct IsoFrameFields {
  uint8_t priority;
  uint32_t pgn;         // low byte 0 for PDU1
  uint8_t destination;  // 255 for PDU2
  uint8_t source;
};

inline bool isoPgnIsPdu1(uint32_t pgn) { return ((pgn >> 8) & 0xFFu) < 240u; }

IsoFrameFields isoFrameDecode(uint32_t identifier);
// For a PDU1 PGN the destination goes into its low byte; PGN bits beyond the 17 of the field
// are not sent.
uint32_t isoFrameIdentifier(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source);

// Probe time stamps (microseconds, u32 little-endian in bytes 3 to 6 of a 7-byte probe).
void isoProbeStamp(uint8_t* data, uint32_t nowUs);
// The reply's stamp: now minus the stamp of the request, the time the probe stayed inside.
void isoProbeResidence(uint8_t* data, uint32_t nowUs);
uint32_t isoProbeTime(const uint8_t* data);
