// The Output Meter object: its value, change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputMeter.h"

#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

isoobjOutputMeter::isoobjOutputMeter(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t minValue,
                                     uint16_t maxValue, uint8_t options, uint8_t numberOfTicks,
                                     uint16_t variableReference, uint16_t value, uint16_t startAngleDegrees,
                                     uint16_t endAngleDegrees, ISO_COLOUR needleColour, ISO_COLOUR borderColour,
                                     ISO_COLOUR arcAndTickColour)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width),
      mNeedleColour(needleColour),
      mBorderColour(borderColour),
      mArcAndTickColour(arcAndTickColour),
      mOptions(options),
      mNumberOfTicks(numberOfTicks),
      mStartAngle(static_cast<uint16_t>(startAngleDegrees / 2)),
      mEndAngle(static_cast<uint16_t>(endAngleDegrees / 2)),
      mMinValue(minValue),
      mMaxValue(maxValue),
      mVariableReference(variableReference),
      mValue(value) {}

uint16_t isoobjOutputMeter::GetValue() const {
  if (const auto* variable =
          dynamic_cast<const isoobjNumberVariable*>(GetPoolObject(mVariableReference, isoobjNumberVariable::kType)))
    return static_cast<uint16_t>(variable->getValue());
  return mValue;
}

void isoobjOutputMeter::eventHandler(TIsoEventBase& event, int32_t depth) {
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
        if (attribute < 1 || attribute > 11 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else {
          switch (attribute) {
            case 1: store(mWidth, value16); break;
            case 2: store(mNeedleColour, static_cast<ISO_COLOUR>(value8)); break;
            case 3: store(mBorderColour, static_cast<ISO_COLOUR>(value8)); break;
            case 4: store(mArcAndTickColour, static_cast<ISO_COLOUR>(value8)); break;
            case 5:
              if (value8 > 15) errors |= kErrInvalidValue;
              else store(mOptions, value8);
              break;
            case 6: store(mNumberOfTicks, value8); break;
            case 7:
            case 8:
              if (value8 > 180) errors |= kErrInvalidValue;
              else store(attribute == 7 ? mStartAngle : mEndAngle, static_cast<uint16_t>(value8));
              break;
            case 9: store(mMinValue, value16); break;
            case 10: store(mMaxValue, value16); break;
            default: store(mVariableReference, value16); break;
          }
        }
        if (changed) notify(kEvObjectChanged, kIsoNoObject);
      } else {
        handled = false;
      }
      break;
    case kEvChangeSize:
      if (const auto* size = dynamic_cast<const TIsoEventSize*>(&event)) {
        // A meter is square: only the width counts.
        if (size->GetWidth() != mWidth) {
          mWidth = size->GetWidth();
          notify(kEvObjectChanged, getObjectId());
        }
      } else {
        handled = false;
      }
      break;
    case kEvChangeValue:
      if (const auto* change = dynamic_cast<const TIsoEventNumericValue*>(&event)) {
        if (change->GetValue() > 0xFFFF) {
          errors |= kErrInvalidAttribute;
        } else if (getObjectPool() != nullptr && change->GetValue() != mValue) {
          mValue = static_cast<uint16_t>(change->GetValue());
          notify(kEvObjectChanged, getObjectId());
        }
      } else {
        errors |= kErrInvalidObject;
      }
      break;
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjOutputMeter::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u8(mNeedleColour);
  w.u8(mBorderColour);
  w.u8(mArcAndTickColour);
  w.u8(mOptions);
  w.u8(mNumberOfTicks);
  w.u8(mStartAngle);
  w.u8(mEndAngle);
  w.u16(mMinValue);
  w.u16(mMaxValue);
  w.u16(mVariableReference);
  w.u16(mValue);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjOutputMeter::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mNeedleColour = r.u8();
  mBorderColour = r.u8();
  mArcAndTickColour = r.u8();
  mOptions = r.u8();
  mNumberOfTicks = r.u8();
  mStartAngle = r.u8();
  mEndAngle = r.u8();
  mMinValue = r.u16();
  mMaxValue = r.u16();
  mVariableReference = r.u16();
  mValue = r.u16();
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjOutputMeter::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  return true;
}
