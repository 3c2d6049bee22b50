// The VT's language and unit settings as the Language command carries them, and which of them differ between two records.
#pragma once

#include <cstdint>

struct TIsoLanguageInfo {
  // The fields, one bit each; a language handler gets the set of those that changed.
  using AttribFlags = uint32_t;
  static constexpr AttribFlags kLanguageCode = 1;  // either of the two 16-bit words
  static constexpr AttribFlags kDecimalSymbol = 2;
  static constexpr AttribFlags kTimeFormat = 4;
  static constexpr AttribFlags kDateFormat = 8;
  static constexpr AttribFlags kDistanceUnits = 16;
  static constexpr AttribFlags kAreaUnits = 32;
  static constexpr AttribFlags kVolumeUnits = 64;
  static constexpr AttribFlags kMassUnits = 128;
  static constexpr AttribFlags kTemperatureUnits = 256;
  static constexpr AttribFlags kPressureUnits = 512;
  static constexpr AttribFlags kForceUnits = 1024;
  static constexpr AttribFlags kGenericUnits = 2048;

  static constexpr uint32_t kNoSetting = 3;

  // Two ASCII letters, the first in the low byte; 0 while the language is not known.
  uint16_t languageCode = 0;
  uint16_t languageCode2 = 0;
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

  TIsoLanguageInfo() = default;

  // The bits of the fields in which the records differ; 0 when they are equal.
  static AttribFlags Compare(const TIsoLanguageInfo& a, const TIsoLanguageInfo& b);
};
