// Numeric helpers: rounding to a step, clamping, digit counts, memory probes and memory wrappers.
#include "sw_drv/RTkernel/linux/src/numericHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int32_t decimalDigits(double x) {
  double magnitude = std::fabs(x);
  if (!std::isfinite(magnitude)) return 1;
  int32_t digits = 1;
  while (std::round(magnitude) >= 10.0) {
    magnitude /= 10.0;
    ++digits;
  }
  return digits;
}

double roundToStep(double value, double step) { return std::floor(value / step + 0.5) * step; }
double floorToStep(double value, double step) { return std::floor(value / step) * step; }
double ceilToStep(double value, double step) { return std::ceil(value / step) * step; }
bool equalAtStep(double a, double b, double step) { return roundToStep(a, step) == roundToStep(b, step); }
double maxDouble(double a, double b) { return a > b ? a : b; }
double minDouble(double a, double b) { return a < b ? a : b; }
int32_t maxInt(int32_t a, int32_t b) { return a < b ? b : a; }
int32_t minInt(int32_t a, int32_t b) { return a < b ? a : b; }
double clampDouble(double value, double low, double high) { return minDouble(maxDouble(value, low), high); }
int32_t clampInt(int32_t value, int32_t low, int32_t high) { return minInt(maxInt(value, low), high); }

namespace {

bool canAllocate(uint64_t size) {
  void* block = std::malloc(static_cast<size_t>(size));
  if (block == nullptr) return false;
  std::free(block);
  return true;
}

}  // namespace

uint32_t largestAllocatable(uint32_t startSize) {
  const uint64_t limit = kAllocationProbeLimit;
  uint64_t size = startSize < 1 ? 1 : startSize;
  if (size > limit) size = limit;
  uint64_t success = 0;
  uint64_t failing = size;
  // Doubling up to the limit.
  while (size <= limit && canAllocate(size)) {
    success = size;
    size *= 2;
  }
  failing = size;
  if (success == 0) {
    // Halving until a block can be had.
    success = failing / 2;
    while (success > 0 && !canAllocate(success)) {
      failing = success;
      success /= 2;
    }
    if (success == 0) return 0;
  }
  if (failing > limit + 1) failing = limit + 1;  // the limit itself counts as the first failure
  // Refining between the last success and the first failure.
  for (uint64_t step = (failing - success) / 2; step > 0; step /= 2) {
    if (success + step < failing && canAllocate(success + step)) success += step;
  }
  return static_cast<uint32_t>(success);
}

uint32_t countAllocatable(uint32_t blockSize) {
  const size_t size = blockSize < sizeof(void*) ? sizeof(void*) : blockSize;
  const uint64_t maxBlocks = kAllocationProbeLimit / size;
  // The blocks are chained through their first word and freed together at the end.
  void* chain = nullptr;
  uint32_t count = 0;
  while (count < maxBlocks) {
    void* block = std::malloc(size);
    if (block == nullptr) break;
    std::memcpy(block, &chain, sizeof chain);
    chain = block;
    ++count;
  }
  while (chain != nullptr) {
    void* next;
    std::memcpy(&next, chain, sizeof next);
    std::free(chain);
    chain = next;
  }
  return count;
}

void* memCopy(void* destination, const void* source, size_t count) { return std::memcpy(destination, source, count); }

void* memSet(void* destination, int32_t value, size_t count) {
  return std::memset(destination, static_cast<unsigned char>(value & 0xFF), count);
}
