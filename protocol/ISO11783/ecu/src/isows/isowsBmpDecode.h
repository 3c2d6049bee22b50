// The BMP reader's core: a Windows BMP picture (uncompressed, 1, 4 or 8 bits per pixel, bottom-up) read from a byte source into a bitmap record.
//
// The source is a file for the program and a memory block for tests and the fuzz target; the
// messages of a refused picture go to a sink, one line each (the program's is standard output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmapRecord.h"

// Where the picture's bytes come from: its whole size, exact reads from the current position,
// and seeks from the start. Each returns false when it cannot do exactly that.
class TBitmapSource {
public:
  virtual ~TBitmapSource() = default;
  virtual bool size(uint64_t& out) = 0;
  virtual bool read(uint8_t* to, uint32_t count) = 0;
  virtual bool seek(uint32_t offset) = 0;
};

// A block of memory as the source (not copied; it must outlive the reading).
class TBitmapMemorySource : public TBitmapSource {
public:
  TBitmapMemorySource(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}
  bool size(uint64_t& out) override {
    out = m_length;
    return true;
  }
  bool read(uint8_t* to, uint32_t count) override;
  bool seek(uint32_t offset) override {
    m_position = offset;
    return true;
  }

private:
  const uint8_t* m_data;
  size_t m_length;
  size_t m_position = 0;
};

using TBitmapMessageSink = void (*)(const std::string& line);

// The picture as a new record (free it with IsoWsObjFunctions::freeBitmap), or null after the
// message of what is wrong, naming the picture by name. A null sink drops the messages.
//
// Accepted: the signature "BM", a 40-byte header, width and height from 1 to 65535 (height
// positive: rows stored bottom-up), 1, 4 or 8 bits per pixel, no compression, and the pixel data
// starting at byte 54 or later inside a file that holds all the rows. A file too short for its
// rows is refused as a bad format before any memory is taken for them; a read that fails all the
// same names the row it stopped in. Nothing is read past the source or written past the record.
TIsoBitmapRecord* isowsDecodeBitmap(TBitmapSource& source, const std::string& name, TBitmapMessageSink sink);

// The message line prefix of every refusal.
extern const char* const kIsowsBitmapErrorPrefix;
