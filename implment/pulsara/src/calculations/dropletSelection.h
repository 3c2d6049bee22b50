// The droplet-class soft keys of the selected nozzle and the rule that keeps the operator's
// selection one unbroken run of classes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"

namespace Pulsara {

// One soft key of the list.
struct TDropletClassEntry {
  std::string name;
  bool inAllowedRange = false;  // between the caller's allowed minimum and maximum class
  bool inValidRange = false;    // between the nozzle's lowest and highest valid class
  int32_t dropletClass = 0;     // 0..9
};

// count entries for the classes from the nozzle's finest valid class on (capped at 9), in class
// order with appendAll, else the valid ones first.
void buildDropletClassList(std::vector<TDropletClassEntry>& list, const TNozzleData& nozzle, uint32_t count,
                           int32_t minAllowed, int32_t maxAllowed, bool appendAll);
// The selection mask after adding or removing an entry: bits 0..count - 1, one unbroken run, never 0.
uint32_t dropletSelectionToggle(uint32_t count, uint32_t current, uint32_t index, bool add);

bool isContiguous(uint32_t mask);
uint32_t countLeadingZeros(uint32_t value);
uint32_t countTrailingZeros(uint32_t value);
// (bits AND mask) OR (value AND NOT mask).
uint32_t withMasked(uint32_t value, uint32_t mask, uint32_t bits);
void assignMasked(uint32_t& value, uint32_t mask, uint32_t bits);
uint32_t withCleared(uint32_t value, uint32_t bits);
void clearBits(uint32_t& value, uint32_t bits);

// Orders the two classes and clamps both into the nozzle's valid range.
void clampToValidRange(const TNozzleData& nozzle, int32_t& low, int32_t& high);
// (minimum, maximum) pressure for the classes a..b: from the lower pressure of the coarser class
// to the upper pressure of the finer one. b of 0 or 9 means a alone.
std::pair<float, float> pressureWindowForClasses(const TNozzleData& nozzle, int32_t a, int32_t b);

}  // namespace Pulsara
