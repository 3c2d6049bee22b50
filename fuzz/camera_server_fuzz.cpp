// Fuzz target: the messages of spot-spraying cameras as the controller's camera server receives
// them, from several client slots, with connections coming and going in between.
//
// Input: a first byte of settings (bit 0: PWM values accepted, bits 1-7: number of locations),
// then a sequence of events: a slot byte (bits 0-1 the slot; 0xF0 and up: that slot disconnects
// and connects again), a 16-bit command (little-endian), a length byte and the payload.
// link: ipc base linuxbase rtkernel
#include <cstdint>

#include "fuzz/fuzzSupport.h"
#include "protocol/IPC/src/pulsaraTcpServer.h"

namespace {

PulsaraTcpSocket::PulsaraServer* gServer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  // Not started: no socket, and the cyclic clock is left to the target.
  gServer = new PulsaraTcpSocket::PulsaraServer(0, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  gServer->setPwmValuesAccepted((data[0] & 1) != 0);
  const uint16_t locations = data[0] >> 1;
  gServer->setNumberOfLocations(locations);
  for (int slot = 0; slot < 4; ++slot) gServer->clientConnected(slot);
  size_t at = 1;
  while (at + 4 <= size) {
    const uint8_t event = data[at];
    const int slot = event & 3;
    const uint16_t command = static_cast<uint16_t>(data[at + 1] | (data[at + 2] << 8));
    const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
    if (event >= 0xF0) {
      gServer->clientDisconnected(slot);
      gServer->clientConnected(slot);
    }
    ProprietarySocketCommon::TPacket* packet = new ProprietarySocketCommon::TPacket(command);
    packet->payload().append(data + at + 4, length);
    at += 4 + length;
    gServer->handleRxPacket(slot, packet);
    delete packet;
  }
  gServer->tick();
  const std::vector<uint16_t> pwm = gServer->getPwmValues();
  for (uint16_t value : pwm) fuzzsupport::expect(value <= 1000, "a PWM value above 1000 was stored");
  fuzzsupport::expect(pwm.empty() || pwm.size() == locations, "PWM values of the wrong count were stored");
  gServer->getLocationStates();
  gServer->getNozzleSpacing();
  for (int slot = 0; slot < 4; ++slot) gServer->clientDisconnected(slot);
  fuzzsupport::expect(gServer->getTxCapabilities() == 0 && !gServer->hasControllingClient(),
                      "state survived every camera's departure");
  return 0;
}
