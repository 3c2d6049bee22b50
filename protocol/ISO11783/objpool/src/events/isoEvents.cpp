// Change events: text buffers, the expected class per code, copying and validation.
#include "protocol/ISO11783/objpool/src/events/isoEvents.h"

#include <new>
#include <typeinfo>

void TIsoEventStringValue::SetText(const uint8_t* text, uint32_t length) {
  if (mText && (length > UINT32_MAX - 3 || mCapacity < length + 3)) {
    mText.reset();
    mLength = 0;
    mCapacity = 0;
  }
  if (text == nullptr || length == 0 || length > UINT32_MAX - 3) {
    mLength = 0;
    return;
  }
  if (!mText) {
    mText.reset(new (std::nothrow) uint8_t[length + 3]);
    if (!mText) {
      mLength = 0;
      return;
    }
    mCapacity = length + 3;
  }
  std::memmove(mText.get(), text, length);
  std::memset(mText.get() + length, 0, 3);
  mLength = length;
}

uint32_t TIsoEventBase::ClassForCode(uint32_t code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6:
    case 20: case 21: case 22: case 23: case 24: case 25:
    case 256: case 257: case 258: case 259: case 260: case 261:
      return 1;
    case 7: case 8: case 14: case 26:
      return 2;
    case 9:
      return 7;
    case 10:
      return 3;
    case 11:
      return 5;
    case 12: case 18:
      return 8;
    case 13:
      return 6;
    case 15:
      return 9;
    case 17:
      return 4;
    case 19:
      return 14;
    case 262:
      return 10;
    case 263: case 264:
      return 11;
    default:
      return 0;  // 16 depends on the object; 265, 32767 and every other code are not defined
  }
}

bool TIsoEventBase::IsValid(const TIsoEventBase* event) {
  return event != nullptr && event->GetClassIndex() == ClassForCode(event->GetCode());
}

namespace {
template <typename T>
TIsoEventBase* copyAs(const TIsoEventBase* event) {
  const T* typed = dynamic_cast<const T*>(event);
  return typed != nullptr ? new (std::nothrow) T(*typed) : nullptr;
}
}  // namespace

TIsoEventBase* TIsoEventBase::Clone(const TIsoEventBase* event) {
  if (event == nullptr) return nullptr;
  switch (event->GetClassIndex()) {
    case 1: return typeid(*event) == typeid(TIsoEventBase) ? new (std::nothrow) TIsoEventBase(*event) : nullptr;
    case 2: return copyAs<TIsoEventObjPos>(event);
    case 3: return copyAs<TIsoEventColor>(event);
    case 4: return copyAs<TIsoEventPriority>(event);
    case 5: return copyAs<TIsoEventFontAttrib>(event);
    case 6: return copyAs<TIsoEventFillAttrib>(event);
    case 7: return copyAs<TIsoEventAttribVal>(event);
    case 8: return copyAs<TIsoEventLineData>(event);
    case 9: return copyAs<TIsoEventSize>(event);
    case 10: return copyAs<TIsoEventListItem>(event);
    case 11: return copyAs<TIsoEventItemGeometry>(event);
    case 12: return copyAs<TIsoEventNumericValue>(event);
    case 13: return copyAs<TIsoEventStringValue>(event);
    case 14: return copyAs<TIsoEventNavState>(event);
    default: return nullptr;
  }
}
