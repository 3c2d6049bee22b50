// The frame description's lists and side widths.
#include "protocol/ISO11783/UtWidget/src/styleguide/UtStateStyle.h"

namespace UtObjPool {

namespace {
const std::vector<TStateStyleLine> kNoLines;
const TStateStyleLine kZeroLine;
}  // namespace

int TStateStyle::indexOf(uint32_t bit) {
  for (int i = 0; i < 8; ++i)
    if (bit == (1u << i)) return i;
  return -1;
}

void TStateStyle::add(uint8_t mask, const TStateStyleLine& line) {
  if (line.width == 0) return;
  if (m_uniform != 0 && mask < kAll) m_uniform = 0;
  for (int i = 0; i < 8; ++i)
    if ((mask & (1u << i)) != 0) m_lines[i].push_back(line);
  for (int side = 0; side < 4; ++side) {
    uint32_t sum = 0;
    for (const TStateStyleLine& l : m_lines[side]) sum += l.width;
    m_widths[side] = sum;
  }
}

void TStateStyle::reset() {
  m_kind = 0;
  for (auto& list : m_lines) list.clear();
  for (auto& w : m_widths) w = 0;
}

const std::vector<TStateStyleLine>& TStateStyle::getLines(uint32_t bit) const {
  const int i = indexOf(bit);
  return i < 0 ? kNoLines : m_lines[i];
}

const TStateStyleLine& TStateStyle::getLine(uint32_t bit, size_t index) const {
  const std::vector<TStateStyleLine>& lines = getLines(bit);
  return index < lines.size() ? lines[index] : kZeroLine;
}

}  // namespace UtObjPool
