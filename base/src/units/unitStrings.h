// The process-wide table of display texts of the dimensional units.
#pragma once

#include "base/src/units/unit.h"

#include <cstddef>
#include <string>

struct UnitStringInfo {
  std::string text;
  bool valid = false;
};

// The text entry of a unit; builds the table on first use. A unit without entry gets an empty,
// invalid one (and a warning in the log, every time it is looked up).
UnitStringInfo getUnitStringInfo(const Unit& unit);

// Stores {text, valid} as the unit's entry, replacing an existing one.
void unitRegisterString(const Unit& unit, const std::string& text, bool valid);

// Registers the texts of all predefined units.
void unitBuildStringTable();

// Number of entries in the table (the predefined ones plus units looked up without text).
size_t unitStringTableSize();
