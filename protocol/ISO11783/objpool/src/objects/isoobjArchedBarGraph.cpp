// The Output Arched Bar Graph object: values, change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjArchedBarGraph.h"

#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

isoobjArchedBarGraph::isoobjArchedBarGraph(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height,
                                           uint16_t barWidth, uint16_t minimum, uint16_t maximum, uint8_t options,
                                           uint16_t startAngleDegrees, uint16_t endAngleDegrees,
                                           uint16_t variableReference, uint16_t value,
                                           uint16_t targetVariableReference, uint16_t targetValue,
                                           ISO_COLOUR colour, ISO_COLOUR targetLineColour)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width),
      mHeight(height),
      mColour(colour),
      mTargetLineColour(targetLineColour),
      mOptions(options),
      mStartAngle(static_cast<uint16_t>(startAngleDegrees / 2)),
      mEndAngle(static_cast<uint16_t>(endAngleDegrees / 2)),
      mBarWidth(barWidth),
      mMinimum(minimum),
      mMaximum(maximum),
      mVariableReference(variableReference),
      mValue(value),
      mTargetVariableReference(targetVariableReference),
      mTargetValue(targetValue) {}

uint16_t isoobjArchedBarGraph::GetValue() const {
  const auto* variable =
      dynamic_cast<const isoobjNumberVariable*>(GetReferencedObject(mVariableReference, isoobjNumberVariable::kType));
  return variable != nullptr ? static_cast<uint16_t>(variable->getValue()) : mValue;
}

uint16_t isoobjArchedBarGraph::GetTargetValue() const {
  const auto* variable = dynamic_cast<const isoobjNumberVariable*>(
      GetReferencedObject(mTargetVariableReference, isoobjNumberVariable::kType));
  return variable != nullptr ? static_cast<uint16_t>(variable->getValue()) : mTargetValue;
}

void isoobjArchedBarGraph::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        const uint16_t value16 = change->GetValue<uint16_t>();
        const uint8_t value8 = change->GetValue<uint8_t>();
        bool changed = false;
        auto store = [&changed](auto& field, auto value) {
          if (field != value) field = value, changed = true;
        };
        if (attribute < 1 || attribute > 13 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else {
          switch (attribute) {
            case 1: store(mWidth, value16); break;
            case 2: store(mHeight, value16); break;
            case 3: store(mColour, static_cast<ISO_COLOUR>(value8)); break;
            case 4: store(mTargetLineColour, static_cast<ISO_COLOUR>(value8)); break;
            case 5:
              if (value8 > 31) errors |= kErrInvalidValue;
              else store(mOptions, value8);
              break;
            case 6:
            case 7:
              if (value8 > 180) errors |= kErrInvalidValue;
              else store(attribute == 6 ? mStartAngle : mEndAngle, static_cast<uint16_t>(value8));
              break;
            case 8: store(mBarWidth, value16); break;
            case 9: store(mMinimum, value16); break;
            case 10: store(mMaximum, value16); break;
            case 11: store(mVariableReference, value16); break;
            case 12: store(mTargetVariableReference, value16); break;
            default: store(mTargetValue, value16); break;
          }
        }
        if (changed) notify(kEvObjectChanged, kIsoNoObject);
      } else {
        handled = false;
      }
      break;
    case kEvChangeSize:
      if (const auto* size = dynamic_cast<const TIsoEventSize*>(&event)) {
        if (size->GetWidth() != mWidth || size->GetHeight() != mHeight) {
          mWidth = size->GetWidth();
          mHeight = size->GetHeight();
          if (!IsHidden()) notify(kEvObjectChanged, getObjectId());
        }
      } else {
        handled = false;
      }
      break;
    case kEvChangeValue: {
      const auto* change = dynamic_cast<const TIsoEventNumericValue*>(&event);
      if (change == nullptr) {
        errors |= kErrInvalidObject;
      } else if (change->GetValue() > 0xFFFF) {
        errors |= kErrInvalidAttribute;
      } else if (getObjectPool() != nullptr && change->GetValue() != mValue) {
        mValue = static_cast<uint16_t>(change->GetValue());
        notify(kEvObjectChanged, getObjectId());
      }
      break;
    }
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjArchedBarGraph::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u8(mColour);
  w.u8(mTargetLineColour);
  w.u8(mOptions);
  w.u8(mStartAngle);
  w.u8(mEndAngle);
  w.u16(mBarWidth);
  w.u16(mMinimum);
  w.u16(mMaximum);
  w.u16(mVariableReference);
  w.u16(mValue);
  w.u16(mTargetVariableReference);
  w.u16(mTargetValue);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjArchedBarGraph::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mColour = r.u8();
  mTargetLineColour = r.u8();
  mOptions = r.u8();
  mStartAngle = r.u8();
  mEndAngle = r.u8();
  mBarWidth = r.u16();
  mMinimum = r.u16();
  mMaximum = r.u16();
  mVariableReference = r.u16();
  mValue = r.u16();
  mTargetVariableReference = r.u16();
  mTargetValue = r.u16();
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjArchedBarGraph::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  mBarWidth = isoScaleSize(mBarWidth, factor);
  const uint16_t half = static_cast<uint16_t>(mWidth / 2);
  if (mBarWidth >= half) mBarWidth = half > 0 ? static_cast<uint16_t>(half - 1) : 0;
  return true;
}
