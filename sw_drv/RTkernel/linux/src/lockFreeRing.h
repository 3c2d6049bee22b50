// A bounded multi-producer multi-consumer ring without locks, for paths that real-time threads of
// different priorities share: no thread ever waits for another one that was preempted while it
// held a lock, so there is no priority inversion to inherit away.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace threadfunc {

// Each cell carries a sequence number that tells producers and consumers whose turn it is; a
// position is claimed with one compare-and-swap and published with one release store. T must be
// copyable. The capacity is rounded up to a power of two.
template <typename T>
class LockFreeRing {
public:
  explicit LockFreeRing(size_t capacity) : m_mask(roundUp(capacity) - 1), m_cells(new Cell[m_mask + 1]) {
    for (size_t i = 0; i <= m_mask; ++i) m_cells[i].sequence.store(i, std::memory_order_relaxed);
  }
  LockFreeRing(const LockFreeRing&) = delete;
  LockFreeRing& operator=(const LockFreeRing&) = delete;

  // False when the ring is full; never waits.
  bool tryPush(const T& value) {
    size_t position = m_tail.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = m_cells[position & m_mask];
      const size_t sequence = cell.sequence.load(std::memory_order_acquire);
      const intptr_t difference = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position);
      if (difference == 0) {
        if (m_tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          cell.value = value;
          cell.sequence.store(position + 1, std::memory_order_release);
          return true;
        }
      } else if (difference < 0) {
        return false;  // full
      } else {
        position = m_tail.load(std::memory_order_relaxed);
      }
    }
  }

  // False when the ring is empty; never waits.
  bool tryPop(T* out) {
    size_t position = m_head.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = m_cells[position & m_mask];
      const size_t sequence = cell.sequence.load(std::memory_order_acquire);
      const intptr_t difference = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position + 1);
      if (difference == 0) {
        if (m_head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          if (out != nullptr) *out = cell.value;
          cell.sequence.store(position + m_mask + 1, std::memory_order_release);
          return true;
        }
      } else if (difference < 0) {
        return false;  // empty
      } else {
        position = m_head.load(std::memory_order_relaxed);
      }
    }
  }

  size_t capacity() const { return m_mask + 1; }

private:
  struct Cell {
    std::atomic<size_t> sequence{0};
    T value{};
  };

  static size_t roundUp(size_t capacity) {
    size_t size = 2;
    while (size < capacity) size <<= 1;
    return size;
  }

  const size_t m_mask;
  std::unique_ptr<Cell[]> m_cells;
  alignas(64) std::atomic<size_t> m_tail{0};
  alignas(64) std::atomic<size_t> m_head{0};
};

}  // namespace threadfunc
