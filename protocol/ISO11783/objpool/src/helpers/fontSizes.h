// The ISO 11783-6 font sizes: character cells of the size codes and the steps between sizes a VT supports.
#pragma once

#include <cstdint>

class ObjectPool;

// The character cell of a size code in pixels; codes outside 0..14 count as 6 x 8.
uint16_t isoobjFontWidth(uint32_t sizeCode);
uint16_t isoobjFontHeight(uint32_t sizeCode);

// The sizes form two chains that meet at 0: the tall one 0, 2, 3, 5, 6, 8, 9, 11, 12, 14 and the
// square one 0, 1, 4, 7, 10, 13. A step stays on the size's own chain.
//
// Next smaller: with a pool, steps on while the VT lacks the size and it is not 0; without, one step.
uint32_t isoobjNextSmallerFontSize(uint32_t sizeCode, const ObjectPool* pool);
// Next larger: with a pool, steps on while the VT lacks the size and it is neither 13 nor 14, and
// gives the size back unchanged when no larger one is supported; without a pool, one step.
uint32_t isoobjNextLargerFontSize(uint32_t sizeCode, const ObjectPool* pool);
// The largest size of the tall chain (from 0 upward, with the pool's support) not taller than height.
uint32_t isoobjFontSizeForHeight(uint32_t height, const ObjectPool* pool);
