// Benchmark of the object pool: unpacking and packing a generated pool of 5 000 and 20 000 objects (about 1 MB).
// link: objpool base linuxbase rtkernel
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

namespace {

using Clock = std::chrono::steady_clock;
using pooltest::Bytes;
using pooltest::Rec;

// A pool of the given number of objects, ids from 256 up, cycling through ten kinds of record
// of 8 to 80 bytes (about 48 bytes on average): containers and masks with children, texts,
// macros with commands, colour maps, numbers, fonts, graphs and code planes.
Bytes generatePool(uint32_t objects) {
  Bytes pool{17};
  const std::string text(60, 'x');
  for (uint32_t i = 0; i < objects; ++i) {
    const uint16_t id = static_cast<uint16_t>(256 + i);
    const uint16_t other = static_cast<uint16_t>(256 + (i * 7919u) % objects);
    Rec r(id, 0);
    switch (i % 10) {
      case 0:
        r = Rec(id, 3);
        r.u16(100).u16(50).u8(0).u8(8).u8(1);
        for (int c = 0; c < 8; ++c) r.u16(other).u16(c).u16(c * 2);
        r.u8(3).u8(0);
        break;
      case 1:
        r = Rec(id, 8);
        r.u16(80).u16(20).u8(2).u16(other).u16(0xFFFF).u8(1).u16(0xFFFF).u8(5).u8(60).text(text).u8(1).u8(1).u8(16).u8(1);
        break;
      case 2:
        r = Rec(id, 28);
        r.u16(32);
        for (int c = 0; c < 4; ++c) r.u8(168).u16(other).u8(0xFF).u32(c);
        break;
      case 3:
        r = Rec(id, 1);
        r.u8(1).u16(0xFFFF).u8(12).u8(2);
        for (int c = 0; c < 12; ++c) r.u16(other).u16(c).u16(c);
        r.u8(3).u8(0).u8(4).u8(1);
        break;
      case 4:
        r = Rec(id, 35);
        r.u16(64);
        for (int c = 0; c < 64; ++c) r.u8(c);
        break;
      case 5:
        r = Rec(id, 6);
        r.u16(60).u16(30).u8(3).u8(4).u8(9).u8(0).u8(4).u8(0);
        for (int c = 0; c < 4; ++c) r.u16(other).u16(c).u16(c);
        break;
      case 6:
        r = Rec(id, 9);
        r.u16(70).u16(18).u8(3).u16(other).u8(2).u16(0xFFFF).u32(1000).u32(0).u32(5000).u32(0).u32(0x3F800000)
            .u8(1).u8(0).u8(2).u8(1).u8(0);
        break;
      case 7:
        r = Rec(id, 23);
        r.u8(1).u8(2).u8(0).u8(0).u8(0);
        break;
      case 8:
        r = Rec(id, 19);
        r.u16(100).u16(60).u8(4).u8(5).u8(3).u8(10).u8(170).u16(12).u16(0).u16(200).u16(0xFFFF).u16(50).u16(0xFFFF)
            .u16(75).u8(0);
        break;
      default:
        r = Rec(id, 38);
        r.u8(0).u8(2);
        for (int plane = 0; plane < 2; ++plane) {
          r.u8(plane).u8(4);
          for (int range = 0; range < 4; ++range) r.u16(range * 16).u16(range * 16 + 15);
        }
        break;
    }
    pool.insert(pool.end(), r.b.begin(), r.b.end());
  }
  return pool;
}

TIsoVtInfo vt() {
  TIsoVtInfo info;
  info.vtVersion = 4;
  info.fontSizes = 0x7F7F;
  info.fontTypeAttributes = 0xFF;
  info.graphicType = 2;
  return info;
}

struct Figures {
  double unpackMs = 1e30;
  double packMs = 1e30;
  double teardownMs = 1e30;
  size_t bytes = 0;
};

// One unpack, pack and teardown of the stream; the figures are kept when they are the best so
// far. The heap keeps what it was given (no trimming, no separate mappings for large blocks), and
// it sorts the blocks a teardown gave back (mallopt does) before the next run: so the first touch
// of fresh pages, expensive on a virtual machine, and the allocator's deferred tidying of the
// last teardown land in no figure.
void measureOnce(const Bytes& stream, uint32_t objects, Figures& figures) {
  auto* pool = new ObjectPool(0, static_cast<uint16_t>(objects), true);
  pool->SetVtInfo(vt());
  const Clock::time_point start = Clock::now();
  const uint16_t count = isoobjUnpackObjects(pool, stream.data(), stream.size(), nullptr);
  pool->MergeNewObjects();
  const Clock::time_point unpacked = Clock::now();
  Bytes packed;
  const bool ok = isoobjPackPool(pool, packed, true);
  const Clock::time_point done = Clock::now();
  delete pool;
  const Clock::time_point freed = Clock::now();
  if (count != objects || !ok || packed != stream) {
    std::fprintf(stderr, "objpool_bench: the generated pool of %u objects does not round-trip\n", objects);
    std::exit(1);
  }
  mallopt(M_TOP_PAD, 0);
  figures.bytes = stream.size();
  figures.unpackMs = std::min(figures.unpackMs, std::chrono::duration<double, std::milli>(unpacked - start).count());
  figures.packMs = std::min(figures.packMs, std::chrono::duration<double, std::milli>(done - unpacked).count());
  figures.teardownMs = std::min(figures.teardownMs, std::chrono::duration<double, std::milli>(freed - done).count());
}

}  // namespace

int main() {
  // The best of many runs of each size: the figures of undisturbed runs on a shared machine.
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  const Bytes smallStream = generatePool(5000);
  const Bytes largeStream = generatePool(20000);
  Figures small;
  Figures large;
  for (int run = 0; run < 15; ++run) measureOnce(smallStream, 5000, small);
  for (int run = 0; run < 15; ++run) measureOnce(largeStream, 20000, large);
  std::printf("objpool_pool_size_20000: %zu bytes\n", large.bytes);
  std::printf("objpool_unpack_5000: %.2f ms\n", small.unpackMs);
  std::printf("objpool_unpack_20000: %.2f ms\n", large.unpackMs);
  std::printf("objpool_pack_5000: %.2f ms\n", small.packMs);
  std::printf("objpool_pack_20000: %.2f ms\n", large.packMs);
  std::printf("objpool_teardown_20000: %.2f ms\n", large.teardownMs);
  std::printf("objpool_unpack_growth_5000_to_20000: %.2f x\n", large.unpackMs / small.unpackMs);
  std::printf("objpool_pack_growth_5000_to_20000: %.2f x\n", large.packMs / small.packMs);
  std::printf("objpool_unpack_and_pack_20000: %.2f ms\n", large.unpackMs + large.packMs);
  return 0;
}
