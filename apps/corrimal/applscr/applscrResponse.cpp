// Building and releasing the screen handlers' record.
#include "apps/corrimal/applscr/applscrResponse.h"

#include <cstring>

TApplscrResponse applscrResponseFromVt(const TIsoCommand& m) {
  TApplscrResponse r;
  r.kind = m.functionCode;
  switch (m.functionCode) {
    case kApplscrSoftKey:
    case kApplscrButton:
      r.objectId = m.keyActivation.objectId;
      r.activationCode = m.keyActivation.activationCode;
      r.maskId = m.keyActivation.parentObjectId;
      r.keyCode = m.keyActivation.keyNumber;
      break;
    case kApplscrNumericValue:
      r.objectId = m.vtChangeNumericValue.objectId;
      r.value = m.vtChangeNumericValue.value;
      break;
    case kApplscrStringValue: {
      r.objectId = m.vtChangeStringValue.objectId;
      const char* text = m.vtChangeStringValue.text != nullptr ? m.vtChangeStringValue.text : "";
      const std::size_t length = strnlen(text, 255);
      r.text = new char[length + 1];
      std::memcpy(r.text, text, length);
      r.text[length] = '\0';
      r.ownsText = 1;
      break;
    }
    default: break;
  }
  return r;
}

TApplscrResponse applscrResponseOfPhase(int32_t phase, uint32_t argument1, uint32_t argument2) {
  TApplscrResponse r;
  r.kind = kApplscrMaskHook;
  r.phase = phase;
  r.argument1 = argument1;
  r.argument2 = argument2;
  return r;
}

void applscrResponseReleaseText(TApplscrResponse& r) {
  if (r.ownsText != 0) delete[] r.text;
  r.text = nullptr;
  r.ownsText = 0;
}
