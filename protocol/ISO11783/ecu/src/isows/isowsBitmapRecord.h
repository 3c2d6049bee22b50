// Pictures as plain records: the bitmap record that the BMP reader and the built-in tables hand out, and the bitmap value that copies one.
#pragma once

#include <cstdint>
#include <vector>

// A picture in Picture Graphic form: rows top first, each row starting on a byte boundary, pixel
// values being colour indices of the standard palette. A record from the BMP reader is the
// receiver's (IsoWsObjFunctions::freeBitmap); the built-in tables hold records in read-only data.
struct TIsoBitmapRecord {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t format = 0;      // 0 one bit per pixel, 1 four bits, 2 eight bits
  bool runLength = false;  // the data is (count, byte) pairs
  uint32_t size = 0;       // bytes of data
  const uint8_t* data = nullptr;
};

// A bitmap as a value: the fields of a record and a copy of its data; empty without a record.
struct TIsoBitmapData {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t format = 0;
  bool runLength = false;
  std::vector<uint8_t> data;

  TIsoBitmapData() = default;
  explicit TIsoBitmapData(const TIsoBitmapRecord* record) {
    if (record == nullptr) return;
    width = record->width;
    height = record->height;
    format = record->format;
    runLength = record->runLength;
    if (record->data != nullptr) data.assign(record->data, record->data + record->size);
  }
  bool empty() const { return width == 0 || height == 0 || data.empty(); }
};
