// One menu page of the 2020 design built of the icon, object-pointer, polyline, soft-key and pop-up widgets, for the benchmarks that count and upload it.
//
// Six rows, each an object pointer over its row showing one of the row's two prepared items (an
// icon with the row's symbol, or its on/off switch), the headline's underline and the page arrow
// as polylines, the page's four soft keys and an information pop-up with its explanation on the
// bottom line. With a parent the rows, lines and pop-up are placed in it.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"
#include "protocol/ISO11783/UtWidget/src/objectpointer/UtWidgetCustomObjectPointer.h"
#include "protocol/ISO11783/UtWidget/src/polyline/UtWidgetCustomPolyLine.h"
#include "protocol/ISO11783/UtWidget/src/popupInfo/UtWidgetPopupInfo.h"
#include "protocol/ISO11783/UtWidget/src/softkeyIcon/UtWidgetSoftkeyIcon.h"
#include "protocol/ISO11783/UtWidget/src/softkeyText/UtWidgetSoftkeyText.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace benchmenu {

using namespace UtObjPool;

struct TPoolFigures {
  size_t objects = 0;
  size_t bytes = 0;
};

inline TPoolFigures figuresOf(const ObjectPool& pool) {
  TPoolFigures f;
  for (const isobaseObj* o : pool.NewObjects()) {
    ++f.objects;
    f.bytes += o->GetPackedSize();
  }
  return f;
}

struct TMenuPage {
  std::vector<std::unique_ptr<UtWidgetBase>> widgets;
  // Objects and bytes by kind of widget, in the order first built.
  std::vector<std::pair<std::string, TPoolFigures>> byKind;
};

// Needs the pool's style guide set up.
inline void buildMenuPage(ObjectPool& pool, TMenuPage& page, uint16_t parentId = kNoId) {
  auto& widgets = page.widgets;
  auto& byKind = page.byKind;
  auto add = [&](const std::string& kind, const std::function<std::unique_ptr<UtWidgetBase>()>& make) {
    const TPoolFigures before = figuresOf(pool);
    widgets.push_back(make());
    const TPoolFigures after = figuresOf(pool);
    auto at = std::find_if(byKind.begin(), byKind.end(), [&](const auto& k) { return k.first == kind; });
    if (at == byKind.end()) at = byKind.insert(byKind.end(), {kind, TPoolFigures()});
    at->second.objects += after.objects - before.objects;
    at->second.bytes += after.bytes - before.bytes;
    return widgets.back().get();
  };
  const uint16_t W = pool.getVtInfo().dataMaskWidth;
  const uint16_t rowHeight = static_cast<uint16_t>(W / 8);
  const UtIconId symbols[] = {kIconBoom, kIconSections, kIconTank, kIconFlow, kIconPwm, kIconTurn};
  for (int row = 0; row < 6; ++row) {
    const std::string name = "row" + std::to_string(row);
    auto* pointer = static_cast<UtWidgetCustomObjectPointer*>(add("object pointer", [&] {
      return std::make_unique<UtWidgetCustomObjectPointer>(pool, "Menu", name, W, rowHeight);
    }));
    UtWidgetBase* symbol = add("icon", [&] {
      return std::make_unique<UtWidgetIcon>(pool, "Menu", name + "Symbol", rowHeight, rowHeight, symbols[row], 4,
                                            false);
    });
    add("icon", [&] {
      return std::make_unique<UtWidgetIcon>(pool, "Menu", name + "Switch", static_cast<uint16_t>(rowHeight * 2),
                                            rowHeight, kIconSwitchOn, 4, false);
    });
    pointer->showWidget(symbol, true);
    if (parentId != kNoId) pointer->addToParentById(parentId, 0, static_cast<int16_t>(rowHeight * (row + 1)), kNoId);
  }
  const int16_t w = static_cast<int16_t>(W - 1);
  UtWidgetBase* underline = add("polyline", [&] {
    return std::make_unique<UtWidgetCustomPolyLine>(pool, "Menu", "underline", W, 4, ISO_COLOUR{145},
                                                    UtWidgetCustomPolyLine::kNoColour, 2,
                                                    std::vector<TIsoPos>{TIsoPos(0, 1), TIsoPos(w, 1), TIsoPos(w, 2)});
  });
  const int16_t a = static_cast<int16_t>(rowHeight / 2);
  UtWidgetBase* arrow = add("polyline", [&] {
    return std::make_unique<UtWidgetCustomPolyLine>(
        pool, "Menu", "pageArrow", rowHeight / 2, rowHeight, ISO_COLOUR{145}, ISO_COLOUR{145}, 1,
        std::vector<TIsoPos>{TIsoPos(0, 0), TIsoPos(a, a), TIsoPos(0, static_cast<int16_t>(2 * a))});
  });
  const struct {
    const char* name;
    UtIconId icon;
    uint8_t code;
  } keys[] = {{"skNextPage", kIconNextPage, 255}, {"skHome", kIconHome, 1}, {"skBack", kIconBack, 2}};
  for (const auto& k : keys)
    add("soft key with icon", [&] { return std::make_unique<UtWidgetSoftkeyIcon>(pool, "Menu", k.name, k.icon, k.code); });
  add("caption soft key", [&] { return std::make_unique<UtWidgetSoftkeyText>(pool, "Menu", "skExit", "Exit", 3); });
  auto* popup = static_cast<UtWidgetPopupInfo*>(add("information pop-up", [&] {
    return std::make_unique<UtWidgetPopupInfo>(
        pool, "Menu", "info",
        UtWidgetPopupBase::kHeader | UtWidgetPopupBase::kExplanation | UtWidgetPopupBase::kInfo |
            UtWidgetPopupBase::kOk,
        TIsoSize(static_cast<uint16_t>(W * 3 / 4), static_cast<uint16_t>(W / 2)));
  }));
  if (parentId == kNoId) return;
  underline->addToParentById(parentId, 0, static_cast<int16_t>(rowHeight - 4), kNoId);
  arrow->addToParentById(parentId, static_cast<int16_t>(W - rowHeight / 2), 0, kNoId);
  popup->showIn(parentId, -1, -1);
}

}  // namespace benchmenu
