// The Input Attributes object (type 26): the characters an input string accepts or refuses.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjInputAttrib : public isobaseMacro {
public:
  static constexpr uint32_t kType = 26;

  // A length of 0 with a text takes the text's length (modulo 256).
  isoobjInputAttrib(ObjectPool* pool, uint16_t objectId, const char* validation, uint8_t length, uint8_t validationType);

  uint8_t GetValidationType() const { return mValidationType; }
  uint8_t GetLength() const { return mLength; }
  // The validation string, blank-padded to the length and zero-terminated.
  const char* GetValidationString() const { return mText.data(); }
  // A length of 0 keeps the current length; the text is cut or blank-padded to it.
  bool SetValidationString(const char* text, uint8_t length);

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 6u + mLength + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  uint8_t mValidationType;  // 0 valid characters, 1 invalid characters
  uint8_t mLength = 0;
  std::vector<char> mText = std::vector<char>(1, '\0');
};
