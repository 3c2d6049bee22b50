// The test VT's knowledge of object records: every object type of VT versions 2 to 6 with its record layout, attribute ids and reference rules, as a VT reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SimVt {

// Sets of object types (bit n = type n).
using TTypeSet = uint64_t;
constexpr TTypeSet typeBit(int type) { return type >= 0 && type < 64 ? TTypeSet(1) << type : 0; }

namespace ObjType {
enum : uint8_t {
  WorkingSet = 0, DataMask = 1, AlarmMask = 2, Container = 3, SoftKeyMask = 4, Key = 5, Button = 6,
  InputBoolean = 7, InputString = 8, InputNumber = 9, InputList = 10, OutputString = 11, OutputNumber = 12,
  OutputLine = 13, OutputRectangle = 14, OutputEllipse = 15, OutputPolygon = 16, OutputMeter = 17,
  LinearBarGraph = 18, ArchedBarGraph = 19, PictureGraphic = 20, NumberVariable = 21, StringVariable = 22,
  FontAttributes = 23, LineAttributes = 24, FillAttributes = 25, InputAttributes = 26, ObjectPointer = 27,
  Macro = 28, AuxFunction = 29, AuxInput = 30, AuxFunction2 = 31, AuxInput2 = 32, AuxControlPointer = 33,
  WindowMask = 34, KeyGroup = 35, GraphicsContext = 36, OutputList = 37, ExtendedInputAttributes = 38,
  ColourMap = 39, ObjectLabelList = 40, ExternalObjectDefinition = 41, ExternalReferenceName = 42,
  ExternalObjectPointer = 43, Animation = 44, ColourPalette = 45, GraphicData = 46, SpecialControls = 47,
  ScaledGraphic = 48,
};
constexpr int kCount = 49;
}  // namespace ObjType

enum class TFieldKind : uint8_t { U8, U16, U32, I16, I32, F32, Colour, Bool, Ref, Count8, Count16, Count32 };

// What follows a count: elements of a fixed size, or the EIA's nested code planes.
enum class TListKind : uint8_t {
  Children,    // 6 bytes: object id, x, y (signed)
  Macros,      // 2 bytes: event id, macro id
  Languages,   // 2 bytes: language code
  Points,      // 4 bytes: x, y
  Refs,        // 2 bytes: object id
  Bytes,       // 1 byte each: text, raw picture data, macro commands, colour indexes
  Labels,      // 7 bytes: labelled object, string variable, font type, graphic representation
  CodePlanes,  // per plane: number, range count, ranges of 4 bytes
  Colours,     // 4 bytes: a palette entry
  LanguagePairs,  // 4 bytes: language code, country code
};

struct TItemDef {
  bool isList = false;
  std::string name;
  // Fields.
  TFieldKind kind = TFieldKind::U8;
  uint8_t size = 1;
  uint8_t attributeId = 0;  // the id of Change Attribute and Get Attribute Value, 0 = none
  bool readOnly = false;    // an attribute that only Get Attribute Value reads
  uint32_t maxValue = 0;    // checked when not 0 (unsigned fields)
  // References (fields of kind Ref and lists of kind Refs): the types they may name.
  TTypeSet refTypes = 0;
  bool nullable = true;     // 0xFFFF (no object) allowed
  // Lists.
  TListKind list = TListKind::Bytes;
  int countItem = -1;       // index of the count field
  uint8_t elementSize = 0;
};

struct TTypeDef {
  uint8_t type = 0;
  std::string name;
  uint8_t minVersion = 2;
  std::vector<TItemDef> items;
  // Index of an item by name; -1 when the type has no such item.
  int find(const std::string& itemName) const;
  int findAttribute(uint8_t attributeId) const;
  bool hasList(TListKind kind) const;
};

// The definition of a type, or null for a type no version defines.
const TTypeDef* typeDef(uint8_t type);
// The object type's name ("Output Number"), "type N" for an unknown one.
std::string typeName(uint8_t type);
// True when a VT of that version knows the type.
bool typeInVersion(uint8_t type, uint8_t vtVersion);

// Groups used by the reference rules.
namespace TypeGroup {
constexpr TTypeSet kOutputFields = typeBit(11) | typeBit(12) | typeBit(37);
constexpr TTypeSet kInputFields = typeBit(7) | typeBit(8) | typeBit(9) | typeBit(10);
constexpr TTypeSet kShapes = typeBit(13) | typeBit(14) | typeBit(15) | typeBit(16);
constexpr TTypeSet kGraphics = typeBit(17) | typeBit(18) | typeBit(19);
constexpr TTypeSet kPictures = typeBit(20) | typeBit(48);
// What a key, a button, a working-set designator or an auxiliary designator may show.
constexpr TTypeSet kDesignator = kOutputFields | kShapes | kGraphics | kPictures | typeBit(3) | typeBit(27) |
                                 typeBit(36) | typeBit(43) | typeBit(44);
// What a data mask, alarm mask or window mask may hold.
constexpr TTypeSet kMaskContent = kDesignator | kInputFields | typeBit(6);
// Every object that is drawn inside a parent (the loose rule).
constexpr TTypeSet kDrawable = kMaskContent | typeBit(5) | typeBit(29) | typeBit(30) | typeBit(31) | typeBit(32);
constexpr TTypeSet kAny = ~TTypeSet(0);
}  // namespace TypeGroup

// The types a child list of a parent of that type may name (the strict rule; a Container takes
// the rule of where it is used, checked by the pool checker).
TTypeSet allowedChildren(uint8_t parentType);

// ISO 11783-6 event ids of macro references.
std::string eventName(uint8_t event);

}  // namespace SimVt
