// Fuzz target: network management's decoding of what arrives from the bus, on the address
// table and claim engine: address claims, commanded addresses, requests for address claimed,
// identification answers and negative acknowledgements, interleaved with time steps, with two
// local control functions registered. The table's invariants are checked after every step.
//
// Input: records of 11 bytes: kind, source address, 8 NAME/payload bytes, one more byte.
// link: isobase base linuxbase rtkernel
#include <cstdint>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/claim/netmanTable.h"

namespace {

using fuzzsupport::expect;

void checkTable(const TNetmanTable& t) {
  for (uint16_t a = 0; a < 254; ++a) {
    const uint16_t h = t.handleOfAddress(static_cast<uint8_t>(a));
    if (h < NETMAN_TABLE_SIZE) expect(t.entry(h).getAddress() == a, "the map names a handle that holds another address");
  }
  expect(t.tableSize() <= NETMAN_TABLE_SIZE, "table size past 256");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNetmanTable table(2);
  int64_t now = 0;
  table.start(now);
  table.registerCF(0, 0x80, TIsoName(0x80001900u, 0x00400010u), nullptr, now);
  table.registerCF(1, 0x20, TIsoName(0x00001900u, 0x00400011u), nullptr, now);
  for (size_t at = 0; at + 11 <= size; at += 11) {
    const uint8_t* r = data + at;
    const TIsoName name = TIsoName::fromData(r + 2);
    switch (r[0] % 7) {
      case 0: table.onAddressClaimed(r[1], name, now); break;
      case 1: table.onCommandedAddress(name, r[10], now); break;
      case 2: table.onRequestForAddressClaimed(r[1]); break;
      case 3: table.onIdentification(r[1], 0xFD00u | r[10], r + 2, r[10] % 9); break;
      case 4: table.onNack(r[1], 0xFD00u | r[10]); break;
      case 5: table.setRefresh(r[1] % 3, r[10], now); break;
      default: now += r[1] * 10; break;
    }
    table.poll(now);
    table.takeActions();
    table.takeChanges();
    checkTable(table);
  }
  return 0;
}
