// Numeric helpers: rounding to a step, clamping, digit counts, memory probes and memory wrappers.
#pragma once

#include <cstddef>
#include <cstdint>

// Digits of the integer part of abs(x) after rounding (0.3 gives 1, 9.6 gives 2, 123.4 gives 3).
int32_t decimalDigits(double x);
double roundToStep(double value, double step);
double floorToStep(double value, double step);
double ceilToStep(double value, double step);
bool equalAtStep(double a, double b, double step);
double maxDouble(double a, double b);
double minDouble(double a, double b);
int32_t maxInt(int32_t a, int32_t b);
int32_t minInt(int32_t a, int32_t b);
double clampDouble(double value, double low, double high);
// A low above high yields high.
int32_t clampInt(int32_t value, int32_t low, int32_t high);

// Both memory probes look no further than this many bytes: on a machine that overcommits memory
// an unbounded probe would only end in the out-of-memory killer.
constexpr uint64_t kAllocationProbeLimit = 16u * 1024 * 1024;

// The largest block the heap hands out now, found by doubling, halving and refining from start
// (at most kAllocationProbeLimit).
uint32_t largestAllocatable(uint32_t startSize);
// How many blocks of max(size, pointer size) bytes could be allocated now, up to
// kAllocationProbeLimit bytes in all; every block is freed again.
uint32_t countAllocatable(uint32_t blockSize);

void* memCopy(void* destination, const void* source, size_t count);
// Fills with the low 8 bits of value.
void* memSet(void* destination, int32_t value, size_t count);
