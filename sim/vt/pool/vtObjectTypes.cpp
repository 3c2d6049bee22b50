// The record layouts of every object type, written out field by field, in record order.
#include "sim/vt/pool/vtObjectTypes.h"

#include <array>
#include <memory>

namespace SimVt {

namespace {

using namespace TypeGroup;

// Builds one type's item list; list items name their count field.
class TLayout {
public:
  TLayout(uint8_t type, const char* name, uint8_t minVersion) {
    def_.type = type;
    def_.name = name;
    def_.minVersion = minVersion;
  }
  TLayout& field(const char* name, TFieldKind kind, uint8_t attributeId = 0, uint32_t maxValue = 0) {
    TItemDef item;
    item.name = name;
    item.kind = kind;
    item.size = sizeOf(kind);
    item.attributeId = attributeId;
    item.maxValue = maxValue;
    def_.items.push_back(item);
    return *this;
  }
  TLayout& u8(const char* name, uint8_t aid = 0, uint32_t maxValue = 0) { return field(name, TFieldKind::U8, aid, maxValue); }
  TLayout& u16(const char* name, uint8_t aid = 0) { return field(name, TFieldKind::U16, aid); }
  TLayout& u32(const char* name, uint8_t aid = 0) { return field(name, TFieldKind::U32, aid); }
  TLayout& i16(const char* name, uint8_t aid = 0) { return field(name, TFieldKind::I16, aid); }
  TLayout& i32(const char* name, uint8_t aid = 0) { return field(name, TFieldKind::I32, aid); }
  TLayout& f32(const char* name, uint8_t aid = 0) { return field(name, TFieldKind::F32, aid); }
  TLayout& colour(const char* name, uint8_t aid = 0) { return field(name, TFieldKind::Colour, aid); }
  TLayout& boolean(const char* name, uint8_t aid = 0) { return field(name, TFieldKind::Bool, aid, 1); }
  TLayout& ref(const char* name, uint8_t aid, TTypeSet types, bool nullable = true) {
    field(name, TFieldKind::Ref, aid);
    def_.items.back().refTypes = types;
    def_.items.back().nullable = nullable;
    return *this;
  }
  TLayout& readOnly() {
    def_.items.back().readOnly = true;
    return *this;
  }
  TLayout& count8(const char* name) { return field(name, TFieldKind::Count8); }
  TLayout& count16(const char* name) { return field(name, TFieldKind::Count16); }
  TLayout& count32(const char* name) { return field(name, TFieldKind::Count32); }
  TLayout& list(const char* name, TListKind kind, const char* countName, TTypeSet refTypes = 0) {
    TItemDef item;
    item.isList = true;
    item.name = name;
    item.list = kind;
    item.countItem = def_.find(countName);
    item.elementSize = elementSizeOf(kind);
    item.refTypes = refTypes;
    def_.items.push_back(item);
    return *this;
  }
  TLayout& children(TTypeSet types = 0) { return count8("objects").count8("macros").childList(types).macroList(); }
  TLayout& childList(TTypeSet types = 0) { return list("children", TListKind::Children, "objects", types); }
  TLayout& macroList() { return list("macro refs", TListKind::Macros, "macros"); }
  TLayout& macrosOnly() { return count8("macros").macroList(); }
  TTypeDef take() { return def_; }

private:
  static uint8_t sizeOf(TFieldKind kind) {
    switch (kind) {
      case TFieldKind::U16: case TFieldKind::I16: case TFieldKind::Ref: case TFieldKind::Count16: return 2;
      case TFieldKind::U32: case TFieldKind::I32: case TFieldKind::F32: case TFieldKind::Count32: return 4;
      default: return 1;
    }
  }
  static uint8_t elementSizeOf(TListKind kind) {
    switch (kind) {
      case TListKind::Children: return 6;
      case TListKind::Macros: case TListKind::Languages: case TListKind::Refs: return 2;
      case TListKind::Points: case TListKind::Colours: case TListKind::LanguagePairs: return 4;
      case TListKind::Labels: return 7;
      case TListKind::Bytes: return 1;
      case TListKind::CodePlanes: return 0;
    }
    return 0;
  }
  TTypeDef def_;
};

constexpr TTypeSet kFont = typeBit(23);
constexpr TTypeSet kLine = typeBit(24);
constexpr TTypeSet kFill = typeBit(25);
constexpr TTypeSet kNumber = typeBit(21);
constexpr TTypeSet kString = typeBit(22);
constexpr TTypeSet kListItems = kDesignator;  // what an input or output list may show

std::vector<TTypeDef> buildTable() {
  std::vector<TTypeDef> t;
  t.push_back(TLayout(0, "Working Set", 2).colour("background", 1).boolean("selectable", 2)
                  .ref("active mask", 3, typeBit(1) | typeBit(2), false)
                  .count8("objects").count8("macros").count8("languages").childList()
                  .macroList().list("language codes", TListKind::Languages, "languages").take());
  t.push_back(TLayout(1, "Data Mask", 2).colour("background", 1).ref("soft key mask", 2, typeBit(4)).children().take());
  t.push_back(TLayout(2, "Alarm Mask", 2).colour("background", 1).ref("soft key mask", 2, typeBit(4))
                  .u8("priority", 3, 2).u8("acoustic signal", 4, 3).children().take());
  t.push_back(TLayout(3, "Container", 2).u16("width", 1).u16("height", 2).boolean("hidden", 3).readOnly()
                  .children().take());
  t.push_back(TLayout(4, "Soft Key Mask", 2).colour("background", 1).count8("objects").count8("macros")
                  .list("keys", TListKind::Refs, "objects", typeBit(5) | typeBit(27) | typeBit(43))
                  .macroList().take());
  t.push_back(TLayout(5, "Key", 2).colour("background", 1).u8("key code", 2).children().take());
  t.push_back(TLayout(6, "Button", 2).u16("width", 1).u16("height", 2).colour("background", 3)
                  .colour("border colour", 4).u8("key code", 5).u8("options", 6).children().take());
  t.push_back(TLayout(7, "Input Boolean", 2).colour("background", 1).u16("width", 2).ref("foreground", 3, kFont)
                  .ref("variable", 4, kNumber).boolean("value").boolean("enabled").macrosOnly().take());
  t.push_back(TLayout(8, "Input String", 2).u16("width", 1).u16("height", 2).colour("background", 3)
                  .ref("font attributes", 4, kFont).ref("input attributes", 5, typeBit(26) | typeBit(38))
                  .u8("options", 6).ref("variable", 7, kString).u8("justification", 8).count8("length")
                  .list("value", TListKind::Bytes, "length").boolean("enabled").macrosOnly().take());
  t.push_back(TLayout(9, "Input Number", 2).u16("width", 1).u16("height", 2).colour("background", 3)
                  .ref("font attributes", 4, kFont).u8("options", 5).ref("variable", 6, kNumber).u32("value")
                  .u32("min", 7).u32("max", 8).i32("offset", 9).f32("scale", 10).u8("decimals", 11, 7)
                  .u8("format", 12, 1).u8("justification", 13).u8("options2", 14).macrosOnly().take());
  t.push_back(TLayout(10, "Input List", 2).u16("width", 1).u16("height", 2).ref("variable", 3, kNumber).u8("value")
                  .count8("items").u8("options", 4).count8("macros").list("list items", TListKind::Refs, "items", kListItems)
                  .macroList().take());
  t.push_back(TLayout(11, "Output String", 2).u16("width", 1).u16("height", 2).colour("background", 3)
                  .ref("font attributes", 4, kFont).u8("options", 5).ref("variable", 6, kString)
                  .u8("justification", 7).count16("length").list("value", TListKind::Bytes, "length")
                  .macrosOnly().take());
  t.push_back(TLayout(12, "Output Number", 2).u16("width", 1).u16("height", 2).colour("background", 3)
                  .ref("font attributes", 4, kFont).u8("options", 5).ref("variable", 6, kNumber).u32("value")
                  .i32("offset", 7).f32("scale", 8).u8("decimals", 9, 7).u8("format", 10, 1)
                  .u8("justification", 11).macrosOnly().take());
  t.push_back(TLayout(13, "Output Line", 2).ref("line attributes", 1, kLine).u16("width", 2).u16("height", 3)
                  .u8("line direction", 4, 1).macrosOnly().take());
  t.push_back(TLayout(14, "Output Rectangle", 2).ref("line attributes", 1, kLine).u16("width", 2).u16("height", 3)
                  .u8("line suppression", 4).ref("fill attributes", 5, kFill).macrosOnly().take());
  t.push_back(TLayout(15, "Output Ellipse", 2).ref("line attributes", 1, kLine).u16("width", 2).u16("height", 3)
                  .u8("ellipse type", 4, 3).u8("start angle", 5, 180).u8("end angle", 6, 180)
                  .ref("fill attributes", 7, kFill).macrosOnly().take());
  t.push_back(TLayout(16, "Output Polygon", 2).u16("width", 1).u16("height", 2).ref("line attributes", 3, kLine)
                  .ref("fill attributes", 4, kFill).u8("polygon type", 5, 3).count8("points").count8("macros")
                  .list("point list", TListKind::Points, "points").macroList().take());
  t.push_back(TLayout(17, "Output Meter", 2).u16("width", 1).colour("needle colour", 2).colour("border colour", 3)
                  .colour("arc and tick colour", 4).u8("options", 5).u8("ticks", 6).u8("start angle", 7, 180)
                  .u8("end angle", 8, 180).u16("min", 9).u16("max", 10).ref("variable", 11, kNumber).u16("value")
                  .macrosOnly().take());
  t.push_back(TLayout(18, "Output Linear Bar Graph", 2).u16("width", 1).u16("height", 2).colour("colour", 3)
                  .colour("target line colour", 4).u8("options", 5).u8("ticks", 6).u16("min", 7).u16("max", 8)
                  .ref("variable", 9, kNumber).u16("value").ref("target variable", 10, kNumber)
                  .u16("target value", 11).macrosOnly().take());
  t.push_back(TLayout(19, "Output Arched Bar Graph", 2).u16("width", 1).u16("height", 2).colour("colour", 3)
                  .colour("target line colour", 4).u8("options", 5).u8("start angle", 6, 180).u8("end angle", 7, 180)
                  .u16("bar width", 8).u16("min", 9).u16("max", 10).ref("variable", 11, kNumber).u16("value")
                  .ref("target variable", 12, kNumber).u16("target value", 13).macrosOnly().take());
  t.push_back(TLayout(20, "Picture Graphic", 2).u16("width", 1).u16("actual width").u16("actual height")
                  .u8("format", 0, 2).u8("options", 2).colour("transparency colour", 3).count32("data length")
                  .count8("macros").list("raw data", TListKind::Bytes, "data length").macroList().take());
  t.push_back(TLayout(21, "Number Variable", 2).u32("value").take());
  t.push_back(TLayout(22, "String Variable", 2).count16("length").list("value", TListKind::Bytes, "length").take());
  t.push_back(TLayout(23, "Font Attributes", 2).colour("font colour", 1).u8("font size", 2).u8("font type", 3)
                  .u8("font style", 4).macrosOnly().take());
  t.push_back(TLayout(24, "Line Attributes", 2).colour("line colour", 1).u8("line width", 2).u16("line art", 3)
                  .macrosOnly().take());
  t.push_back(TLayout(25, "Fill Attributes", 2).u8("fill type", 1, 3).colour("fill colour", 2)
                  .ref("fill pattern", 3, typeBit(20)).macrosOnly().take());
  t.push_back(TLayout(26, "Input Attributes", 2).u8("validation type", 1, 1).count8("length")
                  .list("validation string", TListKind::Bytes, "length").macrosOnly().take());
  t.push_back(TLayout(27, "Object Pointer", 2).ref("value", 0, kDrawable).take());
  t.push_back(TLayout(28, "Macro", 2).count16("length").list("commands", TListKind::Bytes, "length").take());
  t.push_back(TLayout(29, "Auxiliary Function", 2).colour("background", 1).u8("function type", 2).count8("objects")
                  .childList().take());
  t.push_back(TLayout(30, "Auxiliary Input", 2).colour("background", 1).u8("function type", 2).u8("input id", 3)
                  .count8("objects").childList().take());
  t.push_back(TLayout(31, "Auxiliary Function 2", 3).colour("background", 1).u8("function attributes", 2)
                  .count8("objects").childList().take());
  t.push_back(TLayout(32, "Auxiliary Input 2", 3).colour("background", 1).u8("function attributes", 2)
                  .count8("objects").childList().take());
  t.push_back(TLayout(33, "Auxiliary Control Designator Pointer", 3).u8("pointer type", 1, 3)
                  .ref("value", 2, typeBit(29) | typeBit(30) | typeBit(31) | typeBit(32)).take());
  t.push_back(TLayout(34, "Window Mask", 4).u8("width", 1).u8("height", 2).u8("window type", 3)
                  .colour("background", 4).u8("options", 5).ref("name", 6, typeBit(11) | typeBit(27))
                  .ref("window title", 7, typeBit(11) | typeBit(27)).ref("window icon", 8, kDesignator)
                  .count8("references").count8("objects").count8("macros")
                  .list("object references", TListKind::Refs, "references", kMaskContent).childList().macroList()
                  .take());
  t.push_back(TLayout(35, "Key Group", 4).u8("options", 1, 3).ref("name", 2, typeBit(11) | typeBit(27))
                  .ref("key group icon", 3, kDesignator).count8("objects").count8("macros")
                  .list("keys", TListKind::Refs, "objects", typeBit(5) | typeBit(27)).macroList().take());
  t.push_back(TLayout(36, "Graphics Context", 4).u16("viewport width", 1).u16("viewport height", 2)
                  .i16("viewport x", 3).i16("viewport y", 4).u16("canvas width", 5).u16("canvas height", 6)
                  .f32("viewport zoom", 7).i16("cursor x", 8).i16("cursor y", 9).colour("foreground", 10)
                  .colour("background", 11).ref("font attributes", 12, kFont).ref("line attributes", 13, kLine)
                  .ref("fill attributes", 14, kFill).u8("format", 15, 2).u8("options", 16)
                  .colour("transparency colour", 17).take());
  t.push_back(TLayout(37, "Output List", 4).u16("width", 1).u16("height", 2).ref("variable", 3, kNumber).u8("value")
                  .count8("items").count8("macros").list("list items", TListKind::Refs, "items", kListItems)
                  .macroList().take());
  t.push_back(TLayout(38, "Extended Input Attributes", 4).u8("validation type", 1, 1).count8("code planes")
                  .list("planes", TListKind::CodePlanes, "code planes").take());
  t.push_back(TLayout(39, "Colour Map", 4).count16("indexes").list("colour indexes", TListKind::Bytes, "indexes").take());
  t.push_back(TLayout(40, "Object Label Reference List", 4).count16("labels")
                  .list("labelled objects", TListKind::Labels, "labels").take());
  t.push_back(TLayout(41, "External Object Definition", 5).u8("options", 1).u32("name low").u32("name high")
                  .count8("objects").list("objects list", TListKind::Refs, "objects", kAny).take());
  t.push_back(TLayout(42, "External Reference NAME", 5).u8("options", 1).u32("name low").u32("name high").take());
  t.push_back(TLayout(43, "External Object Pointer", 5).ref("default object", 1, kDrawable)
                  .ref("external reference NAME", 2, typeBit(42)).u16("external object", 3).take());
  t.push_back(TLayout(44, "Animation", 6).u16("width", 1).u16("height", 2).u16("refresh interval", 3).u8("value", 4)
                  .boolean("enabled", 5).u8("first child", 6).u8("last child", 7).u8("default child", 8)
                  .u8("options", 9).children(kDesignator).take());
  t.push_back(TLayout(45, "Colour Palette", 6).u16("options", 1).count16("colours")
                  .list("palette", TListKind::Colours, "colours").take());
  t.push_back(TLayout(46, "Graphic Data", 6).u8("format", 0, 2).count32("length").list("data", TListKind::Bytes, "length").take());
  t.push_back(TLayout(47, "Working Set Special Controls", 6).ref("colour map", 1, typeBit(39))
                  .ref("colour palette", 2, typeBit(45)).count8("pairs")
                  .list("language pairs", TListKind::LanguagePairs, "pairs").take());
  t.push_back(TLayout(48, "Scaled Graphic", 6).u16("width", 1).u16("height", 2).u8("scale type", 3)
                  .u8("options", 4).ref("value", 5, typeBit(20) | typeBit(46)).macrosOnly().take());
  return t;
}

const std::vector<TTypeDef>& table() {
  static const std::vector<TTypeDef> types = buildTable();
  return types;
}

}  // namespace

int TTypeDef::find(const std::string& itemName) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == itemName) return static_cast<int>(i);
  return -1;
}

int TTypeDef::findAttribute(uint8_t attributeId) const {
  if (attributeId == 0) return -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].isList && items[i].attributeId == attributeId) return static_cast<int>(i);
  return -1;
}

bool TTypeDef::hasList(TListKind kind) const {
  for (const TItemDef& item : items)
    if (item.isList && item.list == kind) return true;
  return false;
}

const TTypeDef* typeDef(uint8_t type) {
  const std::vector<TTypeDef>& types = table();
  return type < types.size() ? &types[type] : nullptr;
}

std::string typeName(uint8_t type) {
  const TTypeDef* def = typeDef(type);
  return def ? def->name : "type " + std::to_string(type);
}

bool typeInVersion(uint8_t type, uint8_t vtVersion) {
  const TTypeDef* def = typeDef(type);
  return def != nullptr && def->minVersion <= vtVersion;
}

TTypeSet allowedChildren(uint8_t parentType) {
  switch (parentType) {
    case ObjType::WorkingSet:
    case ObjType::Key:
    case ObjType::Button:
    case ObjType::AuxFunction:
    case ObjType::AuxInput:
    case ObjType::AuxFunction2:
    case ObjType::AuxInput2:
    case ObjType::Animation:
      return kDesignator;
    case ObjType::DataMask:
    case ObjType::AlarmMask:
    case ObjType::WindowMask:
    case ObjType::Container:
      return kMaskContent;
    default:
      return 0;
  }
}

std::string eventName(uint8_t event) {
  static const std::array<const char*, 29> names = {
      "reserved", "On Activate", "On Deactivate", "On Show", "On Hide", "On Enable", "On Disable",
      "On Change Active Mask", "On Change Soft Key Mask", "On Change Attribute", "On Change Background Colour",
      "On Change Font Attributes", "On Change Line Attributes", "On Change Fill Attributes",
      "On Change Child Location", "On Change Size", "On Change Value", "On Change Priority", "On Change End Point",
      "On Input Field Selection", "On Input Field Deselection", "On ESC", "On Entry Of A Value",
      "On Entry Of A New Value", "On Key Press", "On Key Release", "On Change Child Position",
      "On Pointing Event Press", "On Pointing Event Release"};
  return event < names.size() ? names[event] : "event " + std::to_string(event);
}

}  // namespace SimVt
