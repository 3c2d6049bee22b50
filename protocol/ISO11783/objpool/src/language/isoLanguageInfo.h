// The VT's language and unit settings as one record, and which of its settings differ between two records.
#pragma once

#include <cstdint>

class TIsoLanguageInfo {
public:
  // One bit per setting; a set of them names the settings that changed.
  using AttribFlags = uint32_t;
  static constexpr AttribFlags kLanguage = 1;  // either of the two code words
  static constexpr AttribFlags kDecimalSymbol = 2;
  static constexpr AttribFlags kTimeFormat = 4;
  static constexpr AttribFlags kDateFormat = 8;
  static constexpr AttribFlags kDistance = 16;
  static constexpr AttribFlags kArea = 32;
  static constexpr AttribFlags kVolume = 64;
  static constexpr AttribFlags kMass = 128;
  static constexpr AttribFlags kTemperature = 256;
  static constexpr AttribFlags kPressure = 512;
  static constexpr AttribFlags kForce = 1024;
  static constexpr AttribFlags kGeneric = 2048;
  static constexpr AttribFlags kAll = 0x0FFF;

  static constexpr uint32_t kNoSetting = 3;

  // Two ASCII letters, the first in the low byte; 0 while the VT's language is not known.
  uint16_t languageCode = 0;
  uint16_t languageCode2 = 0;  // compared together with the code
  uint32_t decimalSymbol = kNoSetting;
  uint32_t timeFormat = kNoSetting;
  uint32_t dateFormat = 0;
  uint32_t distanceUnits = kNoSetting;
  uint32_t areaUnits = kNoSetting;
  uint32_t volumeUnits = kNoSetting;
  uint32_t massUnits = kNoSetting;
  uint32_t temperatureUnits = kNoSetting;
  uint32_t pressureUnits = kNoSetting;
  uint32_t forceUnits = kNoSetting;
  uint32_t genericUnits = kNoSetting;

  // The settings in which a and b differ; 0 when they are equal.
  static AttribFlags Compare(const TIsoLanguageInfo& a, const TIsoLanguageInfo& b) {
    AttribFlags changed = 0;
    if (a.languageCode != b.languageCode || a.languageCode2 != b.languageCode2) changed |= kLanguage;
    if (a.decimalSymbol != b.decimalSymbol) changed |= kDecimalSymbol;
    if (a.timeFormat != b.timeFormat) changed |= kTimeFormat;
    if (a.dateFormat != b.dateFormat) changed |= kDateFormat;
    if (a.distanceUnits != b.distanceUnits) changed |= kDistance;
    if (a.areaUnits != b.areaUnits) changed |= kArea;
    if (a.volumeUnits != b.volumeUnits) changed |= kVolume;
    if (a.massUnits != b.massUnits) changed |= kMass;
    if (a.temperatureUnits != b.temperatureUnits) changed |= kTemperature;
    if (a.pressureUnits != b.pressureUnits) changed |= kPressure;
    if (a.forceUnits != b.forceUnits) changed |= kForce;
    if (a.genericUnits != b.genericUnits) changed |= kGeneric;
    return changed;
  }
};
