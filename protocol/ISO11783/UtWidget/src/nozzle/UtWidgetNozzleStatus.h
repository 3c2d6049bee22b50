// The nozzle row of a boom: up to five stacked bit-status layers (off, enabled, active, saturated at the minimum and at the maximum), and the form with a value profile and a value line drawn over it.
//
// A nozzle counts as active only where it is enabled and exists (the mask); the saturation
// layers mark active nozzles. The enabled and active layers are double-buffered, so a change of
// many nozzles appears at once. Per-section bits expand to the nozzles by the section sizes,
// whose sum (saturated at 65535) is the nozzle count. The value-profile form fills the area above
// the profile's line, so the status bars show below it, and moves a 2-dot line to one value.
// Everything is built while the pool is being built; changes go out at the next refresh.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/src/values/bitArray.h"
#include "protocol/ISO11783/UtWidget/src/bitmap/UtWidgetCustomBitmap.h"
#include "protocol/ISO11783/UtWidget/src/bitmapswap/UtWidgetCustomBitmapSwap.h"
#include "protocol/ISO11783/UtWidget/src/profile/UtWidgetCustomValueProfile.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

namespace UtObjPool {

class UtWidgetNozzleStatus : public UtWidgetBase {
public:
  // The optional layers, by flag.
  enum : int { kLayerOff = 1, kLayerEnable = 2, kLayerSatMin = 4, kLayerSatMax = 8 };
  // What getNozzlePosition gives for a nozzle the row does not have.
  static constexpr short kNoPosition = -10000;

  UtWidgetNozzleStatus(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                       unsigned short width, unsigned short height, unsigned int maxNozzles, int layerFlags);
  ~UtWidgetNozzleStatus() override = default;

  // The nozzles shown (1 to maxNozzles; the layers refuse others with a log line).
  virtual void setBitCount(unsigned int count);
  unsigned int getBitCount() const;
  // The x of nozzle 1, 2, ...; kNoPosition for 0 and past the row.
  short getNozzlePosition(unsigned int nozzle) const;
  // An unset argument keeps the bits stored before.
  void setNozzleBits(const libbase::TParam<BitArray>& active, const libbase::TParam<BitArray>& enabled);
  void setNozzleMask(const BitArray& mask);
  const BitArray& getActiveBits() const { return m_activeBits; }
  const BitArray& getEnableBits() const { return m_enableBits; }
  // Shown from the next setNozzleBits.
  void setSaturationBits(const libbase::TParam<BitArray>& minimum, const libbase::TParam<BitArray>& maximum);
  void setSectionSizes(const std::vector<unsigned short>& sizes);
  const std::vector<unsigned short>& getSectionSizes() const { return m_sectionSizes; }
  // Bit i of each argument for every nozzle of section i; nozzles past the sections stay off.
  void showSectionBits(const libbase::TParam<BitArray>& activeSections,
                       const libbase::TParam<BitArray>& enabledSections);

  UtWidgetCustomBitmapSwap& getActiveLayer() { return m_active; }
  UtWidgetCustomBitmapSwap* getEnableLayer() const { return m_pEnable.get(); }
  UtWidgetCustomBitmap* getOffLayer() const { return m_pOff.get(); }
  UtWidgetCustomBitmap* getSatMinLayer() const { return m_pSatMin.get(); }
  UtWidgetCustomBitmap* getSatMaxLayer() const { return m_pSatMax.get(); }

  void discardChanges() override;
  bool sendChanges() override;

private:
  UtWidgetCustomBitmapSwap m_active;
  std::unique_ptr<UtWidgetCustomBitmapSwap> m_pEnable;
  std::unique_ptr<UtWidgetCustomBitmap> m_pOff;
  std::unique_ptr<UtWidgetCustomBitmap> m_pSatMin;
  std::unique_ptr<UtWidgetCustomBitmap> m_pSatMax;
  BitArray m_activeBits{false};
  BitArray m_enableBits{false};
  BitArray m_maskBits{true};
  std::vector<unsigned short> m_sectionSizes;
  BitArray m_satMinBits{false};
  BitArray m_satMaxBits{false};
};

class UtWidgetNozzleStatusValueProfile : public UtWidgetNozzleStatus {
public:
  UtWidgetNozzleStatusValueProfile(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                                   unsigned short width, unsigned short height, unsigned int profileSegments,
                                   unsigned int maxNozzles, int layerFlags);
  ~UtWidgetNozzleStatusValueProfile() override = default;

  // And the profile's positions 1 to count.
  void setBitCount(unsigned int count) override;
  void setValueRange(double minimum, double maximum) { m_profile.setValueRange(minimum, maximum); }
  void setMaxSegments(unsigned int n) { m_profile.setMaxSegments(n); }
  void setProfile(const TValueProfile& profile) { m_profile.setProfile(profile); }
  // The profile and the value line only; the status layers stay.
  void setHidden(bool hide);
  // The line's row for the value (-1 above the range, height + 1 below), sent at the next refresh.
  void setValueLine(double value);

  UtWidgetCustomValueProfileSwap& getProfile() { return m_profile; }
  UtWidgetCustomRectangle& getValueLine() { return m_valueLine; }

  void discardChanges() override;
  bool sendChanges() override;

private:
  UtWidgetCustomValueProfileSwap m_profile;
  UtWidgetCustomRectangle m_valueLine;
};

}  // namespace UtObjPool
