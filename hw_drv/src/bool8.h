// The 8-bit boolean of the board drivers' C-style interfaces.
#pragma once

#include <cstdint>

typedef uint8_t BOOL8;
