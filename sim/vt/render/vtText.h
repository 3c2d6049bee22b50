// Texts as the VT shows them: the font cell of each font size, strings in their code page or as wide text, number values formatted by an object's options, and lines broken to a field's width.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SimVt {

struct TFontCell {
  int width;
  int height;
};
// The cell of font size 0 (6x8) to 14 (128x192); another size draws as size 0.
TFontCell fontCell(uint8_t fontSize);

// A string value as characters: wide text (0xFF 0xFE, then UTF-16 little endian) or bytes in the
// font type's code page (0 ISO 8859-1, 1 ISO 8859-15, 5 ISO 8859-5, 7 ISO 8859-7; others as 8859-1).
std::u32string decodeText(const std::string& value, uint8_t fontType);
std::string toUtf8(const std::u32string& text);

struct TNumberFormat {
  int32_t offset = 0;
  float scale = 1;
  uint8_t decimals = 0;
  uint8_t format = 0;   // 0 fixed decimal, 1 exponential
  uint8_t options = 0;  // bit 1 leading zeros, bit 2 zero as blank, bit 3 truncate
  int fieldChars = 0;   // the characters the field holds (for leading zeros)
  char decimalSymbol = '.';
};
// The text of an Output or Input Number: (value + offset) * scale with its decimals.
std::string formatNumber(uint32_t value, const TNumberFormat& f);

// Lines of a text in a field of that many characters: CR, LF, CR LF and LF CR break; with wrap,
// lines also break at spaces (and after hyphens when asked), a word longer than a line is cut.
std::vector<std::u32string> breakLines(const std::u32string& text, int charsPerLine, bool wrap, bool wrapOnHyphen);

}  // namespace SimVt
