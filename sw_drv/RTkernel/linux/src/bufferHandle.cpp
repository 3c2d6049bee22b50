// The buffer handle table and the process-wide functions on it.
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"

#include <cstring>
#include <new>

namespace {

// Created by the static initialisation and never destroyed: tasks may still use their buffers
// while the process exits.
TBufferHandleTable& processTable() {
  static TBufferHandleTable* table = new TBufferHandleTable;
  return *table;
}

[[maybe_unused]] TBufferHandleTable& g_tableAtStart = processTable();

// A zero-byte request still gets a real (one-byte) array, so that the entry counts as taken.
uint8_t* newArray(uint32_t size) { return new (std::nothrow) uint8_t[size == 0 ? 1 : size]; }

}  // namespace

TBufferHandleTable::~TBufferHandleTable() {
  for (TBufferEntry& entry : m_entries) delete[] entry.data;
}

int32_t TBufferHandleTable::alloc(uint32_t size) {
  m_lock.lock();
  size_t index = m_firstFree;
  while (index < m_entries.size() && m_entries[index].data != nullptr) ++index;
  if (index >= kMaxEntries) {
    m_lock.unlock();
    return -1;  // a 16-bit handle beyond 65535 would wrap onto a live entry
  }
  uint8_t* data = newArray(size);
  if (data == nullptr) {
    m_lock.unlock();
    return -1;
  }
  if (index == m_entries.size()) m_entries.emplace_back();
  m_entries[index].data = data;
  m_entries[index].size = size;
  m_firstFree = index + 1;
  m_lock.unlock();
  return static_cast<int32_t>(index);
}

uint32_t TBufferHandleTable::size(uint32_t index) {
  m_lock.lock();
  const uint32_t result = index < m_entries.size() ? m_entries[index].size : 0;
  m_lock.unlock();
  return result;
}

void* TBufferHandleTable::data(uint32_t index) {
  m_lock.lock();
  void* result = index < m_entries.size() ? m_entries[index].data : nullptr;
  m_lock.unlock();
  return result;
}

void TBufferHandleTable::resize(uint32_t index, uint32_t size) {
  m_lock.lock();
  if (index < m_entries.size()) {
    TBufferEntry& entry = m_entries[index];
    delete[] entry.data;
    entry.data = size != 0 ? newArray(size) : nullptr;
    entry.size = entry.data != nullptr ? size : 0;
    if (entry.data == nullptr && index < m_firstFree) m_firstFree = index;
  }
  m_lock.unlock();
}

uint16_t bufferHandleAlloc(uint32_t size) {
  const int32_t index = processTable().alloc(size);
  return index < 0 ? 0 : static_cast<uint16_t>(index + 1);
}

uint16_t bufferHandleCalloc(uint16_t count, uint32_t size) {
  const uint64_t total = static_cast<uint64_t>(count) * size;
  if (total > UINT32_MAX) return 0;
  const uint16_t handle = bufferHandleAlloc(static_cast<uint32_t>(total));
  if (handle != 0) std::memset(bufferHandleGetPtr(handle), 0, static_cast<size_t>(total));
  return handle;
}

void* bufferHandleGetPtr(uint16_t handle) {
  if (handle == 0) return nullptr;
  return processTable().data(static_cast<uint32_t>(handle) - 1);
}

void bufferHandleFree(uint16_t handle) {
  if (handle == 0) return;
  processTable().resize(static_cast<uint32_t>(handle) - 1, 0);
}
