// Tests of the buffer handle table.
#include <doctest/doctest.h>

#include <cstring>

#include "sw_drv/RTkernel/linux/src/bufferHandle.h"
#include "sw_drv/RTkernel/tests/childProcess.h"

TEST_SUITE("threads") {

TEST_CASE("handles start at 1 and the lowest freed handle is reused first") {
  // In a fresh process, so that the process-wide table is empty.
  const ChildResult child = runInChild([] {
    if (bufferHandleAlloc(10) != 1 || bufferHandleAlloc(10) != 2) return 1;
    bufferHandleFree(1);
    if (bufferHandleAlloc(10) != 1) return 2;
    for (uint16_t expected = 3; expected <= 7; ++expected) {
      if (bufferHandleAlloc(4) != expected) return 3;
    }
    bufferHandleFree(6);
    bufferHandleFree(3);
    if (bufferHandleAlloc(1) != 3 || bufferHandleAlloc(1) != 6) return 4;
    return 0;
  });
  CHECK(child.exited());
  CHECK(child.exitCode() == 0);
}

TEST_CASE("buffers by handle: zeroed buffers, null handles and freed handles") {
  const uint16_t zeroed = bufferHandleCalloc(3, 4);
  REQUIRE(zeroed != 0);
  const unsigned char* bytes = static_cast<const unsigned char*>(bufferHandleGetPtr(zeroed));
  REQUIRE(bytes != nullptr);
  for (int i = 0; i < 12; ++i) CHECK(bytes[i] == 0);

  const uint16_t handle = bufferHandleAlloc(100);
  REQUIRE(handle != 0);
  std::memset(bufferHandleGetPtr(handle), 0x5A, 100);
  bufferHandleFree(handle);
  CHECK(bufferHandleGetPtr(handle) == nullptr);
  CHECK(bufferHandleGetPtr(0) == nullptr);
  CHECK(bufferHandleGetPtr(65535) == nullptr);  // beyond the table
  bufferHandleFree(0);
  bufferHandleFree(65535);

  // count * size beyond 32 bits is refused, not truncated into a small buffer.
  CHECK(bufferHandleCalloc(65535, 0x10002) == 0);
  CHECK(bufferHandleCalloc(2, 0x80000000u) == 0);

  // A zero-byte buffer holds its handle: the next allocation gets another one.
  const uint16_t empty = bufferHandleAlloc(0);
  REQUIRE(empty != 0);
  const uint16_t next = bufferHandleAlloc(8);
  CHECK(next != empty);
  CHECK(bufferHandleGetPtr(empty) != nullptr);
  bufferHandleFree(empty);
  bufferHandleFree(next);
  bufferHandleFree(zeroed);
}

TEST_CASE("a full table refuses instead of wrapping onto a live handle") {
  TBufferHandleTable table;
  for (uint32_t i = 0; i < TBufferHandleTable::kMaxEntries; ++i) REQUIRE(table.alloc(1) == static_cast<int32_t>(i));
  CHECK(table.alloc(1) == -1);
  table.resize(100, 0);  // frees entry 100
  CHECK(table.data(100) == nullptr);
  CHECK(table.alloc(5) == 100);
  CHECK(table.size(100) == 5);
  table.resize(100, 7);
  CHECK(table.size(100) == 7);
  CHECK(table.data(70000) == nullptr);
  CHECK(table.size(70000) == 0u);
  table.resize(70000, 3);  // ignored
}

}  // TEST_SUITE
