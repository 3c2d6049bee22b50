// Fuzz target: every multiplexer command payload as it arrives from a client (1000 to 1013,
// any length) through the decoders, and what decodes encodes back to a payload that decodes to
// the same values.
//
// Input: one byte choosing the command (value mod 14, + 1000), then the payload.
// link: isobase base linuxbase rtkernel
#include <cstdint>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"

namespace {

using fuzzsupport::expect;
namespace Mux = Isobus::Mux;

template <typename T>
void roundTrip(const uint8_t* p, size_t n) {
  T first;
  if (!Mux::decode(p, n, first)) return;
  libbase::TData again;
  Mux::encode(first, again);
  T second;
  expect(Mux::decode(again.data(), again.size(), second), "an encoded payload does not decode");
  libbase::TData third;
  Mux::encode(second, third);
  expect(third == again, "a payload changes on its second round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 14) {
    case 0: roundTrip<Mux::RegisterCF>(p, n); break;
    case 1: roundTrip<Mux::RegisterCFReply>(p, n); break;
    case 2: roundTrip<Mux::AcceptPGN>(p, n); break;
    case 3: {
      Mux::MessageHeader h;
      if (Mux::decode(p, n, h)) expect(Mux::kMessageHeaderSize + static_cast<uint64_t>(h.length) <= n, "1003 past its payload");
      roundTrip<Mux::Message>(p, n);
      break;
    }
    case 4: roundTrip<Mux::AdrTableInformation>(p, n); break;
    case 5: roundTrip<Mux::SetEcuIdNumber>(p, n); break;
    case 6: roundTrip<Mux::AddSoftwareId>(p, n); break;
    case 7: roundTrip<Mux::SetCertification>(p, n); break;
    case 8: roundTrip<Mux::SetEcuId>(p, n); break;
    case 9: roundTrip<Mux::SetProductId>(p, n); break;
    case 10: roundTrip<Mux::SetFunctionalities>(p, n); break;
    case 11: roundTrip<Mux::SetScanMode>(p, n); break;
    case 12: roundTrip<Mux::AcceptManufacturer>(p, n); break;
    default: roundTrip<Mux::SetDiagnosticProtocol>(p, n); break;
  }
  return 0;
}
