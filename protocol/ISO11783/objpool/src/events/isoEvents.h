// Change events of VT objects: the event classes, the event codes and their expected classes, copying and validation.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

// Event codes: the ISO 11783-6 event ids (also the event ids of macro references) and the
// program's own codes from 256 on.
enum TIsoEventCode : uint32_t {
  kEvActivate = 1,
  kEvDeactivate = 2,
  kEvShow = 3,
  kEvHide = 4,
  kEvEnable = 5,
  kEvDisable = 6,
  kEvChangeActiveMask = 7,
  kEvChangeSoftKeyMask = 8,
  kEvChangeAttribute = 9,
  kEvChangeBackgroundColour = 10,
  kEvChangeFontAttributes = 11,
  kEvChangeLineAttributes = 12,
  kEvChangeFillAttributes = 13,
  kEvChangeChildLocation = 14,
  kEvChangeSize = 15,
  kEvChangeValue = 16,
  kEvChangePriority = 17,
  kEvChangeEndPoint = 18,
  kEvInputFieldSelection = 19,
  kEvInputFieldDeselection = 20,
  kEvEsc = 21,
  kEvEntryOfValue = 22,
  kEvEntryOfNewValue = 23,
  kEvKeyPress = 24,
  kEvKeyRelease = 25,
  kEvChangeChildPosition = 26,
  kEvObjectChanged = 256,      // notification: an object changed (0xFFFF: one attribute of some object)
  kEvMaskShown = 258,          // notification: a data or alarm mask is shown
  kEvMaskHidden = 259,
  kEvSoftKeyMaskShown = 260,
  kEvSoftKeyMaskHidden = 261,
  kEvChangeListItem = 262,
  kEvChangePolygonPoint = 263,
  kEvChangePolygonScale = 264,
};

// Error bits, as in the VT's response to the matching command.
enum TIsoEventError : uint8_t {
  kErrInvalidObject = 0x01,     // also: the wrong event class for a numeric value
  kErrInvalidAttribute = 0x02,  // invalid attribute, child or mask, or a VT too old for the change
  kErrInvalidValue = 0x04,
  kErrValueInUse = 0x08,        // also: operator input active on the object
  kErrOther = 0x10,
};

class TIsoEventBase {
public:
  TIsoEventBase(uint32_t code, uint16_t objectId, uint32_t objectType)
      : mCode(code), mObjectId(objectId), mObjectType(objectType) {}
  virtual ~TIsoEventBase() = default;
  TIsoEventBase(const TIsoEventBase&) = default;
  TIsoEventBase& operator=(const TIsoEventBase&) = delete;

  uint32_t GetCode() const { return mCode; }
  // The target object and the type it must have (kIsoAnyType for any).
  uint16_t GetTargetId() const { return mObjectId; }
  uint32_t GetTargetType() const { return mObjectType; }
  uint8_t GetErrorBits() const { return mErrorBits; }
  bool IsHandled() const { return mHandled; }
  uint32_t GetClassIndex() const { return mClassIndex; }

  void SetHandled(bool handled) { mHandled = handled; }
  // Once handled, an event stays handled.
  void MarkHandled(bool handled) { mHandled = mHandled || handled; }
  void AddErrorBits(uint8_t bits) { mErrorBits = static_cast<uint8_t>(mErrorBits | bits); }

  // A new copy of the event's own class; null for a null event, an unknown class index or an
  // event whose class index does not match its real class.
  static TIsoEventBase* Clone(const TIsoEventBase* event);
  // The class index that events of this code must have; 0 when no event with that code is valid.
  static uint32_t ClassForCode(uint32_t code);
  static bool IsValid(const TIsoEventBase* event);

protected:
  TIsoEventBase(uint32_t code, uint16_t objectId, uint32_t objectType, uint32_t classIndex)
      : mCode(code), mObjectId(objectId), mObjectType(objectType), mClassIndex(classIndex) {}

private:
  uint32_t mCode;
  uint16_t mObjectId;
  uint32_t mObjectType;
  bool mHandled = false;
  uint8_t mErrorBits = 0;
  uint32_t mClassIndex = 1;
};

// Codes 7, 8, 14 and 26: a value (the mask type for 8), an object (the child, the new mask or
// soft-key mask) and a position (the relative move for 14, the new position for 26).
class TIsoEventObjPos : public TIsoEventBase {
public:
  TIsoEventObjPos(uint32_t code, uint16_t target, uint32_t targetType, uint32_t value, uint16_t objectId,
                  const TIsoPos& position)
      : TIsoEventBase(code, target, targetType, 2), mValue(value), mObjectId(objectId), mPosition(position) {}
  TIsoEventObjPos(const TIsoEventObjPos&) = default;
  uint32_t GetValue() const { return mValue; }
  uint16_t GetObjectId() const { return mObjectId; }
  const TIsoPos& GetPosition() const { return mPosition; }

private:
  uint32_t mValue;
  uint16_t mObjectId;
  TIsoPos mPosition;
};

class TIsoEventColor : public TIsoEventBase {
public:
  TIsoEventColor(uint32_t code, uint16_t target, uint32_t targetType, ISO_COLOUR colour)
      : TIsoEventBase(code, target, targetType, 3), mColour(colour) {}
  TIsoEventColor(const TIsoEventColor&) = default;
  ISO_COLOUR GetColour() const { return mColour; }

private:
  ISO_COLOUR mColour;
};

class TIsoEventPriority : public TIsoEventBase {
public:
  TIsoEventPriority(uint32_t code, uint16_t target, uint32_t targetType, uint8_t priority)
      : TIsoEventBase(code, target, targetType, 4), mPriority(priority) {}
  TIsoEventPriority(const TIsoEventPriority&) = default;
  uint8_t GetPriority() const { return mPriority; }

private:
  uint8_t mPriority;
};

class TIsoEventFontAttrib : public TIsoEventBase {
public:
  TIsoEventFontAttrib(uint32_t code, uint16_t target, uint32_t targetType, uint32_t colour, uint32_t size,
                      uint32_t type, uint32_t style)
      : TIsoEventBase(code, target, targetType, 5), mColour(colour), mSize(size), mType(type), mStyle(style) {}
  TIsoEventFontAttrib(const TIsoEventFontAttrib&) = default;
  uint32_t GetFontColour() const { return mColour; }
  uint32_t GetFontSize() const { return mSize; }
  uint32_t GetFontType() const { return mType; }
  uint32_t GetFontStyle() const { return mStyle; }

private:
  uint32_t mColour;
  uint32_t mSize;
  uint32_t mType;
  uint32_t mStyle;
};

class TIsoEventFillAttrib : public TIsoEventBase {
public:
  TIsoEventFillAttrib(uint32_t code, uint16_t target, uint32_t targetType, uint8_t fillType, ISO_COLOUR colour,
                      uint16_t pattern)
      : TIsoEventBase(code, target, targetType, 6), mFillType(fillType), mColour(colour), mPattern(pattern) {}
  TIsoEventFillAttrib(const TIsoEventFillAttrib&) = default;
  uint8_t GetFillType() const { return mFillType; }
  ISO_COLOUR GetFillColour() const { return mColour; }
  uint16_t GetFillPattern() const { return mPattern; }

private:
  uint8_t mFillType;
  ISO_COLOUR mColour;
  uint16_t mPattern;
};

// Code 9: an attribute id and four value bytes, read as the attribute's type needs them.
class TIsoEventAttribVal : public TIsoEventBase {
public:
  TIsoEventAttribVal(uint32_t code, uint16_t target, uint32_t targetType, uint8_t attributeId, uint32_t value)
      : TIsoEventBase(code, target, targetType, 7), mAttributeId(attributeId) {
    for (int i = 0; i < 4; ++i) mValue[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  // An attribute whose value is a single-precision float (a scale).
  static TIsoEventAttribVal withFloat(uint32_t code, uint16_t target, uint32_t targetType, uint8_t attributeId,
                                      float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return TIsoEventAttribVal(code, target, targetType, attributeId, bits);
  }
  TIsoEventAttribVal(const TIsoEventAttribVal&) = default;
  uint8_t GetAttributeId() const { return mAttributeId; }
  // The first sizeof(T) value bytes, little-endian (T: an integer of 1, 2 or 4 bytes, or float).
  template <typename T>
  T GetValue() const {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "1, 2 or 4 bytes");
    uint32_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint32_t>(mValue[i]) << (8 * i);
    T value;
    if constexpr (sizeof(T) == 4) {
      std::memcpy(&value, &bits, sizeof value);
    } else {
      value = static_cast<T>(bits);
    }
    return value;
  }

private:
  uint8_t mAttributeId;
  uint8_t mValue[4] = {};
};

// Codes 12 and 18: width (the line width for 12), height, line direction, line colour, line art.
class TIsoEventLineData : public TIsoEventBase {
public:
  TIsoEventLineData(uint32_t code, uint16_t target, uint32_t targetType, uint16_t width, uint16_t height,
                    uint8_t direction, ISO_COLOUR colour, uint16_t lineArt)
      : TIsoEventBase(code, target, targetType, 8),
        mWidth(width),
        mHeight(height),
        mDirection(direction),
        mColour(colour),
        mLineArt(lineArt) {}
  TIsoEventLineData(const TIsoEventLineData&) = default;
  uint16_t GetWidth() const { return mWidth; }
  uint16_t GetHeight() const { return mHeight; }
  uint8_t GetLineDirection() const { return mDirection; }
  ISO_COLOUR GetLineColour() const { return mColour; }
  uint16_t GetLineArt() const { return mLineArt; }

private:
  uint16_t mWidth;
  uint16_t mHeight;
  uint8_t mDirection;
  ISO_COLOUR mColour;
  uint16_t mLineArt;
};

class TIsoEventSize : public TIsoEventBase {
public:
  TIsoEventSize(uint32_t code, uint16_t target, uint32_t targetType, uint16_t width, uint16_t height)
      : TIsoEventBase(code, target, targetType, 9), mWidth(width), mHeight(height) {}
  TIsoEventSize(const TIsoEventSize&) = default;
  uint16_t GetWidth() const { return mWidth; }
  uint16_t GetHeight() const { return mHeight; }

private:
  uint16_t mWidth;
  uint16_t mHeight;
};

class TIsoEventListItem : public TIsoEventBase {
public:
  TIsoEventListItem(uint32_t code, uint16_t target, uint32_t targetType, uint8_t index, uint16_t itemId)
      : TIsoEventBase(code, target, targetType, 10), mIndex(index), mItemId(itemId) {}
  TIsoEventListItem(const TIsoEventListItem&) = default;
  uint8_t GetIndex() const { return mIndex; }
  uint16_t GetItemId() const { return mItemId; }

private:
  uint8_t mIndex;
  uint16_t mItemId;
};

class TIsoEventItemGeometry : public TIsoEventBase {
public:
  TIsoEventItemGeometry(uint32_t code, uint16_t target, uint32_t targetType, uint8_t index, const TIsoPos& position,
                        const TIsoSize& size)
      : TIsoEventBase(code, target, targetType, 11), mIndex(index), mPosition(position), mSize(size) {}
  TIsoEventItemGeometry(const TIsoEventItemGeometry&) = default;
  uint8_t GetIndex() const { return mIndex; }
  const TIsoPos& GetPosition() const { return mPosition; }
  const TIsoSize& GetSize() const { return mSize; }

private:
  uint8_t mIndex;
  TIsoPos mPosition;
  TIsoSize mSize;
};

class TIsoEventNumericValue : public TIsoEventBase {
public:
  TIsoEventNumericValue(uint32_t code, uint16_t target, uint32_t targetType, uint32_t value)
      : TIsoEventBase(code, target, targetType, 12), mValue(value) {}
  TIsoEventNumericValue(const TIsoEventNumericValue&) = default;
  uint32_t GetValue() const { return mValue; }

private:
  uint32_t mValue;
};

// Code 16 on string objects: the text in an owned buffer with three zero bytes after it, so
// that it is terminated as 8-bit text and as UTF-16 alike.
class TIsoEventStringValue : public TIsoEventBase {
public:
  TIsoEventStringValue(uint32_t code, uint16_t target, uint32_t targetType, const uint8_t* text, uint32_t length)
      : TIsoEventBase(code, target, targetType, 13) {
    SetText(text, length);
  }
  TIsoEventStringValue(const TIsoEventStringValue& other) : TIsoEventBase(other) {
    SetText(other.mText.get(), other.mLength);
  }

  // Replaces the text; the buffer is reused when it is large enough.
  void SetText(const uint8_t* text, uint32_t length);
  // Never null: an event without text gives an empty text.
  const uint8_t* GetText() const { return mText ? mText.get() : kEmpty; }
  uint32_t GetLength() const { return mLength; }
  uint32_t GetCapacity() const { return mCapacity; }

private:
  static constexpr uint8_t kEmpty[4] = {0, 0, 0, 0};
  std::unique_ptr<uint8_t[]> mText;
  uint32_t mLength = 0;
  uint32_t mCapacity = 0;
};

class TIsoEventNavState : public TIsoEventBase {
public:
  TIsoEventNavState(uint32_t code, uint16_t target, uint32_t targetType, uint32_t value)
      : TIsoEventBase(code, target, targetType, 14), mValue(value) {}
  TIsoEventNavState(const TIsoEventNavState&) = default;
  uint32_t GetValue() const { return mValue; }

private:
  uint32_t mValue;
};
