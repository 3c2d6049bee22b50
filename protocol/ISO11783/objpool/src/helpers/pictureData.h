// Picture data: the Picture Graphic run-length code and widening of 1- and 4-bit pictures.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes (count, value) pairs into out: the bytes written, 0 on failure. A pair that does not
// fit is skipped; input of odd length, or input left over when the output is full, fails. No
// byte before in or at or after in + inLength is read.
size_t isoobjDecodeRunLength(uint8_t* out, size_t outSize, const uint8_t* in, size_t inLength);

// Copies or widens a picture row by row (1 to 8, 1 to 4 and 4 to 8 bits per pixel, or equal
// depths); pixels are stored from the most significant bit down, and each row is padded to a
// multiple of its side's row alignment. Every row of both pictures must lie inside its buffer:
// false (nothing written) when one does not or the depths are not such a pair.
bool isoobjConvertPicture(uint8_t* out, size_t outSize, uint32_t outBits, uint32_t outAlign, const uint8_t* in,
                          size_t inSize, uint32_t inBits, uint32_t inAlign, uint32_t width, uint32_t height);

// The bytes of one row of width pixels at bits per pixel, padded to a multiple of align.
size_t isoobjPictureRowBytes(uint32_t width, uint32_t bits, uint32_t align);
