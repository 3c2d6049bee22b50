// End-to-end rig of the screen tests: the widget rig's VT client against sim-vt with a chosen mask size, number of soft keys and design size of the pool, the style guide, the widget storage with the shared soft keys, the command API's mask-change hook, and the masks refreshed on every tick.
//
// The masks the build function makes are heap objects registered by id; the rig deletes them
// (deleteAll) before the pool goes. The tick also runs the main thread's dispatch context, so
// that signals connected through it from other threads arrive on the test's thread.
#pragma once

#include <doctest/doctest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignalContext.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/storage/UtWidgetStorage.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenUnit.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace screenrig {

struct TScreenVtOptions {
  uint16_t mask = 480;        // the VT's data mask
  uint8_t softkeys = 6;       // its physical soft keys
  uint16_t designMask = 480;  // the mask size the pool is drawn for
};

// What sim-vt's status line says.
struct TVtStatus {
  uint16_t mask = 0xFFFF;
  uint16_t softkeys = 0xFFFF;
};

class TScreenRig {
public:
  using TBuild = std::function<void(ObjectPool&)>;

  explicit TScreenRig(TBuild build, TScreenVtOptions options = TScreenVtOptions())
      : rig([this, build](ObjectPool& pool) { buildScreens(pool, build); }, vtOptions(options), options.designMask) {
    rig.onTick = [this] { tick(); };
    rig.alignRecords = [this](uint16_t id, const widgetrig::Bytes& vt, widgetrig::Bytes& local) {
      align(id, vt, local);
    };
  }
  ~TScreenRig() {
    // Before the pool goes: the masks, then the storage (which withdraws from the pool).
    UtObjPool::DataMaskBase::deleteAll();
    commandSetMaskChangeHook(nullptr);
    storage.reset();
  }
  TScreenRig(const TScreenRig&) = delete;
  TScreenRig& operator=(const TScreenRig&) = delete;

  UtObjPool::UtWidgetSoftkey* key(const std::string& name) const {
    return dynamic_cast<UtObjPool::UtWidgetSoftkey*>(storage->getWidget(name));
  }

  // Every mask refreshed until all sent what they hold, then the VT's answers to all of it, then
  // the shadow check.
  std::string settledDiff() {
    if (!rig.runUntil([this] { return refreshAll(); })) return "the masks never finished their refresh";
    return rig.syncedDiff();
  }
  bool refreshAll() {
    bool all = true;
    for (UtObjPool::DataMaskBase* mask : masks)
      if (UtObjPool::DataMaskBase::findMask(mask->getMaskId()) == mask) all = mask->refresh() && all;
    return all;
  }

  TVtStatus status() {
    TVtStatus s;
    const size_t before = rig.vt->output().size();
    if (!rig.vt->command("status")) return s;
    // The echo of an earlier status satisfies command(): wait for this one's answer line.
    std::string line;
    const bool answered = rig.runUntil([&] {
      const std::string all = rig.vt->output();
      const size_t at = all.find("sim-vt: status\n", before > 0 ? before - 1 : 0);
      if (at == std::string::npos) return false;
      const size_t from = all.find("mask ", at);
      const size_t end = from == std::string::npos ? std::string::npos : all.find('\n', from);
      if (end == std::string::npos) return false;
      line = all.substr(from, end - from);
      return true;
    });
    if (!answered) return s;
    std::istringstream in(line);
    std::string word;
    unsigned mask = 0, keys = 0;
    in >> word >> mask >> word >> word >> keys;
    s.mask = static_cast<uint16_t>(mask);
    s.softkeys = static_cast<uint16_t>(keys);
    return s;
  }
  // The operator presses and releases a soft key or a button.
  bool press(const char* what, uint16_t id) { return rig.vt->command(std::string(what) + " " + std::to_string(id)); }

  widgetrig::TWidgetRig rig;
  std::unique_ptr<UtObjPool::UtWidgetStorage> storage;
  UtObjPool::UtObjStyleGuide* style = nullptr;
  // The masks to refresh, in the order the build function made them.
  std::vector<UtObjPool::DataMaskBase*> masks;
  // More to do on every tick (after the masks' refresh).
  std::function<void()> onTick;

private:
  static std::vector<std::string> vtOptions(const TScreenVtOptions& o) {
    return {"--mask", std::to_string(o.mask), "--physical-keys", std::to_string(o.softkeys)};
  }

  void buildScreens(ObjectPool& pool, const TBuild& build) {
    // The product's menu style: dark menus with light captions.
    style = new UtObjPool::UtObjStyleGuidePulsara(pool);
    style->setup();
    storage.reset(new UtObjPool::UtWidgetStorage(pool));
    for (const char* name : screenunit::kSharedKeys) {
      auto& k = rig.make<UtObjPool::UtWidgetSoftkey>(pool, "Shared", name, uint8_t{0});
      storage->registerWidget(name, &k);
    }
    commandSetMaskChangeHook(&UtObjPool::DataMaskBase::dispatchMaskChange);
    build(pool);
    // Built: what the pool carries is what the masks hold now.
    refreshAll();
    storage->refreshAll();
  }

  // Two things the VT changes and the local pool keeps on purpose: the working set's active mask
  // (the tests read the shown mask from sim-vt's status) and a mask's soft-key mask, which the
  // more key changes on the VT only (compared here with the page the mask says it shows).
  void align(uint16_t id, const widgetrig::Bytes& vt, widgetrig::Bytes& local) {
    if (id == widgetrig::kWorkingSet && vt.size() >= 7 && local.size() >= 7) {
      local[5] = vt[5];
      local[6] = vt[6];
      return;
    }
    UtObjPool::DataMaskBase* mask = UtObjPool::DataMaskBase::findMask(id);
    if (mask == nullptr || local.size() < 6 || mask->getPageCount() == 0) return;
    const uint16_t page = mask->getPageId(mask->getCurrentPage());
    local[4] = static_cast<uint8_t>(page & 0xFF);
    local[5] = static_cast<uint8_t>(page >> 8);
  }

  void tick() {
    libbase::SigSlotThreadContext::mainContext().process();
    refreshAll();
    if (storage) storage->refreshAll();
    if (onTick) onTick();
  }
};

}  // namespace screenrig
