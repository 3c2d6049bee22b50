// The fake device tree of the production test: the board's sysfs GPIO, LED and IIO files, the
// I/O extender's register window as a plain file, FIFOs for the input-event devices, the PWM
// devices, the kernel's printk file and the product file, all below one root folder.
#pragma once

#include <cstdint>
#include <string>

namespace teststation {

// GPIO numbers that get a value file (the board's fixed signals and the LEDs' GPIOs).
extern const int kFakeGpios[];
extern const int kFakeGpioCount;

// Builds the tree below root (made if missing). platform: the name for the product file's
// "Platform=" line; empty writes no product file. Returns false with a reason on failure.
bool buildFakeTree(const std::string& root, const std::string& platform, std::string* error);

// Paths below the root.
std::string gpioValuePath(const std::string& root, int gpio);
std::string adcChannelPath(const std::string& root, int channel);
std::string ioExtenderPath(const std::string& root);

// One 32-bit register of the extender's window file: byte offset of the block plus the offset.
bool writeIoExtenderWord(const std::string& root, uint32_t windowOffset, uint32_t value);
uint32_t readIoExtenderWord(const std::string& root, uint32_t windowOffset);

}  // namespace teststation
