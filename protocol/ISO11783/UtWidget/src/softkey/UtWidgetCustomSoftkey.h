// Soft keys that can be hidden without changing the soft-key mask: an Object Pointer switched between the real Key and a blank Key (key code 255), the masks listing the pointer.
//
// Hiding points the pointer at the blank key and showing points it back at the real key: one
// Change Numeric Value at the next refresh, none when nothing changed. The real key's Soft Key
// Activation messages come out as the four signals (released also as the widget's press
// signals); the blank key's are nobody's. The content (an icon, a caption) goes into the inner
// Container, the VT's soft-key size, inside the real key. UtWidgetSoftkey takes its colour
// from the style guide.
#pragma once

#include <cstdint>
#include <string>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"

namespace UtObjPool {

class UtWidgetCustomSoftkey : public UtWidgetMutualExclusivePtr {
public:
  // The pointer's alternatives.
  enum : uint32_t { kBlankIndex = 0, kKeyIndex = 1 };
  static constexpr uint8_t kBlankKeyCode = 255;

  UtWidgetCustomSoftkey(ObjectPool& pool, const std::string& maskName, const std::string& name, uint8_t keyCode,
                        uint32_t backgroundColour);
  ~UtWidgetCustomSoftkey() override;

  libbase::Signal<> pressed;
  libbase::Signal<> held;
  libbase::Signal<> released;
  libbase::Signal<> aborted;

  bool isVisible() const override;
  void show() override;
  void hide() override;
  void discardChanges() override;
  bool sendChanges() override;

  uint16_t getKeyId() const { return m_keyId; }
  uint16_t getBlankKeyId() const { return m_blankId; }

private:
  uint16_t m_keyId = kNoId;
  uint16_t m_blankId = kNoId;
  TUpdate_Attrib m_background;
  TUpdate_Attrib m_keyCode;
  IsoVtCmd::VtSoftKeyActivationHandler m_handler;
};

class UtWidgetSoftkey : public UtWidgetCustomSoftkey {
public:
  UtWidgetSoftkey(ObjectPool& pool, const std::string& maskName, const std::string& name, uint8_t keyCode);
  ~UtWidgetSoftkey() override = default;
};

}  // namespace UtObjPool
