// The production test's hardware platform: its code from the product file and what each code
// sets up (GPIO mask, CAN ports, second serial port, I/O extender, register test).
#pragma once

#include <cstdint>

constexpr int PLATFORM_NONE = 0;
constexpr int PLATFORM_ORLANNE = 1;
constexpr int PLATFORM_HARROWDALE = 2;
constexpr int PLATFORM_QUENBY = 3;
constexpr int PLATFORM_TOLBREK = 4;
constexpr int PLATFORM_DUNSTOCK = 5;
constexpr int PLATFORM_TARNHOLM = 6;
constexpr int PLATFORM_VELA = 7;
constexpr int PLATFORM_HOLLYFORD = 8;
constexpr int PLATFORM_PINECREST = 9;
constexpr int PLATFORM_VANTRY = 10;

constexpr const char* KESTRUN_PRODUCT_FILE = "/usr/local/velmora/system/product";

enum class TGpioSetUp { All, Mask, None };

struct TPlatformSetUp {
  TGpioSetUp gpio;
  uint32_t gpioMask;
  uint16_t canPortCount;
  // CAN port -> SocketCAN interface number, in registration order.
  uint8_t canPorts[6];
  uint8_t canInterfaces[6];
  bool serialPort2;
  bool ioExtender;
  bool registerTest;
};

// The code found in the product file, read at the first call and kept for the process.
int platformFromProductFile();
// What the start-up does for a code (codes outside 0-10 get the defaults of code 0's row).
const TPlatformSetUp& platformSetUp(int code);
// The platform's name as the product file gives it ("" for 0 and unknown codes).
const char* platformName(int code);

// Forgets the code found, so that the next call reads the product file again (tests).
void platformResetForTest();
