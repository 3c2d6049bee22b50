// Frequency-input and PWM-device driver: the kernel's "/dev/frqdev%i" inputs (configure, state,
// interrupt thread with per-device callbacks) and the four PWM outputs "/dev/pwm8".."/dev/pwm11".
#pragma once

#include "hw_drv/src/bool8.h"

#include <cstdint>

// Device requests (direction, type, number, argument size as Linux encodes them).
constexpr unsigned long FRQDRV_IOCTL_CONFIG = 0x4008D001ul;  // write {int32 1, int32 setting}
constexpr unsigned long FRQDRV_IOCTL_EVENT = 0x800CD002ul;   // read {word 0, word 1, status}
constexpr unsigned long FRQDRV_IOCTL_STATE = 0x8008D003ul;   // read {word 0, word 1}; state = low byte of word 1
constexpr unsigned long PWMDEV_IOCTL_STATE = 0x40045001ul;   // the state byte as the argument value
constexpr unsigned long PWMDEV_IOCTL_VALUE = 0x40045002ul;   // the 16-bit value as the argument value

struct TFrqConfigRequest {
  int32_t one;
  int32_t setting;
};
struct TFrqEventRequest {
  uint32_t word0;
  uint32_t word1;
  uint32_t status;
};
struct TFrqStateRequest {
  uint32_t word0;
  uint32_t word1;
};

// Runs on the interrupt thread for each event of the device.
typedef void (*TFrqCallback)(uint16_t device, uint32_t word0, uint32_t word1, uint8_t flags);

BOOL8 frqdrvOpen(uint16_t device);
BOOL8 frqdrvConfig(uint16_t device, uint16_t setting, TFrqCallback callback);
BOOL8 frqdrvGetState(uint16_t device, uint8_t* state);
// Starts the interrupt thread (once).
BOOL8 frqdrvInit();
BOOL8 pwmDevSetState(int index, uint8_t state);
BOOL8 pwmDevSetValue(int index, uint16_t value);

// The callback's flags from a read-event status word: bit 0 -> 2, bit 1 -> 4, bit 2 -> 1.
uint8_t frqdrvEventFlags(uint32_t status);

// Every device request goes through this function: (descriptor, request, argument: a pointer or,
// for the PWM requests, the value itself) -> ioctl's result. Tests install a recorder; null
// restores ioctl. Returns the previous one.
typedef int (*TDeviceIoctl)(int fd, unsigned long request, uintptr_t argument);
TDeviceIoctl frqdrvSetIoctl(TDeviceIoctl function);

// Stops the interrupt thread, closes every device and empties the tables (tests).
void frqdrvShutdown();
