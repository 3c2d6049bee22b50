// The checks that the controller service's stored settings pass when they are read back: the
// range that the operator's input of each one passes on the terminal, and the order of the pairs.
#pragma once

#include <cstdint>

#include "base/src/settings/persistentValue.h"

namespace Ardmoor {

// The range of a setting that the operator sets through one of the terminal's data-store items:
// the item's limits (the item table is the one source of them) times the setting's units per item
// unit, since the terminal keeps some settings in coarser units (the current limits in hundreds
// of the controller's, say). Both ends included; no check when the item has no limits.
PersistentValue<unsigned int>::Refusal terminalItemRange(uint32_t item, uint32_t unitsPerItemUnit);

// The low and the high end of one range, each stored on its own: a high end below the low end is
// no pair that a setter stores (a file cut short, say), and which of the two lost digits cannot be
// told, so both take their defaults and are written again, with one log line naming both files.
// False when the pair was out of order.
bool keepInOrder(PersistentValue<unsigned int>& low, PersistentValue<unsigned int>& high);

}  // namespace Ardmoor
