// A soft key whose face shows one icon of the icon set, centred, in the largest size that fits the key.
//
// The icon is chosen and written while the pool is being built and stays as it is from then on;
// the key's own states (shown, hidden, colours, activations) are those of the soft key. The icon
// widget follows the key's refresh cycle, so its records are committed or sent together with
// the key's.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"

namespace UtObjPool {

class UtWidgetSoftkeyIcon : public UtWidgetSoftkey {
public:
  UtWidgetSoftkeyIcon(ObjectPool& pool, const std::string& maskName, const std::string& name, UtIconId iconId,
                      uint8_t keyCode);
  ~UtWidgetSoftkeyIcon() override = default;

  void discardChanges() override;
  // The icon is refreshed even when the key's own send failed; true only when both succeeded.
  bool sendChanges() override;

  const UtWidgetIcon& getIcon() const { return m_icon; }

protected:
  UtWidgetIcon m_icon;
};

}  // namespace UtObjPool
