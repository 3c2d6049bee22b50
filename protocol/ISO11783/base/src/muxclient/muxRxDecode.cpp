// Decoders of received 1003 packets: every field is checked against the packet's size first.
#include "protocol/ISO11783/base/src/muxclient/muxRxDecode.h"

#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"

namespace DorezuDezez {

static_assert(kMuxCmdMessage == Isobus::Mux::CmdMessage && kMuxMessageHeader == Isobus::Mux::kMessageHeaderSize,
              "the client's view of a 1003 is the protocol's");

namespace {

// The header through the one codec of the multiplexer protocol, which the daemon's server uses too.
struct TFields : Isobus::Mux::MessageHeader {
  const uint8_t* data = nullptr;
};

bool decode(const ProprietarySocketCommon::TPacket* packet, TFields& f) {
  if (packet == nullptr || packet->command() != kMuxCmdMessage) return false;
  if (!Isobus::Mux::decode(packet->data(), packet->size(), static_cast<Isobus::Mux::MessageHeader&>(f))) return false;
  f.data = f.length == 0 ? nullptr : packet->data() + kMuxMessageHeader;
  return true;
}

}  // namespace

bool muxDecodeRxMessage(const ProprietarySocketCommon::TPacket* packet, uint16_t* source, uint16_t* destination,
                        uint32_t* pgn, uint32_t* length, const uint8_t** data, uint8_t* status) {
  return muxDecodeRxMessageFull(packet, source, destination, pgn, length, data, status, nullptr, nullptr, nullptr);
}

bool muxDecodeRxMessageFull(const ProprietarySocketCommon::TPacket* packet, uint16_t* source, uint16_t* destination,
                            uint32_t* pgn, uint32_t* length, const uint8_t** data, uint8_t* status, uint8_t* byte12,
                            uint8_t* byte13, uint8_t* priority) {
  TFields f;
  if (!decode(packet, f)) return false;
  if (source) *source = f.sourceHandle;
  if (destination) *destination = f.destinationHandle;
  if (pgn) *pgn = f.pgn;
  if (length) *length = f.length;
  if (data) *data = f.data;
  if (status) *status = f.status;
  if (byte12) *byte12 = f.sourceAddress;
  if (byte13) *byte13 = f.destinationAddress;
  if (priority) *priority = f.priority;
  return true;
}

bool muxDecodeRxRecord(const ProprietarySocketCommon::TPacket* packet, TIsoMsgRef* out) {
  TFields f;
  if (out == nullptr || !decode(packet, f)) return false;
  out->priority = f.priority;
  out->source = f.sourceHandle;
  out->destination = f.destinationHandle;
  out->pgn = f.pgn;
  out->length = f.length;
  out->data = f.data;
  out->status = f.status;
  return true;
}

bool muxDecodeRxPg(const ProprietarySocketCommon::TPacket* packet, TIsoPg* out) {
  if (out == nullptr) return false;
  TFields f;
  if (!decode(packet, f)) {
    out->reset();
    return false;
  }
  out->priority = f.priority;
  out->source = f.sourceHandle;
  out->destination = f.destinationHandle;
  out->pgn = f.pgn;
  out->status = f.status;
  out->data.assign(f.data, f.data == nullptr ? f.data : f.data + f.length);
  return true;
}

uint32_t muxGetRxPgn(const ProprietarySocketCommon::TPacket* packet) {
  TFields f;
  return decode(packet, f) ? f.pgn : 0xFFFFFFFFu;
}

const uint8_t* muxGetRxData(const ProprietarySocketCommon::TPacket* packet, uint32_t* length) {
  TFields f;
  const bool ok = decode(packet, f);
  if (length) *length = ok ? f.length : 0;
  return ok ? f.data : nullptr;
}

}  // namespace DorezuDezez
