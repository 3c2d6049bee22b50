// Decoders of received 1003 packets: every field is checked against the packet's size first.
#include "protocol/ISO11783/base/src/muxclient/muxRxDecode.h"

namespace DorezuDezez {

namespace {

struct TFields {
  uint32_t pgn = 0;
  uint32_t length = 0;
  uint16_t source = IsoHandle::kNone;
  uint16_t destination = IsoHandle::kNone;
  uint8_t byte12 = 0;
  uint8_t byte13 = 0;
  uint8_t priority = TIsoPg::kDefaultPriority;
  uint8_t status = 0;
  const uint8_t* data = nullptr;
};

bool decode(const ProprietarySocketCommon::TPacket* packet, TFields& f) {
  if (packet == nullptr || packet->command() != kMuxCmdMessage || packet->size() < kMuxMessageHeader) return false;
  const libbase::TData& p = packet->payload();
  f.pgn = p.getU32LE(0);
  f.length = p.getU32LE(4);
  // 64-bit sum: a length near 4 GiB must not wrap around and pass.
  if (static_cast<uint64_t>(f.length) + kMuxMessageHeader > packet->size()) return false;
  f.source = p.getU16LE(8);
  f.destination = p.getU16LE(10);
  f.byte12 = p.getU8LE(12);
  f.byte13 = p.getU8LE(13);
  f.priority = p.getU8LE(14);
  f.status = p.getU8LE(15);
  f.data = f.length == 0 ? nullptr : p.data(kMuxMessageHeader);
  return true;
}

}  // namespace

bool muxDecodeRxMessage(const ProprietarySocketCommon::TPacket* packet, uint16_t* source, uint16_t* destination,
                        uint32_t* pgn, uint32_t* length, const uint8_t** data, uint8_t* status) {
  TFields f;
  if (!decode(packet, f)) return false;
  if (source) *source = f.source;
  if (destination) *destination = f.destination;
  if (pgn) *pgn = f.pgn;
  if (length) *length = f.length;
  if (data) *data = f.data;
  if (status) *status = f.status;
  return true;
}

bool muxDecodeRxMessageFull(const ProprietarySocketCommon::TPacket* packet, uint16_t* source, uint16_t* destination,
                            uint32_t* pgn, uint32_t* length, const uint8_t** data, uint8_t* status, uint8_t* byte12,
                            uint8_t* byte13, uint8_t* priority) {
  TFields f;
  if (!decode(packet, f)) return false;
  if (source) *source = f.source;
  if (destination) *destination = f.destination;
  if (pgn) *pgn = f.pgn;
  if (length) *length = f.length;
  if (data) *data = f.data;
  if (status) *status = f.status;
  if (byte12) *byte12 = f.byte12;
  if (byte13) *byte13 = f.byte13;
  if (priority) *priority = f.priority;
  return true;
}

bool muxDecodeRxRecord(const ProprietarySocketCommon::TPacket* packet, TIsoMsgRef* out) {
  TFields f;
  if (out == nullptr || !decode(packet, f)) return false;
  out->priority = f.priority;
  out->source = f.source;
  out->destination = f.destination;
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
  out->source = f.source;
  out->destination = f.destination;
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
