// End-to-end rig of the widget tests: the VT client runs in the test's process on the terminal's glenrick, sim-vt behind its own glenrick on the simulated bus, the widgets are built while the pool is finalised, and the VT's shadow of the pool is compared with the widgets' local objects.
//
// One rig per test process (the VT client is one per program). The test thread is the program's
// main event thread: runUntil dispatches the process-wide event queue (a 10 ms tick keeps it
// moving) while it waits, and every widget call happens between dispatches. sync() sends a
// marker value through both command queues and waits for the VT's answers to both in its log, so
// every command a widget handed on before has been answered; shadowDiff() then names every object
// whose packed record in sim-vt's shadow differs from the local one.
#pragma once

#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/src/datastore/datastore.h"
#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/ecu/tests/simVtRig.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

namespace widgetrig {

using Bytes = std::vector<uint8_t>;

// The pool the widgets are added to: a working set, one data mask (white), and a Number Variable
// that only the rig's marker changes. Drawn for a 480-dot mask (unless the test gives another),
// the size of the rig's VT.
constexpr uint16_t kWorkingSet = 1000;
constexpr uint16_t kDataMask = 2000;
constexpr uint16_t kMarker = 7000;
constexpr uint8_t kVtAddress = 0x26;

enum : uint32_t {
  kEvTick = 5,
  kEv100ms = 6,
  kEv1000ms = 7,
  kEv500ms = 8,
  kEvMessage = 86,
  kEvPoolReady = 87,
  kEvPoolUploaded = 88,
  kEvVersionTimeout = 89,
  kEvLanguageChanged = 91,
  kEvMemoryTimeout = 100,
};

// A message of the VT that no widget took (operator input, responses the application sees).
struct TVtAnswer {
  uint8_t functionCode;
  uint16_t objectId;
  uint32_t value;  // the activation code of a key or button
};

class TWidgetRig;
inline TWidgetRig*& currentRig() {
  static TWidgetRig* rig = nullptr;
  return rig;
}

class TWidgetRig {
public:
  using TBuild = std::function<void(ObjectPool&)>;

  // vtOptions after the rig's VT properties (version 4, 480 x 480, 256 colours) override them;
  // designMask is the mask size the pool is drawn for (the VT client scales it to the VT's).
  explicit TWidgetRig(TBuild build, std::vector<std::string> vtOptions = {}, uint16_t designMask = 480)
      : m_build(std::move(build)), m_designMask(designMask) {
    REQUIRE(currentRig() == nullptr);
    currentRig() = this;
    std::vector<std::string> options = {"--version", "4", "--mask", "480", "--graphic", "256",
                                        "--versions", bus.folder.file("versions")};
    options.insert(options.end(), vtOptions.begin(), vtOptions.end());
    vt = bus.startVt(1, kVtAddress, options);
    makePool();
    UtObjPool::GuiObjectIdList::instance().clear();
    UtObjPool::UtWidgetBase::resetReadiness();
    REQUIRE(datastoreInitEx(2) == DS_OK);
    vtclientSetQueue({});
    eventSetHandler(&TWidgetRig::dispatch);
    conmanwsIsobusMux::conmanwsSetLinkFactory(nullptr);
    conmanwsIsobusMux::conmanwsSetMuxServer(bus.terminal.port(), "127.0.0.1");
    conmanwsIsobusMux::conmanwsCreate(1);
    vtcmdInit(1);
    op_ctrlSetPoolDescriptors(&m_descriptor, 1);
    ecu_ctrlSetApplication(application());
    REQUIRE(ecu_ctrlInit(true, 0x3A3A));
    eventTimerStartPeriodic(2, kEvTick, 10);
    eventTimerStartPeriodic(2, kEv100ms, 100);
    eventTimerStartPeriodic(2, kEv1000ms, 1000);
    eventTimerStartPeriodic(2, kEv500ms, 500);
  }
  ~TWidgetRig() {
    widgets.clear();
    eventTimerStopAll();
    // The network management's queues refer to the working-set master's client: they go before it.
    netmanShutdown();
    ecu_ctrlExit();
    op_ctrlSetPoolDescriptors(nullptr, 0);
    conmanwsIsobusMux::conmanwsDestroy();
    eventSetHandler(nullptr);
    eventClearAll();
    currentRig() = nullptr;
  }
  TWidgetRig(const TWidgetRig&) = delete;
  TWidgetRig& operator=(const TWidgetRig&) = delete;

  // A widget that lives as long as the rig (made in the build function or later).
  template <typename W, typename... Args>
  W& make(Args&&... args) {
    W* w = new W(std::forward<Args>(args)...);
    widgets.emplace_back(w);
    return *w;
  }

  ObjectPool& pool() const {
    ObjectPool* p = op_ctrlGetObjectPool();
    REQUIRE(p != nullptr);
    return *p;
  }
  bool onVt() const {
    const ObjectPool* p = op_ctrlGetObjectPool();
    return m_screenInit && p != nullptr && p->getState() == ObjectPool::kStateOnVt;
  }

  // Dispatches events until done() holds; false after the time-out.
  bool runUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      eventDispatch();
    }
    return true;
  }
  void runFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    runUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
  }
  // Until the widget has sent what it holds: a checked refresh may wait for the queue, and the
  // periodic one (onTick) may come only after a sync has already finished.
  bool settle(UtObjPool::UtWidgetBase& widget, int timeoutMs = 15000) {
    return runUntil([&] { return widget.refresh(true); }, timeoutMs);
  }
  // Up to the pool on the VT, the screen initialised.
  void waitOnVt(int timeoutMs = 20000) { REQUIRE(runUntil([&] { return onVt(); }, timeoutMs)); }

  // Every command handed on so far has been answered by the VT.
  bool sync(int timeoutMs = 20000) {
    const uint32_t standard = ++m_markerValue;
    const uint32_t low = ++m_markerValue;
    if (!runUntil([&] { return commandChangeNumericValue(kMarker, standard); }, timeoutMs)) return false;
    bool queued = false;
    if (!runUntil(
            [&] {
              commandBeginLowPriority();
              queued = commandChangeNumericValue(kMarker, low);
              commandEndLowPriority();
              return queued;
            },
            timeoutMs))
      return false;
    const bool ok = runUntil([&] { return answered(standard) && answered(low) && commandGetLowQueueCount() == 0; }, timeoutMs);
    if (!ok) MESSAGE("the VT never answered marker " << low << "; low-priority commands waiting: " << commandGetLowQueueCount());
    return ok;
  }

  // The ids whose record in the VT's shadow differs from the local object's (both records in hex),
  // or that only one side has; empty when they agree. The marker is left aside.
  std::string shadowDiff() {
    const std::string file = bus.folder.file("shadow" + std::to_string(++m_shadows) + ".pool");
    if (!vt->command("pool " + file)) {
      const std::string said = vt->output();
      return "sim-vt wrote no pool; the end of its output:\n" + said.substr(said.size() > 400 ? said.size() - 400 : 0);
    }
    std::ifstream in(file, std::ios::binary);
    const Bytes remote((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes local;
    if (!isoobjPackPool(&pool(), local, false)) return "the local pool does not pack";
    // The language pool's texts, which the VT client drops once they are uploaded, made again.
    Bytes texts;
    {
      ObjectPool language(0, 1000, true);
      xlateApplyToPool(&language);
      language.MergeNewObjects();
      if (!isoobjPackPool(&language, texts, false)) return "the language pool does not pack";
    }
    std::map<uint16_t, Bytes> a, b;
    std::string error = split(remote, a, "shadow");
    if (error.empty()) error = split(local, b, "local");
    if (error.empty()) error = split(texts, b, "language");
    if (!error.empty()) return error;
    std::ostringstream out;
    for (const auto& r : a) {
      if (r.first == kMarker) continue;
      const auto l = b.find(r.first);
      if (l != b.end() && alignRecords) alignRecords(r.first, r.second, l->second);
      if (l == b.end()) out << r.first << " only on the VT: " << hex(r.second) << "\n";
      else if (l->second != r.second) out << r.first << " VT " << hex(r.second) << "\n   local " << hex(l->second) << "\n";
    }
    for (const auto& l : b)
      if (a.count(l.first) == 0) out << l.first << " only local: " << hex(l.second) << "\n";
    return out.str();
  }
  // Called for each id both sides have, before they are compared (vt, local): a test puts here
  // what it checks another way, such as state the VT keeps and the local pool does not follow.
  std::function<void(uint16_t, const Bytes&, Bytes&)> alignRecords;
  // sync, then the shadow check.
  std::string syncedDiff() {
    if (!sync()) return "the VT did not answer the marker";
    return shadowDiff();
  }

  // A picture of what the VT shows, in the test's folder; its path. With WIDGET_PICTURES naming a
  // folder, a copy stays there for a person to look at.
  std::string picture(const std::string& name) {
    const std::string file = bus.folder.file(name + ".png");
    if (!vt->command("png " + file)) return std::string();
    if (const char* keep = std::getenv("WIDGET_PICTURES")) {
      std::error_code ignored;
      std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png",
                                 std::filesystem::copy_options::overwrite_existing, ignored);
    }
    return file;
  }
  // How many answers with that function code the application saw.
  size_t answers(uint8_t functionCode) const {
    size_t n = 0;
    for (const TVtAnswer& a : vtAnswers) n += a.functionCode == functionCode ? 1 : 0;
    return n;
  }

  simvtrig::TVtRig bus{false};
  std::unique_ptr<simvtrig::TSimVtProcess> vt;
  std::vector<TVtAnswer> vtAnswers;
  std::vector<std::unique_ptr<UtObjPool::UtWidgetBase>> widgets;
  // Called on every 10 ms tick once the pool is on the VT (a screen's periodic refresh).
  std::function<void()> onTick;

private:
  static std::string hex(const Bytes& bytes) {
    std::string text;
    char b[4];
    for (uint8_t v : bytes) {
      std::snprintf(b, sizeof b, "%02x", v);
      text += b;
    }
    return text;
  }
  static std::string split(const Bytes& records, std::map<uint16_t, Bytes>& out, const char* what) {
    size_t at = 0;
    while (at < records.size()) {
      const uint8_t* begin = records.data() + at;
      const uint8_t* next = isoobjGetPackedLength(begin, records.size() - at);
      if (next == nullptr || records.size() - at < 3) return std::string("the ") + what + " records do not parse";
      out[static_cast<uint16_t>(begin[0] | begin[1] << 8)] = Bytes(begin, next);
      at = static_cast<size_t>(next - records.data());
    }
    return std::string();
  }

  // The VT's answer to the marker with that value is in its log: the working-set master keeps
  // the answers to paced commands to itself, and the VT answers in the order it received.
  bool answered(uint32_t value) const {
    char text[40];
    std::snprintf(text, sizeof text, "pgn=E600 fc=168 A8%02X%02X00%02X%02X%02X%02X", kMarker & 0xFF, kMarker >> 8,
                  value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24);
    return vt->output().find(text) != std::string::npos;
  }

  void makePool() {
    using pooltest::Rec;
    std::vector<Bytes> records;
    records.push_back(Rec(kDataMask, 1).u8(1).u16(0xFFFF).u8(0).u8(0));
    records.push_back(Rec(kMarker, 21).u32(0));
    records.push_back(Rec(kWorkingSet, 0).u8(1).u8(1).u16(kDataMask).u8(0).u8(0).u8(0));
    m_bytes = pooltest::poolOf(records);
    m_descriptor = TObjPoolDescriptor{};
    m_descriptor.minimumVtVersion = 3;
    m_descriptor.minimumGraphicType = 0;
    m_descriptor.softKeyWidth = 60;
    m_descriptor.softKeyHeight = 60;
    m_descriptor.maskSize = m_designMask;
    m_descriptor.poolSize = static_cast<uint32_t>(m_bytes.size());
    m_descriptor.poolData = m_bytes.data();
    m_descriptor.objectCount = static_cast<uint32_t>(records.size());
    m_descriptor.softKeyAreaStart = static_cast<uint32_t>(m_bytes.size());
  }

  static TEcuCtrlApplication application() {
    TEcuCtrlApplication a;
    a.applscrInit = [](bool) {
      ecu_ctrlRegisterHandler(IsoVtCmd::CommandForwarder::instance());
      return true;
    };
    a.applscrFinalizePool = [] {
      TWidgetRig* rig = currentRig();
      ObjectPool* pool = op_ctrlGetObjectPool();
      if (rig != nullptr && pool != nullptr && rig->m_build) {
        pool->CreateNewObjectList(100);
        rig->m_build(*pool);
        pool->MergeNewObjects();
        UtObjPool::GuiObjectIdList::instance().save();
      }
      return false;  // always the upload: a test never loads another test's stored pool
    };
    a.applscrScreenInit = [] {
      if (currentRig() != nullptr) currentRig()->m_screenInit = true;
    };
    a.applscrExecuteEvents = [](uint32_t event, uint32_t) -> uint32_t {
      if (event == kEv500ms) op_ctrlUploadPendingSubpool();
      return 0;
    };
    a.applscrVtInputHandler = [](TIsoCommand& r) {
      TWidgetRig* rig = currentRig();
      if (rig == nullptr) return;
      TVtAnswer answer{r.functionCode, 0xFFFF, 0};
      switch (r.functionCode) {
        case IsoVtCode::kSoftKeyActivation:
        case IsoVtCode::kButtonActivation:
          answer.objectId = r.keyActivation.objectId;
          answer.value = r.keyActivation.activationCode;
          break;
        default:
          break;
      }
      rig->vtAnswers.push_back(answer);
    };
    TVtClientEvents& e = a.events;
    e.timer100ms = kEv100ms;
    e.timer1000ms = kEv1000ms;
    e.messageReceived = kEvMessage;
    e.poolReadyForUpload = kEvPoolReady;
    e.poolUploaded = kEvPoolUploaded;
    e.versionRequestTimeout = kEvVersionTimeout;
    e.languageChanged = kEvLanguageChanged;
    e.memoryRequestTimeout = kEvMemoryTimeout;
    return a;
  }

  static void dispatch(uint32_t event, uint32_t parameter) {
    TWidgetRig* rig = currentRig();
    if (rig == nullptr) return;
    if (event == kEvTick) {
      if (rig->onTick && rig->onVt()) rig->onTick();
      return;
    }
    if (event == kEvMessage)
      while (conmanwsIsobusMux::conmanwsUpdate(0)) {
      }
    if (event == kEv100ms && !rig->m_connected && conmanwsIsobusMux::conmanwsConnect(0)) {
      rig->m_connected = true;
      conmanwsIsobusMux::conmanwsAcceptPgn(0, 0xE600);
      conmanwsIsobusMux::conmanwsAcceptPgn(0, 0xFE0F);
    }
    ecu_ctrlExecuteEvents(event, parameter);
  }

  TBuild m_build;
  uint16_t m_designMask;
  Bytes m_bytes;
  TObjPoolDescriptor m_descriptor{};
  bool m_connected = false;
  bool m_screenInit = false;
  uint32_t m_markerValue = 0;
  int m_shadows = 0;
};

}  // namespace widgetrig
