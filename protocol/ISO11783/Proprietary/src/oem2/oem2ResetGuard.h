// The two guard bytes that make a ResetDriverBus command (0x15) count: the OEM controller sends
// them as bytes 1 and 2, so that no stray or short message resets the nozzle drivers' bus. Both
// sides read them from here (the bridge's server and the test OEM controller).
#pragma once

#include <cstdint>

namespace IsoFriendly {
namespace Oem2 {

constexpr uint8_t kResetDriverBusGuard[2] = {0xA5, 0x5A};

}  // namespace Oem2
}  // namespace IsoFriendly
