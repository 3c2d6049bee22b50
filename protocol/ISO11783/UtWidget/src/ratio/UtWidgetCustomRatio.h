// The ratio widget: two numbers separated by "/" in one font, for page counters and progress figures; its setters tell the VT at once.
//
// Objects, made while the pool is being built: a Font Attributes object, an Output String "/"
// one character wide in the middle, and an Output Number on each side of it (the first right-
// justified, the second left-justified), both showing whole numbers with an offset of
// -1000000000, so that the raw value 1000000000 shows 0 and negative figures can be shown. The
// setters change the local objects and, once the pool is on the VT, send their command directly
// (no update record): Change Attribute for a variable reference, Change Numeric Value for a
// value that changed. A widget narrower than one character gets numbers of no width (logged).
#pragma once

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"

namespace UtObjPool {

class UtWidgetCustomRatio : public UtWidgetBase {
public:
  UtWidgetCustomRatio(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                      uint16_t height, uint32_t fontColour, uint32_t fontSize, uint32_t fontStyle);
  ~UtWidgetCustomRatio() override = default;

  // A Number Variable the number shows from now on; false when the pool is not on the VT or the
  // command was refused (the local reference is set whenever the number exists).
  virtual bool setFirstVariable(uint16_t variableId);
  // The shown value; false when the number does not exist or the pool is not on the VT (or the
  // VT client refused the command).
  virtual bool setFirstValue(double value);
  virtual bool setSecondVariable(uint16_t variableId);
  virtual bool setSecondValue(double value);

  uint16_t getFirstNumberId() const { return m_firstId; }
  uint16_t getSecondNumberId() const { return m_secondId; }

private:
  bool setVariable(uint16_t numberId, uint16_t variableId);
  bool setValue(uint16_t numberId, double value);

  uint16_t m_firstId = kNoId;
  uint16_t m_secondId = kNoId;
};

}  // namespace UtObjPool
