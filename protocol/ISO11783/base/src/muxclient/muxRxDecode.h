// Decoders of the parameter-group packets (command 1003) that the multiplexer daemon sends.
#pragma once

#include <cstdint>

#include "platform/linux/base/src/sockets/proprietarySocketCommon.h"
#include "protocol/ISO11783/base/src/muxclient/isoPg.h"

namespace DorezuDezez {

constexpr uint16_t kMuxCmdMessage = 1003;
// Fixed part of a 1003 payload in front of the data.
constexpr uint32_t kMuxMessageHeader = 16;

// Every decoder rejects a packet that is not a 1003, has no payload or is shorter than the
// 16-byte header plus the data length it announces; nothing is then read past the packet.
bool muxDecodeRxMessage(const ProprietarySocketCommon::TPacket* packet, uint16_t* source, uint16_t* destination,
                        uint32_t* pgn, uint32_t* length, const uint8_t** data, uint8_t* status);
bool muxDecodeRxMessageFull(const ProprietarySocketCommon::TPacket* packet, uint16_t* source, uint16_t* destination,
                            uint32_t* pgn, uint32_t* length, const uint8_t** data, uint8_t* status, uint8_t* byte12,
                            uint8_t* byte13, uint8_t* priority);
bool muxDecodeRxRecord(const ProprietarySocketCommon::TPacket* packet, TIsoMsgRef* out);
// On failure the record is reset to the empty record.
bool muxDecodeRxPg(const ProprietarySocketCommon::TPacket* packet, TIsoPg* out);
// The PGN, 0xFFFFFFFF for a packet the decoders reject.
uint32_t muxGetRxPgn(const ProprietarySocketCommon::TPacket* packet);
// The data pointer (null when rejected or without data); *length gets the data length (0 when
// rejected) unless length is null.
const uint8_t* muxGetRxData(const ProprietarySocketCommon::TPacket* packet, uint32_t* length = nullptr);

}  // namespace DorezuDezez
