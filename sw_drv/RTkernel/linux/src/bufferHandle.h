// The process-wide table of heap buffers named by 16-bit handles (handle 0 means no buffer).
#pragma once

#include <cstdint>
#include <vector>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

// One buffer of the table. An entry without a buffer is free; a zero-byte buffer still holds its
// entry, so that one handle never names two owners' buffers.
struct TBufferEntry {
  uint32_t size = 0;
  uint8_t* data = nullptr;
};

class TBufferHandleTable {
public:
  // Handle = index + 1 as a 16-bit number: at most 65535 entries.
  static constexpr uint32_t kMaxEntries = 65535;

  TBufferHandleTable() = default;
  TBufferHandleTable(const TBufferHandleTable&) = delete;
  TBufferHandleTable& operator=(const TBufferHandleTable&) = delete;
  virtual ~TBufferHandleTable();

  // A new buffer of size bytes (contents undefined) in the lowest free entry; returns its index,
  // -1 when every entry is taken or the memory cannot be had.
  int32_t alloc(uint32_t size);
  // For an index beyond the table these give 0 or null and change nothing.
  uint32_t size(uint32_t index);
  void* data(uint32_t index);
  // Replaces the entry's buffer by a new one of size bytes (contents are not kept); size 0 frees
  // the entry.
  void resize(uint32_t index, uint32_t size);

private:
  std::vector<TBufferEntry> m_entries;  // never shrinks
  size_t m_firstFree = 0;               // no entry below this one is free
  threadfunc::mutex m_lock;
};

// Process-wide table. Every function returns 0 (or null) for what it cannot do.
uint16_t bufferHandleAlloc(uint32_t size);
// count * size zero bytes; 0 when the product exceeds 32 bits.
uint16_t bufferHandleCalloc(uint16_t count, uint32_t size);
// Null for handle 0, a handle beyond the table and a freed handle.
void* bufferHandleGetPtr(uint16_t handle);
// Handle 0 is ignored; the entry stays for reuse.
void bufferHandleFree(uint16_t handle);
