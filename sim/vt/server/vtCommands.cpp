// Change commands 146 and 160 to 190 on the shadow, with the error bits of each command's response.
#include "sim/vt/server/vtCommands.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <unordered_set>

#include "sim/vt/pool/vtPoolCheck.h"
#include "sim/vt/server/vtMessages.h"

namespace SimVt {

namespace {

constexpr size_t kMacroCommandBudget = 2000;  // per trigger: macros that call each other end
constexpr int kMacroDepth = 8;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void setFields(TPoolObject& o, std::initializer_list<std::pair<const char*, uint32_t>> fields) {
  for (const auto& f : fields) o.set(f.first, f.second);
}

bool isInput(uint8_t type) {
  return type == ObjType::InputBoolean || type == ObjType::InputString || type == ObjType::InputNumber ||
         type == ObjType::InputList;
}

// The attribute that enables an input field or a button, and its meaning.
struct TEnableBit {
  const char* item = nullptr;
  uint32_t mask = 0;
  bool setMeansDisabled = false;
};
TEnableBit enableBit(uint8_t type) {
  switch (type) {
    case ObjType::InputBoolean:
    case ObjType::InputString: return {"enabled", 0x01, false};
    case ObjType::InputNumber: return {"options2", 0x01, false};
    case ObjType::InputList: return {"options", 0x01, false};
    case ObjType::Button: return {"options", 0x10, true};
    default: return {};
  }
}

class TExecutor {
public:
  TExecutor(TWsSession& s, uint8_t version, TEventList& events) : s_(s), pool_(s.shadow), version_(version), events_(events) {}

  std::vector<uint8_t> run(const uint8_t* d, size_t n) {
    switch (d[0]) {
      case Fc::Esc: return esc();
      case Fc::HideShow: return hideShow(u16(d + 1), d[3]);
      case Fc::EnableDisable: return enableDisable(u16(d + 1), d[3]);
      case Fc::SelectInputObject: return selectInput(u16(d + 1), d[3]);
      case Fc::ControlAudioSignal: return withError(filledMessage(d[0]), 1, 0);
      case Fc::SetAudioVolume: return withError(filledMessage(d[0]), 1, d[1] > 100 ? 0x10 : 0);
      case Fc::ChangeChildLocation: return childMove(d[0], u16(d + 1), u16(d + 3), d[5], d[6], true);
      case Fc::ChangeChildPosition:
        return childMove(d[0], u16(d + 1), u16(d + 3), static_cast<int16_t>(u16(d + 5)), static_cast<int16_t>(u16(d + 7)),
                         false);
      case Fc::ChangeSize: return changeSize(u16(d + 1), u16(d + 3), u16(d + 5));
      case Fc::ChangeBackgroundColour: return backgroundColour(u16(d + 1), d[3]);
      case Fc::ChangeNumericValue: return numericValue(u16(d + 1), u32(d + 4));
      case Fc::ChangeEndPoint: return endPoint(u16(d + 1), u16(d + 3), u16(d + 5), d[7]);
      case Fc::ChangeFontAttributes: return fontAttributes(u16(d + 1), d[3], d[4], d[5], d[6]);
      case Fc::ChangeLineAttributes: return lineAttributes(u16(d + 1), d[3], d[4], u16(d + 5));
      case Fc::ChangeFillAttributes: return fillAttributes(u16(d + 1), d[3], d[4], u16(d + 5));
      case Fc::ChangeActiveMask: return activeMask(u16(d + 1), u16(d + 3));
      case Fc::ChangeSoftKeyMask: return softKeyMask(d[1], u16(d + 2), u16(d + 4));
      case Fc::ChangeAttribute: return attribute(u16(d + 1), d[3], u32(d + 4));
      case Fc::ChangePriority: return priority(u16(d + 1), d[3]);
      case Fc::ChangeListItem: return listItem(u16(d + 1), d[3], u16(d + 4));
      case Fc::ChangeStringValue: return stringValue(u16(d + 1), d + 5, n - 5 < u16(d + 3) ? n - 5 : u16(d + 3), u16(d + 3));
      case Fc::ChangeObjectLabel: return objectLabel(u16(d + 1), u16(d + 3), d[5], u16(d + 6));
      case Fc::ChangePolygonPoint:
        return polygonPoint(u16(d + 1), d[3], static_cast<int16_t>(u16(d + 4)), static_cast<int16_t>(u16(d + 6)));
      case Fc::ChangePolygonScale: return polygonScale(u16(d + 1), u16(d + 3), u16(d + 5));
      case Fc::GraphicsContext: return graphicsContext(u16(d + 1), d[3]);
      case Fc::GetAttributeValue: return getAttribute(u16(d + 1), d[3]);
      case Fc::SelectColourMap: return selectColourMap(u16(d + 1));
      case Fc::IdentifyVt: return filledMessage(d[0]);
      case Fc::ExecuteExtendedMacro: return executeMacro(d[0], u16(d + 1));
      case Fc::LockUnlockMask: return lockMask(d[1], u16(d + 2));
      case Fc::ExecuteMacro: return executeMacro(d[0], d[1]);
      default: return {};
    }
  }

private:
  static std::vector<uint8_t> withError(std::vector<uint8_t> m, size_t at, uint8_t error) {
    m[at] = error;
    return m;
  }
  std::vector<uint8_t> idResponse(uint8_t code, uint16_t id, size_t errorAt, uint8_t error) {
    std::vector<uint8_t> m = filledMessage(code);
    putU16(m, 1, id);
    m[errorAt] = error;
    return m;
  }
  TPoolObject* find(uint16_t id) { return id == 0xFFFF ? nullptr : pool_.find(id); }
  void event(uint16_t id, uint8_t e) { events_.emplace_back(id, e); }

  bool refAllowed(uint16_t id, TTypeSet types, bool nullable) {
    if (id == 0xFFFF) return nullable;
    const TPoolObject* o = pool_.find(id);
    return o != nullptr && (types & typeBit(o->type())) != 0;
  }

  std::vector<uint8_t> esc() {
    std::vector<uint8_t> m = filledMessage(Fc::Esc);
    if (!s_.inputOpen) {
      putU16(m, 1, 0xFFFF);
      m[3] = 0x01;  // no input field is open
      return m;
    }
    putU16(m, 1, s_.selectedInput);
    m[3] = 0;
    s_.inputOpen = false;
    event(s_.selectedInput, Event::OnEsc);
    return m;
  }

  std::vector<uint8_t> hideShow(uint16_t id, uint8_t show) {
    std::vector<uint8_t> m = idResponse(Fc::HideShow, id, 4, 0);
    TPoolObject* o = find(id);
    if (o == nullptr || o->type() != ObjType::Container) return withError(m, 4, 0x02);
    if (show > 1) return withError(m, 4, 0x10);
    const bool hidden = show == 0;
    m[3] = show;
    if (o->get("hidden") != (hidden ? 1u : 0u)) {
      o->set("hidden", hidden ? 1 : 0);
      event(id, hidden ? Event::OnHide : Event::OnShow);
    }
    return m;
  }

  std::vector<uint8_t> enableDisable(uint16_t id, uint8_t enable) {
    std::vector<uint8_t> m = idResponse(Fc::EnableDisable, id, 4, 0);
    TPoolObject* o = find(id);
    const TEnableBit bit = o ? enableBit(o->type()) : TEnableBit();
    if (bit.item == nullptr || (o->type() == ObjType::Button && version_ < 4)) return withError(m, 4, 0x01);
    if (enable > 1) return withError(m, 4, 0x02);
    if (s_.inputOpen && s_.selectedInput == id) return withError(m, 4, 0x04);
    m[3] = enable;
    const uint32_t old = o->get(bit.item);
    const bool set = (enable == 1) != bit.setMeansDisabled;
    const uint32_t next = set ? old | bit.mask : old & ~bit.mask;
    if (next != old) {
      o->set(bit.item, next);
      event(id, enable ? Event::OnEnable : Event::OnDisable);
    }
    return m;
  }

  std::vector<uint8_t> selectInput(uint16_t id, uint8_t option) {
    std::vector<uint8_t> m = idResponse(Fc::SelectInputObject, id, 4, 0);
    m[3] = 0;
    TPoolObject* o = find(id);
    const uint8_t type = o ? o->type() : 0xFF;
    const bool selectable = o && (isInput(type) || type == ObjType::Button || type == ObjType::Key);
    if (!selectable) return withError(m, 4, 0x02);
    if (version_ >= 4 && option != 0 && option != 0xFF) return withError(m, 4, 0x20);
    if (!isEnabled(*o, version_)) return withError(m, 4, 0x01);
    const TPoolObject* ws = pool_.workingSet();
    const uint16_t mask = ws ? static_cast<uint16_t>(ws->get("active mask", 0xFFFF)) : 0xFFFF;
    if (!isShown(s_, mask, id)) return withError(m, 4, 0x04);
    if (s_.inputOpen && s_.selectedInput != id) return withError(m, 4, 0x08);
    if (s_.selectedInput != id) {
      if (s_.selectedInput != 0xFFFF) event(s_.selectedInput, Event::OnInputFieldDeselection);
      event(id, Event::OnInputFieldSelection);
    }
    s_.selectedInput = id;
    s_.inputOpen = option == 0 && isInput(type);
    m[3] = s_.inputOpen && version_ >= 4 ? 2 : 1;  // 2: opened for data input
    return m;
  }

  std::vector<uint8_t> childMove(uint8_t code, uint16_t parentId, uint16_t childId, int dx, int dy, bool relative) {
    std::vector<uint8_t> m = filledMessage(code);
    putU16(m, 1, parentId);
    putU16(m, 3, childId);
    m[5] = 0;
    TPoolObject* parent = find(parentId);
    if (parent == nullptr || !parent->def().hasList(TListKind::Children)) return withError(m, 5, 0x01);
    bool found = false;
    for (uint32_t i = 0; i < parent->listCount("children"); ++i) {
      uint8_t* e = parent->element("children", i);
      if (u16(e) != childId) continue;
      found = true;
      int x = relative ? static_cast<int16_t>(u16(e + 2)) + dx - 127 : dx;
      int y = relative ? static_cast<int16_t>(u16(e + 4)) + dy - 127 : dy;
      if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return withError(m, 5, 0x10);
      writeU16(e + 2, static_cast<uint16_t>(static_cast<int16_t>(x)));
      writeU16(e + 4, static_cast<uint16_t>(static_cast<int16_t>(y)));
    }
    if (!found) return withError(m, 5, 0x02);
    event(childId, relative ? Event::OnChangeChildLocation : Event::OnChangeChildPosition);
    return m;
  }

  std::vector<uint8_t> changeSize(uint16_t id, uint16_t w, uint16_t h) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeSize, id, 3, 0);
    TPoolObject* o = find(id);
    if (o == nullptr || !o->has("width") || o->type() == ObjType::WindowMask) return withError(m, 3, 0x01);
    o->set("width", w);
    if (o->has("height")) o->set("height", h);
    if (o->type() == ObjType::PictureGraphic) o->set("width", w);
    event(id, Event::OnChangeSize);
    return m;
  }

  std::vector<uint8_t> backgroundColour(uint16_t id, uint8_t colour) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeBackgroundColour, id, 4, 0);
    m[3] = colour;
    TPoolObject* o = find(id);
    if (o == nullptr || !o->has("background") || o->type() == ObjType::GraphicsContext) return withError(m, 4, 0x01);
    o->set("background", colour);
    event(id, Event::OnChangeBackgroundColour);
    return m;
  }

  std::vector<uint8_t> numericValue(uint16_t id, uint32_t value) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeNumericValue, id, 3, 0);
    for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<uint8_t>(value >> (8 * i));
    TPoolObject* o = find(id);
    if (o == nullptr) return withError(m, 3, 0x02);
    uint8_t error = 0;
    switch (o->type()) {
      case ObjType::InputBoolean:
        if (value > 1) error = 0x04;
        break;
      case ObjType::InputNumber:
        if (value < o->get("min") || value > o->get("max")) error = 0x04;
        break;
      case ObjType::InputList:
      case ObjType::OutputList:
        if (value != 0xFF && value >= o->listCount("list items")) error = 0x04;
        break;
      case ObjType::OutputMeter:
      case ObjType::LinearBarGraph:
      case ObjType::ArchedBarGraph:
        if (value > 0xFFFF) error = 0x04;
        break;
      case ObjType::ObjectPointer:
        if (!refAllowed(static_cast<uint16_t>(value), TypeGroup::kDrawable, true) || value > 0xFFFF) error = 0x04;
        break;
      case ObjType::Animation:
        if (value > 0xFF) error = 0x04;
        break;
      case ObjType::OutputNumber:
      case ObjType::NumberVariable:
        break;
      default:
        return withError(m, 3, 0x02);
    }
    if (error == 0 && isInput(o->type()) && s_.inputOpen && s_.selectedInput == id) error = 0x08;
    if (error != 0) return withError(m, 3, error);
    if (o->get("value") != value) {
      o->set("value", value);
      event(id, Event::OnChangeValue);
    }
    return m;
  }

  std::vector<uint8_t> endPoint(uint16_t id, uint16_t w, uint16_t h, uint8_t direction) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeEndPoint, id, 3, 0);
    TPoolObject* o = find(id);
    if (o == nullptr || o->type() != ObjType::OutputLine) return withError(m, 3, 0x01);
    if (direction > 1) return withError(m, 3, 0x02);
    setFields(*o, {{"width", w}, {"height", h}, {"line direction", direction}});
    event(id, Event::OnChangeEndPoint);
    return m;
  }

  std::vector<uint8_t> fontAttributes(uint16_t id, uint8_t colour, uint8_t size, uint8_t type, uint8_t style) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeFontAttributes, id, 3, 0);
    TPoolObject* o = find(id);
    if (o == nullptr || o->type() != ObjType::FontAttributes) return withError(m, 3, 0x01);
    if (size > 14) return withError(m, 3, 0x04);
    const bool typeKnown = type == 0 || type == 1 || type == 2 || type == 4 || type == 5 || type == 7 || type >= 240;
    if (!typeKnown || (version_ < 3 && type != 0)) return withError(m, 3, 0x08);
    setFields(*o, {{"font colour", colour}, {"font size", size}, {"font type", type}, {"font style", style}});
    event(id, Event::OnChangeFontAttributes);
    return m;
  }

  std::vector<uint8_t> lineAttributes(uint16_t id, uint8_t colour, uint8_t width, uint16_t art) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeLineAttributes, id, 3, 0);
    TPoolObject* o = find(id);
    if (o == nullptr || o->type() != ObjType::LineAttributes) return withError(m, 3, 0x01);
    setFields(*o, {{"line colour", colour}, {"line width", width}, {"line art", art}});
    event(id, Event::OnChangeLineAttributes);
    return m;
  }

  std::vector<uint8_t> fillAttributes(uint16_t id, uint8_t type, uint8_t colour, uint16_t pattern) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeFillAttributes, id, 3, 0);
    TPoolObject* o = find(id);
    if (o == nullptr || o->type() != ObjType::FillAttributes) return withError(m, 3, 0x01);
    if (type > 3) return withError(m, 3, 0x02);
    if (!refAllowed(pattern, typeBit(ObjType::PictureGraphic), true)) return withError(m, 3, 0x08);
    setFields(*o, {{"fill type", type}, {"fill colour", colour}, {"fill pattern", pattern}});
    event(id, Event::OnChangeFillAttributes);
    return m;
  }

  std::vector<uint8_t> activeMask(uint16_t wsId, uint16_t maskId) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeActiveMask, maskId, 3, 0);
    TPoolObject* ws = find(wsId);
    if (ws == nullptr || ws->type() != ObjType::WorkingSet) return withError(m, 3, 0x01);
    if (!refAllowed(maskId, typeBit(ObjType::DataMask) | typeBit(ObjType::AlarmMask), false)) return withError(m, 3, 0x02);
    const uint16_t old = static_cast<uint16_t>(ws->get("active mask"));
    if (old != maskId) {
      ws->set("active mask", maskId);
      s_.maskLocked = false;
      if (s_.inputOpen || s_.selectedInput != 0xFFFF) {
        s_.inputOpen = false;
        s_.selectedInput = 0xFFFF;
      }
      maskChangeEvents(s_, old, maskId, events_);
      event(wsId, Event::OnChangeActiveMask);
    }
    return m;
  }

  std::vector<uint8_t> softKeyMask(uint8_t maskType, uint16_t maskId, uint16_t keysId) {
    std::vector<uint8_t> m = filledMessage(Fc::ChangeSoftKeyMask);
    putU16(m, 1, maskId);
    putU16(m, 3, keysId);
    m[5] = 0;
    TPoolObject* mask = find(maskId);
    const uint8_t wanted = maskType == 2 ? ObjType::AlarmMask : ObjType::DataMask;
    if (mask == nullptr || (maskType != 1 && maskType != 2) || mask->type() != wanted) return withError(m, 5, 0x01);
    if (!refAllowed(keysId, typeBit(ObjType::SoftKeyMask), true)) return withError(m, 5, 0x02);
    const uint16_t old = static_cast<uint16_t>(mask->get("soft key mask"));
    if (old != keysId) {
      mask->set("soft key mask", keysId);
      const TPoolObject* ws = pool_.workingSet();
      if (ws && ws->get("active mask") == maskId) {
        if (old != 0xFFFF) event(old, Event::OnHide);
        if (keysId != 0xFFFF) event(keysId, Event::OnShow);
      }
      event(maskId, Event::OnChangeSoftKeyMask);
    }
    return m;
  }

  std::vector<uint8_t> attribute(uint16_t id, uint8_t aid, uint32_t value) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeAttribute, id, 4, 0);
    m[3] = aid;
    TPoolObject* o = find(id);
    if (o == nullptr) return withError(m, 4, 0x01);
    const int item = o->def().findAttribute(aid);
    if (item < 0 || o->def().items[static_cast<size_t>(item)].readOnly) return withError(m, 4, 0x02);
    const TItemDef& def = o->def().items[static_cast<size_t>(item)];
    bool good = true;
    if (def.kind == TFieldKind::Ref) good = value <= 0xFFFF && refAllowed(static_cast<uint16_t>(value), def.refTypes, def.nullable);
    else if (def.kind == TFieldKind::F32) good = std::isfinite(floatFromBits(value));
    else if (def.size == 1) good = value <= 0xFF;
    else if (def.size == 2) good = value <= 0xFFFF;
    if (good && def.maxValue != 0) good = value <= def.maxValue;
    if (!good) return withError(m, 4, 0x04);
    if (isInput(o->type()) && s_.inputOpen && s_.selectedInput == id) return withError(m, 4, 0x08);
    setFieldValue(o->bytes.data(), o->view, item, value);
    event(id, Event::OnChangeAttribute);
    return m;
  }

  std::vector<uint8_t> priority(uint16_t id, uint8_t value) {
    std::vector<uint8_t> m = idResponse(Fc::ChangePriority, id, 4, 0);
    m[3] = value;
    TPoolObject* o = find(id);
    if (o == nullptr || o->type() != ObjType::AlarmMask) return withError(m, 4, 0x01);
    if (value > 2) return withError(m, 4, 0x02);
    o->set("priority", value);
    event(id, Event::OnChangePriority);
    return m;
  }

  std::vector<uint8_t> listItem(uint16_t id, uint8_t index, uint16_t item) {
    std::vector<uint8_t> m = filledMessage(Fc::ChangeListItem);
    putU16(m, 1, id);
    m[3] = index;
    putU16(m, 4, item);
    m[6] = 0;
    TPoolObject* o = find(id);
    if (o == nullptr || (o->type() != ObjType::InputList && o->type() != ObjType::OutputList)) return withError(m, 6, 0x01);
    if (index >= o->listCount("list items")) return withError(m, 6, 0x02);
    if (!refAllowed(item, TypeGroup::kDesignator, true)) return withError(m, 6, 0x04);
    if (s_.inputOpen && s_.selectedInput == id) return withError(m, 6, 0x08);
    writeU16(o->element("list items", index), item);
    return m;
  }

  std::vector<uint8_t> stringValue(uint16_t id, const uint8_t* text, size_t have, size_t announced) {
    std::vector<uint8_t> m = filledMessage(Fc::ChangeStringValue);
    putU16(m, 3, id);
    m[5] = 0;
    TPoolObject* o = find(id);
    if (o == nullptr ||
        (o->type() != ObjType::OutputString && o->type() != ObjType::InputString && o->type() != ObjType::StringVariable))
      return withError(m, 5, 0x02);
    if (have < announced) return withError(m, 5, 0x08);
    const std::string old = o->bytesOf("value");
    // The object's length stays: a shorter text is filled with spaces, a longer one refused.
    if (have > old.size()) return withError(m, 5, 0x04);
    if (o->type() == ObjType::InputString && s_.inputOpen && s_.selectedInput == id) return withError(m, 5, 0x08);  // any other error
    std::string next(reinterpret_cast<const char*>(text), have);
    const bool wide = have >= 2 && text[0] == 0xFF && text[1] == 0xFE;
    while (next.size() < old.size()) next += wide && (old.size() - next.size()) >= 2 ? std::string(" \0", 2) : " ";
    if (next != old) {
      uint8_t* at = o->bytes.data() + o->view.offset[static_cast<size_t>(o->def().find("value"))];
      std::copy(next.begin(), next.end(), at);
      event(id, Event::OnChangeValue);
    }
    return m;
  }

  std::vector<uint8_t> objectLabel(uint16_t id, uint16_t stringId, uint8_t fontType, uint16_t graphic) {
    std::vector<uint8_t> m = idResponse(Fc::ChangeObjectLabel, id, 3, 0);
    TPoolObject* list = nullptr;
    for (const TPoolObject& o : pool_.objects())
      if (o.type() == ObjType::ObjectLabelList) list = pool_.find(o.id());
    if (find(id) == nullptr) return withError(m, 3, 0x01);
    if (!refAllowed(stringId, typeBit(ObjType::StringVariable), true)) return withError(m, 3, 0x02);
    if (list == nullptr) return withError(m, 3, 0x08);
    if (!refAllowed(graphic, TypeGroup::kDesignator, true)) return withError(m, 3, 0x10);
    const uint8_t entry[7] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(stringId),
                              static_cast<uint8_t>(stringId >> 8), fontType, static_cast<uint8_t>(graphic),
                              static_cast<uint8_t>(graphic >> 8)};
    for (uint32_t i = 0; i < list->listCount("labelled objects"); ++i) {
      uint8_t* e = list->element("labelled objects", i);
      if (u16(e) == id) {
        std::copy(entry, entry + 7, e);
        return m;
      }
    }
    const uint32_t count = list->listCount("labelled objects");
    if (count >= 0xFFFF) return withError(m, 3, 0x20);
    list->bytes.insert(list->bytes.end(), entry, entry + 7);
    writeU16(list->bytes.data() + 3, static_cast<uint16_t>(count + 1));
    if (!list->reparse()) return withError(m, 3, 0x20);
    return m;
  }

  std::vector<uint8_t> polygonPoint(uint16_t id, uint8_t index, int16_t x, int16_t y) {
    std::vector<uint8_t> m = idResponse(Fc::ChangePolygonPoint, id, 3, 0);
    TPoolObject* o = find(id);
    if (o == nullptr || o->type() != ObjType::OutputPolygon) return withError(m, 3, 0x01);
    if (index >= o->listCount("point list")) return withError(m, 3, 0x02);
    uint8_t* p = o->element("point list", index);
    writeU16(p, static_cast<uint16_t>(x));
    writeU16(p + 2, static_cast<uint16_t>(y));
    return m;
  }

  std::vector<uint8_t> polygonScale(uint16_t id, uint16_t w, uint16_t h) {
    std::vector<uint8_t> m = idResponse(Fc::ChangePolygonScale, id, 7, 0);
    putU16(m, 3, w);
    putU16(m, 5, h);
    TPoolObject* o = find(id);
    if (o == nullptr || o->type() != ObjType::OutputPolygon) return withError(m, 7, 0x01);
    const uint32_t oldW = o->get("width"), oldH = o->get("height");
    for (uint32_t i = 0; i < o->listCount("point list"); ++i) {
      uint8_t* p = o->element("point list", i);
      const int64_t x = static_cast<int16_t>(u16(p)), y = static_cast<int16_t>(u16(p + 2));
      const int64_t nx = oldW ? x * w / static_cast<int64_t>(oldW) : 0;
      const int64_t ny = oldH ? y * h / static_cast<int64_t>(oldH) : 0;
      writeU16(p, static_cast<uint16_t>(static_cast<int16_t>(nx)));
      writeU16(p + 2, static_cast<uint16_t>(static_cast<int16_t>(ny)));
    }
    o->set("width", w);
    o->set("height", h);
    return m;
  }

  std::vector<uint8_t> getAttribute(uint16_t id, uint8_t aid) {
    std::vector<uint8_t> m = idResponse(Fc::GetAttributeValue, id, 4, 0);
    m[3] = aid;
    const TPoolObject* o = find(id);
    uint32_t value = 0;
    uint8_t error = 0;
    if (o == nullptr) {
      error = 0x01;
    } else if (aid == 0) {
      value = o->type();
    } else {
      const int item = o->def().findAttribute(aid);
      if (item < 0) error = 0x02;
      else value = fieldValue(o->bytes.data(), o->view, item);
    }
    if (error != 0) {
      m[3] = 0xFF;
      m[4] = error;
      return m;
    }
    for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<uint8_t>(value >> (8 * i));
    return m;
  }

  std::vector<uint8_t> selectColourMap(uint16_t id) {
    std::vector<uint8_t> m = idResponse(Fc::SelectColourMap, id, 3, 0);
    if (id != 0xFFFF && !refAllowed(id, typeBit(ObjType::ColourMap), false)) return withError(m, 3, 0x01);
    s_.colourMap = id;
    return m;
  }

  // Response: the command, then the error bits.
  std::vector<uint8_t> lockMask(uint8_t command, uint16_t maskId) {
    std::vector<uint8_t> m = filledMessage(Fc::LockUnlockMask);
    m[1] = command;
    m[2] = 0;
    const TPoolObject* ws = pool_.workingSet();
    const uint16_t shown = ws ? static_cast<uint16_t>(ws->get("active mask")) : 0xFFFF;
    const TPoolObject* mask = find(maskId);
    if (command == 1) {
      if (mask == nullptr || mask->type() != ObjType::DataMask) m[2] = 0x40;      // invalid object id
      else if (maskId != shown) m[2] = 0x01;                                      // not the visible mask
      else if (s_.maskLocked) m[2] = 0x02;                                        // already locked
      else s_.maskLocked = true;
    } else if (command == 0) {
      if (!s_.maskLocked) m[2] = 0x04;  // not locked
      else s_.maskLocked = false;
    } else {
      m[2] = 0x80;
    }
    return m;
  }

  // Drawing into a Graphics Context is not done: answered with "any other error".
  std::vector<uint8_t> graphicsContext(uint16_t id, uint8_t subcommand) {
    std::vector<uint8_t> m = idResponse(Fc::GraphicsContext, id, 4, 0);
    m[3] = subcommand;
    const TPoolObject* o = find(id);
    return withError(m, 4, o == nullptr || o->type() != ObjType::GraphicsContext ? 0x01 : 0x10);
  }

  std::vector<uint8_t> executeMacro(uint8_t code, uint16_t id) {
    std::vector<uint8_t> m = filledMessage(code);
    const size_t errorAt = code == Fc::ExecuteMacro ? 2 : 3;
    if (code == Fc::ExecuteMacro) m[1] = static_cast<uint8_t>(id);
    else putU16(m, 1, id);
    m[errorAt] = 0;
    const TPoolObject* o = find(id);
    if (o == nullptr) return withError(m, errorAt, 0x01);
    if (o->type() != ObjType::Macro) return withError(m, errorAt, 0x02);
    event(id, 0);  // event 0: run the macro itself
    return m;
  }

  TWsSession& s_;
  TObjectPool& pool_;
  uint8_t version_;
  TEventList& events_;
};

void runMacroCommands(TWsSession& s, uint16_t macroId, uint8_t version, TEventList& events, size_t& budget) {
  const TPoolObject* macro = s.shadow.find(macroId);
  if (macro == nullptr || macro->type() != ObjType::Macro) return;
  const std::string commands = macro->bytesOf("commands");
  const auto* p = reinterpret_cast<const uint8_t*>(commands.data());
  size_t at = 0;
  while (at < commands.size() && budget > 0) {
    const size_t n = macroCommandLength(p + at, commands.size() - at);
    if (n == 0) return;
    --budget;
    const TMessageSpec* spec = messageSpec(p[at]);
    if (spec != nullptr && spec->minVersion <= version && n >= spec->minLength)
      executeCommand(s, p + at, n, version, events);
    at += n;
  }
}

}  // namespace

std::vector<uint8_t> executeCommand(TWsSession& s, const uint8_t* data, size_t length, uint8_t vtVersion,
                                    TEventList& events) {
  if (length == 0) return {};
  return TExecutor(s, vtVersion, events).run(data, length);
}

void runEventMacros(TWsSession& s, TEventList& events, uint8_t vtVersion) {
  size_t budget = kMacroCommandBudget;
  // Breadth first: the events of a command's macros run after the events already waiting.
  for (size_t i = 0; i < events.size() && budget > 0 && i < kMacroCommandBudget * kMacroDepth; ++i) {
    const uint16_t id = events[i].first;
    const uint8_t event = events[i].second;
    if (event == 0) {
      runMacroCommands(s, id, vtVersion, events, budget);
      continue;
    }
    const TPoolObject* o = s.shadow.find(id);
    if (o == nullptr) continue;
    std::vector<uint8_t> macros;
    for (uint32_t k = 0; k < o->listCount("macro refs"); ++k) {
      const uint8_t* ref = o->element("macro refs", k);
      if (ref[0] == event) macros.push_back(ref[1]);
    }
    for (uint8_t macro : macros) runMacroCommands(s, macro, vtVersion, events, budget);
  }
  events.clear();
}

void maskChangeEvents(const TWsSession& s, uint16_t oldMask, uint16_t newMask, TEventList& events) {
  auto keysOf = [&](uint16_t mask) {
    const TPoolObject* m = s.shadow.find(mask);
    return m ? static_cast<uint16_t>(m->get("soft key mask", 0xFFFF)) : 0xFFFF;
  };
  const uint16_t oldKeys = keysOf(oldMask), newKeys = keysOf(newMask);
  if (oldMask != 0xFFFF && s.shadow.find(oldMask)) events.emplace_back(oldMask, Event::OnHide);
  if (oldKeys != 0xFFFF && oldKeys != newKeys) events.emplace_back(oldKeys, Event::OnHide);
  if (newMask != 0xFFFF) events.emplace_back(newMask, Event::OnShow);
  if (newKeys != 0xFFFF && oldKeys != newKeys) events.emplace_back(newKeys, Event::OnShow);
}

bool isEnabled(const TPoolObject& o, uint8_t vtVersion) {
  const TEnableBit bit = enableBit(o.type());
  if (bit.item == nullptr || (o.type() == ObjType::Button && vtVersion < 4)) return true;
  const bool set = (o.get(bit.item) & bit.mask) != 0;
  return set != bit.setMeansDisabled;
}

uint16_t shownParent(const TWsSession& s, uint16_t maskId, uint16_t objectId) {
  std::unordered_set<uint16_t> seen;
  std::function<uint16_t(uint16_t)> walk = [&](uint16_t id) -> uint16_t {
    if (!seen.insert(id).second) return 0xFFFF;
    const TPoolObject* o = s.shadow.find(id);
    if (o == nullptr || (o->type() == ObjType::Container && o->get("hidden") != 0)) return 0xFFFF;
    if (o->type() == ObjType::ObjectPointer) {
      const uint16_t target = static_cast<uint16_t>(o->get("value"));
      return target == objectId ? id : walk(target);
    }
    for (uint32_t i = 0; i < o->listCount("children"); ++i) {
      const uint16_t child = readU16(o->element("children", i));
      if (child == objectId) return id;
      const uint16_t found = walk(child);
      if (found != 0xFFFF) return found;
    }
    return 0xFFFF;
  };
  return walk(maskId);
}

bool isShown(const TWsSession& s, uint16_t maskId, uint16_t objectId) {
  std::unordered_set<uint16_t> seen;
  std::function<bool(uint16_t)> walk = [&](uint16_t id) -> bool {
    if (id == objectId) return true;
    if (!seen.insert(id).second) return false;
    const TPoolObject* o = s.shadow.find(id);
    if (o == nullptr) return false;
    if (o->type() == ObjType::Container && o->get("hidden") != 0) return false;
    if (o->type() == ObjType::ObjectPointer) return walk(static_cast<uint16_t>(o->get("value")));
    for (uint32_t i = 0; i < o->listCount("children"); ++i)
      if (walk(readU16(o->element("children", i)))) return true;
    for (uint32_t i = 0; i < o->listCount("keys"); ++i)
      if (walk(readU16(o->element("keys", i)))) return true;
    return false;
  };
  const TPoolObject* mask = s.shadow.find(maskId);
  if (mask == nullptr) return false;
  if (walk(maskId)) return true;
  const uint16_t keys = static_cast<uint16_t>(mask->get("soft key mask", 0xFFFF));
  return keys != 0xFFFF && walk(keys);
}

}  // namespace SimVt
