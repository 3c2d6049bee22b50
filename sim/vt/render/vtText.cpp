// Code pages, number formatting and line breaking for the renderer.
#include "sim/vt/render/vtText.h"

#include <cmath>
#include <cstdio>

namespace SimVt {

namespace {

constexpr TFontCell kCells[15] = {{6, 8},   {8, 8},   {8, 12},  {12, 16},  {16, 16},   {16, 24},   {24, 32},  {32, 32},
                                  {32, 48}, {48, 64}, {64, 64}, {64, 96},  {96, 128},  {128, 128}, {128, 192}};

char32_t latin9(uint8_t c) {
  switch (c) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return c;
  }
}

char32_t cyrillic(uint8_t c) {
  if (c < 0xA1 || c == 0xAD) return c;
  if (c == 0xF0) return 0x2116;
  if (c == 0xFD) return 0x00A7;
  return 0x0401 + (c - 0xA1u);
}

char32_t greek(uint8_t c) {
  if (c < 0xB4 || c == 0xB7 || c == 0xBB || c == 0xBD) return c;
  if (c == 0xD2 || c == 0xFF) return 0xFFFD;
  return 0x0384 + (c - 0xB4u);
}

}  // namespace

TFontCell fontCell(uint8_t fontSize) { return kCells[fontSize < 15 ? fontSize : 0]; }

std::u32string decodeText(const std::string& value, uint8_t fontType) {
  std::u32string out;
  const auto* p = reinterpret_cast<const uint8_t*>(value.data());
  const size_t n = value.size();
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    for (size_t i = 2; i + 1 < n; i += 2) {
      char32_t u = p[i] | p[i + 1] << 8;
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
        const char32_t low = p[i + 2] | p[i + 3] << 8;
        if (low >= 0xDC00 && low < 0xE000) {
          u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      out += u >= 0xD800 && u < 0xE000 ? char32_t(0xFFFD) : u;
    }
    return out;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    switch (fontType) {
      case 1: out += latin9(c); break;
      case 5: out += cyrillic(c); break;
      case 7: out += greek(c); break;
      default: out += c; break;
    }
  }
  return out;
}

std::string toUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string formatNumber(uint32_t value, const TNumberFormat& f) {
  double shown = (static_cast<double>(value) + f.offset) * static_cast<double>(f.scale);
  const int decimals = f.decimals > 7 ? 7 : f.decimals;
  char text[400];
  if (f.format == 1) {
    std::snprintf(text, sizeof text, "%.*e", decimals, shown);
  } else {
    if (f.options & 0x08) {
      const double unit = std::pow(10.0, decimals);
      shown = std::trunc(shown * unit) / unit;
    }
    if (!std::isfinite(shown) || std::fabs(shown) > 1e300) shown = 0;
    std::snprintf(text, sizeof text, "%.*f", decimals, shown);
  }
  std::string s = text;
  if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) {
    if (s[0] == '-') s.erase(0, 1);  // no minus sign on a value that shows as zero
    if (f.options & 0x04) return std::string();
  }
  for (char& c : s)
    if (c == '.') c = f.decimalSymbol;
  if ((f.options & 0x02) && f.format != 1) {
    const bool negative = !s.empty() && s[0] == '-';
    const size_t have = s.size();
    if (f.fieldChars > 0 && have < static_cast<size_t>(f.fieldChars))
      s.insert(negative ? 1 : 0, static_cast<size_t>(f.fieldChars) - have, '0');
  }
  return s;
}

std::vector<std::u32string> breakLines(const std::u32string& text, int charsPerLine, bool wrap, bool wrapOnHyphen) {
  std::vector<std::u32string> paragraphs(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == '\r' || c == '\n') {
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
      paragraphs.emplace_back();
    } else {
      paragraphs.back() += c;
    }
  }
  if (!wrap || charsPerLine <= 0) return paragraphs;
  const size_t width = static_cast<size_t>(charsPerLine);
  std::vector<std::u32string> lines;
  for (std::u32string rest : paragraphs) {
    while (rest.size() > width) {
      size_t cut = std::u32string::npos;
      for (size_t i = width; i > 0; --i) {
        if (rest[i] == ' ') {
          cut = i;
          break;
        }
        if (wrapOnHyphen && rest[i - 1] == '-') {
          cut = i;
          break;
        }
      }
      if (cut == std::u32string::npos || cut == 0) cut = width;
      lines.push_back(rest.substr(0, cut));
      size_t next = cut;
      while (next < rest.size() && rest[next] == ' ') ++next;
      rest.erase(0, next);
    }
    lines.push_back(rest);
  }
  return lines;
}

}  // namespace SimVt
