// Fuzz target: the multiplexer client's handling of what glenrick sends (1001 registration answers, 1003 parameter groups, 1004 address-table entries).
//
// Input: a sequence of packets, each one byte selecting the command, one byte of payload length,
// then the payload. The client is never connected, so nothing leaves it; the decoders are checked
// to agree with each other on every 1003.
// link: isobase base linuxbase rtkernel
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

namespace {

using namespace DorezuDezez;

class TFuzzClient : public IsobusMuxClient {
public:
  TFuzzClient() : IsobusMuxClient(1) {}
  ~TFuzzClient() override { closeSocket(false); }
  bool handleMessage(const TMuxPacket*) override { return false; }
  void forwardMsgToAppl(TMuxPacket* packet) override { delete packet; }
};

TFuzzClient& client() {
  static TFuzzClient* c = [] {
    auto* created = new TFuzzClient();
    created->acceptPgn(0xEF00);  // one accepted PGN, so the application path is taken too
    static TIsoPgQueue queue(4);
    created->addPgnQueue(0xEF00, TPgnRegistration(&queue));
    return created;
  }();
  return *c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint16_t commands[] = {1001, 1003, 1004, 1000, 1002, 1099};
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) {
    const uint16_t command = commands[in.ConsumeIntegral<uint8_t>() % 6];
    const std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegral<uint8_t>());
    auto* packet = new TMuxPacket(command);
    packet->payload().append(payload.data(), payload.size());

    TIsoMsgRef ref;
    TIsoPg pg;
    const bool ok = muxDecodeRxRecord(packet, &ref);
    if (ok != muxDecodeRxPg(packet, &pg)) std::abort();
    if (ok && (pg.length() != ref.length || static_cast<uint64_t>(ref.length) + 16 > packet->size())) std::abort();
    if (!ok && (muxGetRxData(packet) != nullptr || !pg.isInvalid())) std::abort();

    client().handleRxPacket(packet);
    delete packet;
  }
  return 0;
}
