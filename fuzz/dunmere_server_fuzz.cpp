// Fuzz target: Dunmere requests as the controller's IPC server receives them, decoded by the
// catalogue's length rules and handed to a service held in memory (no client is connected, so
// the answers go nowhere).
//
// Input: a sequence of requests, each a 16-bit command (little-endian), a length byte and that
// many payload bytes (fewer at the end of the input).
// link: ctrlservice ctrlbase ipc pulsara base linuxbase rtkernel
#include <cstdint>
#include <memory>

#include "controller/service/src/ipc/dunmereServer.h"
#include "fuzz/fuzzSupport.h"
#include "sim/ctrl-harness/memoryHandler.h"

namespace {

ctrlharness::MemoryHandler* gHandler = nullptr;
Dunmere::DunmereServer* gServer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  gHandler = new ctrlharness::MemoryHandler(2);
  gServer = new Dunmere::DunmereServer(0, 2, *gHandler);
  gHandler->setServer(gServer);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at + 3 <= size) {
    const uint16_t command = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
    ProprietarySocketCommon::TPacket packet(command);
    packet.payload().append(data + at + 3, length);
    at += 3 + length;
    gServer->handleRequest(0, packet);
    const bool calls = !gHandler->takeCalls().empty();
    // A request that breaks its length rule never reaches the service.
    if (!Dunmere::lengthAccepted(command, static_cast<uint32_t>(length)))
      fuzzsupport::expect(!calls, "a request that fails its length rule reached the handler");
  }
  return 0;
}
