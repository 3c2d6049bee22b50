// Text building helpers: printf into std::string, number texts, substrings, split and join.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

// The whole printf-formatted text; empty when the format cannot be applied.
std::string stringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string stringFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// The value in base 2..36 with a leading "-" for negative values; empty for a base outside 2..36.
std::string numberToBaseString(int value, int base, bool upperCase);

// "%*.*f" with the given width and precision.
std::string doubleToString(float value, int precision, int width);
std::string doubleToString(double value, int precision, int width);

// A number text of at most maximumLength characters (and never more than 38): rounded to
// significantDigits, then printed with the given decimals ("%g" when decimals is negative).
std::string doubleToDigits(double value, int maximumLength, int significantDigits, int decimals);

// Characters first..last inclusive; a negative last counts from the end (-1 drops one character).
std::string subString(const std::string& text, unsigned first, int last);

// The parts between any of the separator characters, empty parts included; no parts for "".
std::vector<std::string> stringSplit(const std::string& text, const std::string& separators);

std::string stringJoin(const std::vector<std::string>& parts, const std::string& separator);

// True when the text begins with the prefix; an empty prefix matches every text.
bool stringStartsWith(const std::string& text, const std::string& prefix);

// length characters from text, or up to its NUL for npos; empty for a null pointer.
std::string makeString(const char* text, std::size_t length = std::string::npos);

std::string stringCopy(const std::string& text);
