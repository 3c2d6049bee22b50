// String and sort helpers of the base library: printf into std::string, replace, prefix tests,
// trimming, splitting and a generic in-place sort of fixed-size elements.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The whole printf-style text; the empty string (and a warning in "cStdlibHelpers") when the
// format is rejected.
std::string stringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The fields between successive delimiters: empty fields between adjacent delimiters are kept,
// a delimiter at the very end adds no field, an empty text gives one empty field.
std::vector<std::string> stringSplit(const std::string& text, char delimiter);

namespace stdlibHelpers {

// A list of texts, copied by value (signals carry it whole).
using TStringList = std::vector<std::string>;

// Replaces every occurrence of search (replacements are not searched again); returns the count.
// An empty search text replaces nothing.
int replaceAll(std::string& text, const std::string& search, const std::string& replacement);

bool startsWith(const std::string& text, const std::string& prefix);
bool startsWithAny(const std::string& text, std::initializer_list<std::string> prefixes);

// A copy of the text without every leading and trailing occurrence of c.
std::string trim(const std::string& text, char c);

}  // namespace stdlibHelpers

// Comparison of two elements: negative, 0 or positive as for qsort.
using GenericSortCompare = int (*)(const void* a, const void* b);

// Sorts count elements of width bytes in place (quicksort with an explicit stack; not stable).
void genericSort(void* base, uint16_t count, uint16_t width, GenericSortCompare compare);
// Selection sort of the elements lo to hi (both included).
void genericSortShort(uint8_t* lo, uint8_t* hi, uint16_t width, GenericSortCompare compare);
// Exchanges two elements byte by byte.
void genericSortSwap(uint8_t* a, uint8_t* b, uint16_t width);
