// Unit rig of the widget tests: the VT client on a stand-in link (every command it hands on is kept as bytes), a VT present, and a pool of the widgets' own with a chosen VT description.
#pragma once

#include <doctest/doctest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/tests/vtcFixture.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

namespace widgetunit {

using Bytes = std::vector<uint8_t>;

inline Bytes le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// A command as the VT gets it: the code, then the given bytes, filled with 0xFF to 8 bytes.
inline Bytes command(uint8_t code, std::initializer_list<Bytes> parts) {
  Bytes out{code};
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  while (out.size() < 8) out.push_back(0xFF);
  return out;
}
inline Bytes hideShow(uint16_t id, bool show) { return command(160, {le16(id), {static_cast<uint8_t>(show)}}); }
inline Bytes enableDisable(uint16_t id, bool enable) {
  return command(161, {le16(id), {static_cast<uint8_t>(enable)}});
}
inline Bytes changeSize(uint16_t id, uint16_t w, uint16_t h) { return command(166, {le16(id), le16(w), le16(h)}); }
inline Bytes numericValue(uint16_t id, uint32_t v) {
  return command(168, {le16(id), {0xFF}, le16(static_cast<uint16_t>(v)), le16(static_cast<uint16_t>(v >> 16))});
}
inline Bytes attribute(uint16_t id, uint8_t a, uint32_t v) {
  return command(175, {le16(id), {a}, le16(static_cast<uint16_t>(v)), le16(static_cast<uint16_t>(v >> 16))});
}
inline Bytes childPosition(uint16_t parent, uint16_t child, int16_t x, int16_t y) {
  return command(180, {le16(parent), le16(child), le16(static_cast<uint16_t>(x)), le16(static_cast<uint16_t>(y))});
}

struct TUnitVt : vtctest::Client {
  ObjectPool pool{1000, 200, true};

  explicit TUnitVt(uint8_t vtVersion = 4, uint8_t graphicType = 2, uint16_t maskSize = 480) {
    link->vtPresent = true;
    TIsoVtInfo info = pooltest::fullVt(vtVersion);
    info.graphicType = graphicType;
    info.dataMaskWidth = maskSize;
    info.dataMaskHeight = maskSize;
    pool.SetVtInfo(info);
    pool.CreateNewObjectList(100);
    UtObjPool::UtWidgetBase::resetReadiness();
    UtObjPool::GuiObjectIdList::instance().clear();
  }

  // The pool as uploaded: its objects merged, the VT holding it.
  void upload() {
    pool.MergeNewObjects();
    pool.SetState(ObjectPool::kStateOnVt);
  }
  size_t mark() const { return link->sent.size(); }
  // The commands handed on since the mark.
  std::vector<Bytes> since(size_t from) const {
    std::vector<Bytes> out;
    for (size_t i = from; i < link->sent.size(); ++i) out.push_back(link->sent[i].data);
    return out;
  }
};

}  // namespace widgetunit

// Commands print as hex bytes in failed checks.
namespace doctest {
template <>
struct StringMaker<std::vector<uint8_t>> {
  static String convert(const std::vector<uint8_t>& bytes) {
    std::string text;
    char b[4];
    for (uint8_t v : bytes) {
      std::snprintf(b, sizeof b, "%02X", v);
      text += b;
    }
    return text.c_str();
  }
};
template <>
struct StringMaker<std::vector<std::vector<uint8_t>>> {
  static String convert(const std::vector<std::vector<uint8_t>>& list) {
    std::string text = "{";
    for (const auto& bytes : list) text += std::string(" ") + StringMaker<std::vector<uint8_t>>::convert(bytes).c_str();
    return (text + " }").c_str();
  }
};
}  // namespace doctest
