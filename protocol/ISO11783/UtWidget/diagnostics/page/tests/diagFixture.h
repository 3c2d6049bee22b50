// Fixtures of the diagnostics screen's tests: a controller-service client that knows one module and one driver of boom 0, and a screen of the page's fixed objects for the test VT.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "implment/pulsara/src/dunmere/dunmereClient.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"

namespace diagtest {

// Module 7 (network 1) measured at 12345 mV and its driver 12 at 2589 mA, on boom 0; never connects.
struct TClient {
  Dunmere::DunmereClient client;

  TClient() {
    report(Dunmere::Msg::BoomConfiguration, Dunmere::TBoomConfiguration{0, 24, 4}.encode());
    Dunmere::TModuleAndDriverInfo info;
    info.modules.push_back(Pulsara::TModuleInfo(7, "1.0", "2.0", 0, 0, 1, 3));
    info.drivers.push_back(Pulsara::TDriverInfo(12, 7, 1, 1));
    report(Dunmere::Msg::PulsaraModuleAndDriverInfo, info.encode());
    Dunmere::TModuleAndDriverData data;
    data.modules.push_back({7, 12345});
    data.drivers.push_back({12, 2589});
    report(Dunmere::Msg::PulsaraModuleAndDriverData, data.encode());
  }
  void report(uint16_t id, const libbase::TData& payload) {
    ProprietarySocketCommon::TPacket* packet = Dunmere::makePacket(id, payload).release();
    client.handleRxPacket(packet);
    delete packet;
  }
};

// Every container the page drives, in the order they are laid out on the test screen.
constexpr uint16_t kContainers[] = {3401, 3402, 3403, 3404, 3406, 3407, 3408, 3409, 3410, 3411, 3412, 3413, 3414,
                                    3415, 3422, 3423, 3424, 3425, 3426, 3427, 3429, 3472, 3473, 3482, 3483, 3484,
                                    3485, 3506, 3507, 3508, 3509, 3511, 3512, 3513, 3514, 3515, 3516, 3517, 3518,
                                    3519};
// Shown at the start: what the records' initial values stand for ("shown = not value" rows).
constexpr uint16_t kShownAtStart[] = {3404, 3415, 3472, 3473, 3517, 3518, 3519};
constexpr uint16_t kTitles[] = {11019, 11501, 11502, 11503, 11504, 11505, 11506, 11507, 11508, 11509, 11510, 11511,
                                11512, 11515, 11516, 11517, 11518, 11519, 11520, 11521, 11522, 11523, 11524, 11525};
constexpr uint16_t kFont = 29000;
constexpr uint16_t kLine = 29001;

inline const uint8_t* text(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.c_str()); }

// The screen in the data mask: the title band, then one labelled box per container in a grid.
inline void buildScreen(ObjectPool& pool, uint16_t dataMaskId) {
  using UtObjPool::makeObjectWithId;
  auto* mask = pool.getObject<isobaseChild>(dataMaskId);
  makeObjectWithId<isoobjFontAttrib>(pool, kFont, ISO_COLOUR{0}, 1u, 0u, 0u);
  makeObjectWithId<isoobjLineAttrib>(pool, kLine, uint8_t{1}, uint16_t{0xFFFF}, ISO_COLOUR{0});
  makeObjectWithId<isoobjFillAttrib>(pool, DiagnosticPageUpdate::kFillNormal, uint8_t{2}, ISO_COLOUR{7}, uint16_t{0xFFFF});
  makeObjectWithId<isoobjFillAttrib>(pool, DiagnosticPageUpdate::kFillError, uint8_t{2}, ISO_COLOUR{12}, uint16_t{0xFFFF});
  makeObjectWithId<isoobjRectangle>(pool, DiagnosticPageUpdate::kTitleRectangle, uint16_t{460}, uint16_t{30}, kLine,
                                    uint8_t{0}, uint16_t{DiagnosticPageUpdate::kFillNormal});
  mask->AddChild(DiagnosticPageUpdate::kTitleRectangle, 10, 6, 0xFFFF);
  for (uint16_t id : kTitles) {
    char label[48];
    std::snprintf(label, sizeof label, "title %u", static_cast<unsigned>(id));
    makeObjectWithId<isoobjOutputString>(pool, id, uint16_t{440}, uint16_t{10}, kFont, text(label), uint16_t{0},
                                         uint16_t{0xFFFF}, uint8_t{1}, uint8_t{0}, ISO_COLOUR{1});
  }
  makeObjectWithId<isoobjObjPointer>(pool, DiagnosticPageUpdate::kTitlePointer, uint16_t{11019});
  mask->AddChild(DiagnosticPageUpdate::kTitlePointer, 20, 16, 0xFFFF);
  for (uint16_t id : {uint16_t{21091}, uint16_t{21092}, uint16_t{21308}, uint16_t{21309}, uint16_t{21310},
                      uint16_t{21311}})
    makeObjectWithId<isoobjNumberVariable>(pool, id, 0u);
  int index = 0;
  for (uint16_t id : kContainers) {
    bool shown = false;
    for (uint16_t s : kShownAtStart) shown = shown || s == id;
    auto* box = makeObjectWithId<isoobjContainer>(pool, id, uint16_t{114}, uint16_t{38}, !shown);
    char label[16];
    std::snprintf(label, sizeof label, "%u", static_cast<unsigned>(id));
    const uint16_t labelId = static_cast<uint16_t>(28000 + index);
    makeObjectWithId<isoobjOutputString>(pool, labelId, uint16_t{110}, uint16_t{10}, kFont, text(label), uint16_t{0},
                                         uint16_t{0xFFFF}, uint8_t{0}, uint8_t{0}, ISO_COLOUR{14});
    box->AddChild(labelId, 2, 2, 0xFFFF);
    // The value lines show their Number Variables (values in hundredths).
    const uint16_t variables[2] = {id == 3513 ? uint16_t{21308} : id == 3514 ? uint16_t{21310} : uint16_t{0xFFFF},
                                   id == 3513 ? uint16_t{21309} : id == 3514 ? uint16_t{21311} : uint16_t{0xFFFF}};
    for (int v = 0; v < 2; ++v) {
      if (variables[v] == 0xFFFF) continue;
      const uint16_t numberId = static_cast<uint16_t>(28100 + 2 * index + v);
      makeObjectWithId<isoobjOutputNumber>(pool, numberId, uint16_t{54}, uint16_t{10}, kFont, variables[v], 0.0,
                                           v == 0 ? 1.0f : 0.01f, static_cast<uint8_t>(v == 0 ? 0 : 2), 0, uint8_t{0}, uint8_t{0},
                                           ISO_COLOUR{1}, uint8_t{0});
      box->AddChild(numberId, static_cast<int16_t>(2 + 56 * v), 16, 0xFFFF);
    }
    mask->AddChild(id, static_cast<int16_t>(4 + 119 * (index % 4)), static_cast<int16_t>(42 + 43 * (index / 4)),
                   0xFFFF);
    ++index;
  }
}

}  // namespace diagtest
