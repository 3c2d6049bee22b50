// The String Variable object (type 22): a fixed-length text that string fields show, padded with blanks.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

class isoobjStringVariable : public isobaseObj {
public:
  static constexpr uint32_t kType = 22;

  // A length of 0 with a text takes the text's length in bytes.
  isoobjStringVariable(ObjectPool* pool, uint16_t objectId, const uint8_t* text, uint16_t length);

  // As the Output String's, but the rest of the value after the text is blank (16-bit blanks in
  // a wide text).
  bool SetText(const uint8_t* text, uint16_t copyLength, uint16_t newSize);
  bool SetValue(const uint8_t* text, uint16_t length) { return SetText(text, length, length); }
  uint16_t getLength() const { return mValue.empty() ? 0 : mLength; }
  // The value (length bytes and three zero bytes), or an empty text; never null.
  const uint8_t* getValue() const;

  static size_t RecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 5u + mLength; }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  uint16_t mLength = 0;
  std::vector<uint8_t> mValue;  // mLength + 3 bytes, or none
};
