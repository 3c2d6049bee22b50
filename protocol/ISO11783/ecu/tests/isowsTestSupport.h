// Test support of the picture, icon and frame functions: BMP files made to order, a small pool with a VT, and the standard output of a call.
#pragma once

#include <doctest/doctest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace isowstest {

using Bytes = std::vector<uint8_t>;

// A BMP file as a writer would make it, every header field settable to a wrong value.
struct TBmp {
  int32_t width = 4;
  int32_t height = 2;  // negative: rows top-down
  uint16_t bits = 8;
  uint32_t dibSize = 40;
  uint32_t compression = 0;
  int32_t pixelOffset = -1;  // -1: right after the header (and the colour table)
  bool signature = true;
  // Pixel values row by row, top row first; missing values are 0.
  std::vector<uint8_t> pixels;

  uint32_t rowSize() const { return static_cast<uint32_t>((static_cast<int64_t>(width) * bits + 31) / 32 * 4); }

  Bytes bytes() const {
    const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    const uint32_t headerEnd = 14 + dibSize + 4 * colours;
    const uint32_t offset = pixelOffset >= 0 ? static_cast<uint32_t>(pixelOffset) : headerEnd;
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    Bytes b(std::max<size_t>(headerEnd, 54), 0);
    auto put16 = [&](size_t at, uint32_t v) {
      b[at] = static_cast<uint8_t>(v);
      b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
      put16(at, v);
      put16(at + 2, v >> 16);
    };
    b[0] = signature ? 'B' : 'X';
    b[1] = 'M';
    put32(10, offset);
    put32(14, dibSize);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, bits);
    put32(30, compression);
    if (b.size() < offset) b.resize(offset, 0);
    b.resize(offset);
    const uint32_t w = width > 0 ? static_cast<uint32_t>(width) : 0;
    for (uint32_t line = 0; line < rows && w > 0 && bits > 0; ++line) {
      // The file holds the bottom row first unless it is top-down.
      const uint32_t y = height < 0 ? line : rows - 1 - line;
      Bytes row(rowSize(), 0);
      for (uint32_t x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        const uint8_t p = i < pixels.size() ? pixels[i] : 0;
        const uint32_t bit = x * bits;
        if (bits == 8) row[x] = p;
        else if (bits < 8 && bit / 8 < row.size()) row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (p << (8 - bits - bit % 8)));
      }
      b.insert(b.end(), row.begin(), row.end());
    }
    return b;
  }
};

inline void writeBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  REQUIRE(f != nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// What a call wrote on standard output.
template <typename F>
std::string standardOutputOf(F call) {
  std::fflush(stdout);
  char name[] = "/tmp/nozzle-stdout-XXXXXX";
  const int file = ::mkstemp(name);
  REQUIRE(file >= 0);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(file, STDOUT_FILENO);
  call();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string text;
  ::lseek(file, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(file);
  ::unlink(name);
  return text;
}

// A pool being built for a VT: a 60 x 32 container 3000 in the object list and an open
// new-object list, as when the application finalises a pool.
struct TPoolRig {
  std::unique_ptr<ObjectPool> pool{new ObjectPool(0, 100, true)};

  explicit TPoolRig(uint8_t graphicType = 2, uint16_t maskHeight = 480, uint8_t keyWidth = 60, uint8_t keyHeight = 32) {
    TIsoVtInfo vt;
    vt.vtVersion = 4;
    vt.graphicType = graphicType;
    vt.dataMaskWidth = maskHeight;
    vt.dataMaskHeight = maskHeight;
    vt.softKeyWidth = keyWidth;
    vt.softKeyHeight = keyHeight;
    vt.physicalSoftKeys = 6;
    vt.virtualSoftKeys = 64;
    pool->SetVtInfo(vt);
    pool->CreateNewObjectList(100);
    new isoobjContainer(pool.get(), 3000, 60, 32, false);
    pool->MergeNewObjects();
    pool->CreateNewObjectList(100);
  }
  ObjectPool* get() const { return pool.get(); }
  template <typename T>
  T* object(uint16_t id) const {
    return pool->getObject<T>(id);
  }
  isobaseChild* container(uint16_t id = 3000) const { return object<isobaseChild>(id); }
  // The children of a parent as (id, x, y).
  std::vector<std::vector<int>> children(uint16_t id = 3000) const {
    std::vector<std::vector<int>> out;
    const isobaseChild* c = container(id);
    for (uint32_t i = 0; c != nullptr && i < c->GetChildCount(); ++i) {
      TIsoPos at;
      const uint16_t child = c->GetChildAt(i, &at);
      out.push_back({child, at.x, at.y});
    }
    return out;
  }
  // Every id of the pool taken, so that no free id is left.
  void exhaustIds() {
    while (pool->GetFreeObjectId() != kIsoNoObject) {
    }
  }
};

}  // namespace isowstest
