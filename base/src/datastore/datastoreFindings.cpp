// The one line that names what a data-store load found in a damaged memory and what it took.
#include "base/src/datastore/datastoreFindings.h"

#include <cstdio>

namespace {

// Refused values named one by one; the rest are counted.
constexpr size_t kNamedRefusals = 8;

std::string hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
  return text;
}

// "item 27" or "items 27 to 88" for each run of consecutive items.
std::string itemRuns(const std::vector<uint32_t>& items) {
  std::string text;
  size_t i = 0;
  while (i < items.size()) {
    size_t j = i;
    while (j + 1 < items.size() && items[j + 1] == items[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += j == i ? std::to_string(items[i]) : std::to_string(items[i]) + " to " + std::to_string(items[j]);
    i = j + 1;
  }
  return (items.size() == 1 ? "item " : "items ") + text;
}

std::string refusal(const DatastoreFindings::Refused& r) {
  return "item " + std::to_string(r.item) + " holds " + std::to_string(r.value) + " (outside " + std::to_string(r.low) +
         " to " + std::to_string(r.high) + ")";
}

}  // namespace

bool DatastoreFindings::damaged() const {
  if (freshStart) return length == Length::Long;
  return length == Length::Short || length == Length::Long || !markerValid || !anyTaken || !beyondEnd.empty() ||
         !refused.empty();
}

std::string DatastoreFindings::text() const {
  std::string text;
  auto add = [&text](const std::string& clause) { text += (text.empty() ? "" : ", ") + clause; };
  if (length == Length::Short) add("cut short");
  if (length == Length::Long) add("too long");
  if (freshStart) {
    add("it holds no completed store: every setting takes its default");
    return text;
  }
  if (!markerValid) add("no valid marker (" + hex32(marker) + " where a store holds 0x0000A5B2)");
  if (!anyTaken) {
    add("no item taken: every setting takes its default");
    return text;
  }
  const size_t notTaken = beyondEnd.size() + refused.size();
  if (!beyondEnd.empty())
    add(itemRuns(beyondEnd) + (beyondEnd.size() == 1 ? " lies" : " lie") + " beyond its end");
  for (size_t i = 0; i < refused.size() && i < kNamedRefusals; ++i) add(refusal(refused[i]));
  if (refused.size() > kNamedRefusals)
    add("and " + std::to_string(refused.size() - kNamedRefusals) + " more items out of their limits");
  const uint32_t taken = storedItems > notTaken ? uint32_t(storedItems - notTaken) : 0;
  if (notTaken == 0) {
    add(markerValid ? "every item taken"
                    : "every item holds a value it may hold: all " + std::to_string(taken) + " items taken");
  } else {
    text += std::string(notTaken == 1 ? ": it takes its default" : ": they take their defaults") + ", the other " +
            std::to_string(taken) + " items are taken";
  }
  return text;
}
