// Fuzz target: the multiplexer client's handling of what glenrick sends (1001 registration answers, 1003 parameter groups, 1004 address-table entries).
//
// Input: a sequence of packets, each one byte selecting the command, one byte of payload length,
// then the payload. The client never connects, so nothing leaves it; the decoders are checked
// to agree with each other on every 1003.
// link: isobase base linuxbase rtkernel
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

namespace {

using namespace DorezuDezez;

class TFuzzClient : public IsobusMuxClient {
public:
  TFuzzClient() : IsobusMuxClient(1) {}
  ~TFuzzClient() override { closeSocket(false); }
  // Never connects: no socket calls in the fuzzed path, and nothing ever leaves the client.
  bool connectSocket() override { return false; }
  bool handleMessage(const TMuxPacket*) override { return false; }
  void forwardMsgToAppl(TMuxPacket* packet) override { delete packet; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  // Unexpected commands and full queues are logged as warnings: quiet, so the decoding gets the time.
  Cdebug& log = Cdebug::getInstance();
  log.disableAll();
  for (int32_t level = LEV_DEBUG; level <= LEV_FATAL; ++level) log.setRuleLevel("cDefault", level, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint16_t commands[] = {1001, 1003, 1004, 1000, 1002, 1099};
  // A fresh client per input: a finding replays the same way, and what one input stores (table
  // texts, queued groups) does not pile up across inputs.
  TIsoPgQueue queue(4);
  TFuzzClient client;
  client.acceptPgn(0xEF00);  // one accepted PGN, so the application path is taken too
  client.addPgnQueue(0xEF00, TPgnRegistration(&queue));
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

    client.handleRxPacket(packet);
    delete packet;
  }
  return 0;
}
