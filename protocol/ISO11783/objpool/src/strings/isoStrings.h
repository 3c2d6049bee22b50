// ISO strings of VT objects: telling 8-bit and wide (UTF-16) texts apart, measuring and converting them, and UTF-8 into the best code page.
//
// An 8-bit text is bytes of one font type's code page ending with a zero byte. A wide text is
// the bytes 0xFF 0xFE followed by UTF-16 code units, little-endian, ending with a zero unit.
// Inside the program a wide text may also be an array of 16-bit units (host order) that may
// start with the byte-order mark 0xFEFF and ends with a zero unit.
//
// Every converter writes only into the room it is given, whatever the source holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/ISO11783/objpool/src/strings/isoCodePages.h"
#include "protocol/ISO11783/objpool/src/strings/isoFontTypes.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

constexpr uint16_t kIsoByteOrderMark = 0xFEFF;
constexpr int kIsoNoFontType = 65535;  // isostrFromUtf8Best: no candidate font type is supported

// The text is not null and starts with 0xFF 0xFE.
bool isostrIsWide(const uint8_t* text);

// Characters of a unit array up to its zero unit, a leading byte-order mark skipped: a unit
// outside 0xD800..0xDFFF is one character, two units inside it one character and one surrogate
// pair; a unit inside it followed by one outside it ends the count. The array may lie on any
// address. Counts beyond 65535 give 65535.
uint16_t isostrWideLength(const uint16_t* units, uint16_t* pairs = nullptr);

// 0 for null; an 8-bit text's bytes before its zero byte; a wide text's characters after the
// marker (isostrWideLength). The pair count is 0 for 8-bit texts.
uint16_t isostrLength(const uint8_t* text, uint16_t* pairs = nullptr);

// The bytes the text occupies: an 8-bit text its length (+1 with the terminator); a wide text
// 2 x (length + pairs + 1) (+2 with the terminator): the marker and every unit count 2 bytes.
uint16_t isostrSize(const uint8_t* text, bool withTerminator);

// isostrSize with the terminator for a text that lies in a buffer of outside input: looks at no
// byte at or beyond text + available. False when the text's terminator is not within them (the
// text is incomplete); size is then the bytes that were looked at.
bool isostrSizeWithin(const uint8_t* text, size_t available, size_t& size);

// Wide units to an 8-bit text of the font type (or, with keepWide, to a wide text with its
// marker), in a destination of destSize bytes that always ends with its terminator when it has
// room for one. 8-bit: a unit up to 255 (127 for font types with a code-page table) is its own
// byte, a larger one the table's byte for it or "~"; the byte-order mark gives nothing. True
// when the whole source (up to its zero unit) was converted.
bool isostrFromWide(uint8_t* dest, size_t destSize, const uint16_t* units, uint32_t fontType, bool keepWide);

// An 8-bit text of the font type (bytes from 0xA0 through its table) or a wide text (its units
// after the marker) to a unit array of destUnits units, ending with a zero unit when it has room
// for one. True when the whole text fit.
bool isostrToWide(uint16_t* dest, size_t destUnits, const uint8_t* text, uint32_t fontType);

// UTF-8 to the font type's code page, or to a wide text (with its marker) for 65534; the result
// has no terminator. Characters without a byte in the code page become "~" and are counted as
// misses. A malformed sequence ends the conversion: what was converted before it is the result.
std::string isostrFromUtf8(const char* utf8, uint32_t fontType, uint32_t* misses = nullptr);
inline std::string isostrFromUtf8(const std::string& utf8, uint32_t fontType, uint32_t* misses = nullptr) {
  return isostrFromUtf8(utf8.c_str(), fontType, misses);
}

// The first of the font types 0, 2, 4, 1, 5, 7, 65534 that the VT supports and that shows the
// text with the fewest misses (the first without any wins at once); its conversion goes to out.
// kIsoNoFontType, out unchanged, when the VT supports none of them.
int isostrFromUtf8Best(std::string& out, const char* utf8, uint32_t vtVersion, uint64_t vtName);
inline int isostrFromUtf8Best(std::string& out, const std::string& utf8, uint32_t vtVersion, uint64_t vtName) {
  return isostrFromUtf8Best(out, utf8.c_str(), vtVersion, vtName);
}
