// Comparison of two language and unit records.
#include "protocol/ISO11783/objpool/src/language/isoLanguageInfo.h"

TIsoLanguageInfo::AttribFlags TIsoLanguageInfo::Compare(const TIsoLanguageInfo& a, const TIsoLanguageInfo& b) {
  AttribFlags flags = 0;
  if (a.languageCode != b.languageCode || a.languageCode2 != b.languageCode2) flags |= kLanguageCode;
  const struct {
    uint32_t TIsoLanguageInfo::*field;
    AttribFlags flag;
  } fields[] = {
      {&TIsoLanguageInfo::decimalSymbol, kDecimalSymbol},     {&TIsoLanguageInfo::timeFormat, kTimeFormat},
      {&TIsoLanguageInfo::dateFormat, kDateFormat},           {&TIsoLanguageInfo::distanceUnits, kDistanceUnits},
      {&TIsoLanguageInfo::areaUnits, kAreaUnits},             {&TIsoLanguageInfo::volumeUnits, kVolumeUnits},
      {&TIsoLanguageInfo::massUnits, kMassUnits},             {&TIsoLanguageInfo::temperatureUnits, kTemperatureUnits},
      {&TIsoLanguageInfo::pressureUnits, kPressureUnits},     {&TIsoLanguageInfo::forceUnits, kForceUnits},
      {&TIsoLanguageInfo::genericUnits, kGenericUnits},
  };
  for (const auto& f : fields)
    if (a.*(f.field) != b.*(f.field)) flags |= f.flag;
  return flags;
}
