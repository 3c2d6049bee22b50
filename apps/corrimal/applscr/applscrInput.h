// The operator's values from the VT and the dispatch of every screen record: a numeric input
// becomes a data-store write, a set request to Ardmoor with the protocol's scaling, or a command
// to another screen; every record then goes to the response handler of the data mask concerned.
#pragma once

#include <cstdint>
#include <string>

#include "apps/corrimal/applscr/applscrResponse.h"

// A kind-5 record: its object is resolved to the Number Variable it sets, the value is checked
// against the input's limits and the target's range, and the row of that variable runs. A value
// out of range sends nothing, logs one line and shows the value in force again.
void changeNumericValueHandler(TApplscrResponse& record);
// A kind-8 record: no string input is handled; the object is logged and an owned text released.
void changeStringValueHandler(TApplscrResponse& record);
// A kind-96 record of phase 8 with the two arguments, to the mask's handler.
bool applscrScreenCommand(uint16_t maskId, uint32_t argument1, uint32_t argument2);
// The handler of the mask takes the record; its result (true: consumed).
bool applscrResponseDispatcher(uint32_t maskId, TApplscrResponse& record);

// What the VT's object stands for: the variable it sets and the input's limits.
struct TApplscrInputTarget {
  uint16_t variable = 0xFFFF;
  bool hasLimits = false;
  int64_t minimum = 0;
  int64_t maximum = 0;
};
// Resolves through the pool on the VT (an object that is no input stands for itself).
TApplscrInputTarget applscrResolveInput(uint16_t objectId);

// The check of a numeric input as a pure step: what would be sent or written for value v of the
// variable, and whether it is in range. Empty text when the variable has no row.
struct TApplscrInputDecision {
  bool known = false;
  bool accepted = false;
  std::string action;  // "request 1068 70", "item 27 1", "screen 1019 1 5" ...
  std::string reason;  // why a value was refused
};
TApplscrInputDecision applscrDecideNumericInput(uint16_t variable, uint32_t value, const TApplscrInputTarget& input);
