// Unit fixture of the screen tests: the stand-in VT of the widget tests with a chosen number of soft keys and mask size, the pool's style guide and widget storage, and the shared soft keys "skBlank", "skMore", "skHome", "skBack" and "skMasterToggle".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/storage/UtWidgetStorage.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"

namespace screenunit {

constexpr const char* kSharedKeys[] = {"skBlank", "skMore", "skHome", "skBack", "skMasterToggle"};

struct TScreenVt : widgetunit::TUnitVt {
  std::unique_ptr<UtObjPool::UtWidgetStorage> storage;
  std::vector<std::unique_ptr<UtObjPool::UtWidgetSoftkey>> keys;
  UtObjPool::UtObjStyleGuide* style = nullptr;

  explicit TScreenVt(uint8_t softkeys = 6, uint16_t maskSize = 480, bool sharedKeys = true)
      : TUnitVt(4, 2, maskSize) {
    TIsoVtInfo info = pool.getVtInfo();
    info.physicalSoftKeys = softkeys;
    pool.SetVtInfo(info);
    style = new UtObjPool::UtObjStyleGuide(pool);
    style->setup();
    storage.reset(new UtObjPool::UtWidgetStorage(pool));
    if (!sharedKeys) return;
    for (const char* name : kSharedKeys) {
      keys.emplace_back(new UtObjPool::UtWidgetSoftkey(pool, "Shared", name, 0));
      storage->registerWidget(name, keys.back().get());
    }
  }
  ~TScreenVt() { UtObjPool::DataMaskBase::deleteAll(); }

  UtObjPool::UtWidgetSoftkey* key(const std::string& name) const {
    return dynamic_cast<UtObjPool::UtWidgetSoftkey*>(storage->getWidget(name));
  }
};

}  // namespace screenunit
