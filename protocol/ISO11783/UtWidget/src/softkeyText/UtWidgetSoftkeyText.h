// A soft key whose face is a text caption in the style guide's small font, centred on the key.
//
// The caption is a string value widget in the key's content box; it can be changed like any
// string value (getCaption), and it follows the key's refresh cycle, so the key and its caption
// send their changes together.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"

namespace UtObjPool {

class UtWidgetSoftkeyText : public UtWidgetSoftkey {
public:
  UtWidgetSoftkeyText(ObjectPool& pool, const std::string& maskName, const std::string& name,
                      const std::string& caption, uint8_t keyCode);
  ~UtWidgetSoftkeyText() override = default;

  void discardChanges() override;
  // The caption is refreshed even when the key's own send failed; true only when both succeeded.
  bool sendChanges() override;

  UtWidgetCustomStringValue& getCaption() { return m_caption; }
  const UtWidgetCustomStringValue& getCaption() const { return m_caption; }

private:
  UtWidgetCustomStringValue m_caption;
};

}  // namespace UtObjPool
