// What a data-store load found in a damaged memory, told as one line of the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DatastoreFindings {
  enum class Length { Unknown, Complete, Short, Long };
  // A stored value that was not taken: its item, the value it held and the item's limits.
  struct Refused {
    uint32_t item;
    int64_t value;
    int64_t low;
    int64_t high;
  };

  Length length = Length::Unknown;
  bool markerValid = true;
  uint32_t marker = 0;
  bool anyTaken = true;           // false: not one item was taken
  bool freshStart = false;        // a new memory or a fresh start asked for: only its length counts
  std::vector<uint32_t> beyondEnd;  // items past the end of a short memory, ascending
  std::vector<Refused> refused;     // ascending
  uint32_t storedItems = 0;        // stored items of the memory

  // Damaged: not the length of a store, no marker, or an item not taken.
  bool damaged() const;
  std::string text() const;
};
