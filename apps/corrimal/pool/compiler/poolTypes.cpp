// The record layouts of the object types the description uses, field by field as ISO 11783-6 version 4 orders them.
#include "apps/corrimal/pool/compiler/poolTypes.h"

namespace PoolCompiler {
namespace {

using K = FieldKind;

// Children allowed in masks, containers and the like (no inputs in keys, buttons and the designator).
const std::vector<uint8_t> kMaskChildren = {3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 27};
const std::vector<uint8_t> kOutputChildren = {3, 11, 12, 13, 14, 15, 17, 18, 19, 20, 27};
const std::vector<uint8_t> kFont = {23};
const std::vector<uint8_t> kLine = {24};
const std::vector<uint8_t> kFill = {25};
const std::vector<uint8_t> kNumberVar = {21};
const std::vector<uint8_t> kStringVar = {22};

const std::vector<TypeSpec>& specs() {
  static const std::vector<TypeSpec> table = {
      {0, "workingset", "Working Set",
       {{"background_colour", K::Colour, "white"}, {"selectable", K::Bool, "1"},
        {"active_mask", K::Ref, nullptr, {1, 2}}, {"", K::Children, nullptr}, {"", K::Macros, nullptr},
        {"", K::Languages, nullptr}},
       kOutputChildren},
      {1, "datamask", "Data Mask",
       {{"background_colour", K::Colour, "white"}, {"soft_key_mask", K::Ref, "none", {4}, true},
        {"", K::Children, nullptr}, {"", K::Macros, nullptr}},
       kMaskChildren},
      {2, "alarmmask", "Alarm Mask",
       {{"background_colour", K::Colour, "white"}, {"soft_key_mask", K::Ref, "none", {4}, true},
        {"priority", K::U8, "1"}, {"acoustic_signal", K::U8, "3"}, {"", K::Children, nullptr},
        {"", K::Macros, nullptr}},
       kMaskChildren},
      {3, "container", "Container",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr}, {"hidden", K::Bool, "0"},
        {"", K::Children, nullptr}, {"", K::Macros, nullptr}},
       kMaskChildren},
      {4, "softkeymask", "Soft Key Mask",
       {{"background_colour", K::Colour, "white"}, {"", K::Items, nullptr}, {"", K::Macros, nullptr}},
       {5, 27}},
      {5, "key", "Key",
       {{"background_colour", K::Colour, "white"}, {"key_code", K::U8, nullptr}, {"", K::Children, nullptr},
        {"", K::Macros, nullptr}},
       kOutputChildren},
      {6, "button", "Button",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr}, {"background_colour", K::Colour, "white"},
        {"border_colour", K::Colour, "black"}, {"key_code", K::U8, nullptr}, {"options", K::U8, "0"},
        {"", K::Children, nullptr}, {"", K::Macros, nullptr}},
       kOutputChildren},
      {7, "inputboolean", "Input Boolean",
       {{"background_colour", K::Colour, "white"}, {"width", K::U16, nullptr},
        {"foreground_colour", K::Ref, nullptr, kFont}, {"variable_reference", K::Ref, "none", kNumberVar, true},
        {"value", K::U8, "0"}, {"enabled", K::Bool, "1"}, {"", K::Macros, nullptr}},
       {}},
      {8, "inputstring", "Input String",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr}, {"background_colour", K::Colour, "white"},
        {"font_attributes", K::Ref, nullptr, kFont}, {"input_attributes", K::Ref, "none", {26}, true},
        {"options", K::U8, "0"}, {"variable_reference", K::Ref, "none", kStringVar, true},
        {"justification", K::U8, "0"}, {"value", K::StringLen8, nullptr}, {"enabled", K::Bool, "1"},
        {"", K::Macros, nullptr}},
       {}},
      {9, "inputnumber", "Input Number",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr}, {"background_colour", K::Colour, "white"},
        {"font_attributes", K::Ref, nullptr, kFont}, {"options", K::U8, "0"},
        {"variable_reference", K::Ref, "none", kNumberVar, true}, {"value", K::U32, "0"},
        {"min_value", K::I32, "0"}, {"max_value", K::I32, nullptr}, {"offset", K::I32, "0"},
        {"scale", K::F32, "1"}, {"number_of_decimals", K::U8, "0"}, {"format", K::U8, "0"},
        {"justification", K::U8, "2"}, {"options2", K::U8, "1"}, {"", K::Macros, nullptr}},
       {}},
      {10, "inputlist", "Input List",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr},
        {"variable_reference", K::Ref, "none", kNumberVar, true}, {"value", K::U8, "0"}, {"", K::Items, nullptr},
        {"options", K::U8, "1"}, {"", K::Macros, nullptr}},
       kOutputChildren},
      {11, "outputstring", "Output String",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr}, {"background_colour", K::Colour, "white"},
        {"font_attributes", K::Ref, nullptr, kFont}, {"options", K::U8, "0"},
        {"variable_reference", K::Ref, "none", kStringVar, true}, {"justification", K::U8, "0"},
        {"value", K::StringLen16, nullptr}, {"", K::Macros, nullptr}},
       {}},
      {12, "outputnumber", "Output Number",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr}, {"background_colour", K::Colour, "white"},
        {"font_attributes", K::Ref, nullptr, kFont}, {"options", K::U8, "0"},
        {"variable_reference", K::Ref, "none", kNumberVar, true}, {"value", K::U32, "0"}, {"offset", K::I32, "0"},
        {"scale", K::F32, "1"}, {"number_of_decimals", K::U8, "0"}, {"format", K::U8, "0"},
        {"justification", K::U8, "2"}, {"", K::Macros, nullptr}},
       {}},
      {13, "outputline", "Output Line",
       {{"line_attributes", K::Ref, nullptr, kLine}, {"width", K::U16, nullptr}, {"height", K::U16, nullptr},
        {"line_direction", K::U8, "0"}, {"", K::Macros, nullptr}},
       {}},
      {14, "outputrectangle", "Output Rectangle",
       {{"line_attributes", K::Ref, nullptr, kLine}, {"width", K::U16, nullptr}, {"height", K::U16, nullptr},
        {"line_suppression", K::U8, "0"}, {"fill_attributes", K::Ref, "none", kFill, true},
        {"", K::Macros, nullptr}},
       {}},
      {15, "outputellipse", "Output Ellipse",
       {{"line_attributes", K::Ref, nullptr, kLine}, {"width", K::U16, nullptr}, {"height", K::U16, nullptr},
        {"ellipse_type", K::U8, "0"}, {"start_angle", K::U8, "0"}, {"end_angle", K::U8, "0"},
        {"fill_attributes", K::Ref, "none", kFill, true}, {"", K::Macros, nullptr}},
       {}},
      {17, "outputmeter", "Output Meter",
       {{"width", K::U16, nullptr}, {"needle_colour", K::Colour, "black"}, {"border_colour", K::Colour, "black"},
        {"arc_and_tick_colour", K::Colour, "black"}, {"options", K::U8, "0"}, {"number_of_ticks", K::U8, "0"},
        {"start_angle", K::U8, "0"}, {"end_angle", K::U8, "180"}, {"min_value", K::U16, "0"},
        {"max_value", K::U16, nullptr}, {"variable_reference", K::Ref, "none", kNumberVar, true},
        {"value", K::U16, "0"}, {"", K::Macros, nullptr}},
       {}},
      {18, "outputlinearbargraph", "Output Linear Bar Graph",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr}, {"colour", K::Colour, "black"},
        {"target_line_colour", K::Colour, "black"}, {"options", K::U8, "0"}, {"number_of_ticks", K::U8, "0"},
        {"min_value", K::U16, "0"}, {"max_value", K::U16, nullptr},
        {"variable_reference", K::Ref, "none", kNumberVar, true}, {"value", K::U16, "0"},
        {"target_value_variable_reference", K::Ref, "none", kNumberVar, true}, {"target_value", K::U16, "0"},
        {"", K::Macros, nullptr}},
       {}},
      {19, "outputarchedbargraph", "Output Arched Bar Graph",
       {{"width", K::U16, nullptr}, {"height", K::U16, nullptr}, {"colour", K::Colour, "black"},
        {"target_line_colour", K::Colour, "black"}, {"options", K::U8, "0"}, {"start_angle", K::U8, "0"},
        {"end_angle", K::U8, "180"}, {"bar_graph_width", K::U16, "10"}, {"min_value", K::U16, "0"},
        {"max_value", K::U16, nullptr}, {"variable_reference", K::Ref, "none", kNumberVar, true},
        {"value", K::U16, "0"}, {"target_value_variable_reference", K::Ref, "none", kNumberVar, true},
        {"target_value", K::U16, "0"}, {"", K::Macros, nullptr}},
       {}},
      {20, "picturegraphic", "Picture Graphic",
       {{"width", K::U16, nullptr}, {"actual_width", K::U16, nullptr}, {"actual_height", K::U16, nullptr},
        {"format", K::U8, "0"}, {"options", K::U8, "0"}, {"transparency_colour", K::Colour, "white"},
        {"", K::RawData, nullptr}, {"", K::Macros, nullptr}},
       {}},
      {21, "numbervariable", "Number Variable", {{"value", K::U32, "0"}}, {}},
      {22, "stringvariable", "String Variable", {{"value", K::StringLen16, nullptr}}, {}},
      {23, "fontattributes", "Font Attributes",
       {{"font_colour", K::Colour, "black"}, {"font_size", K::U8, nullptr}, {"font_type", K::U8, "0"},
        {"font_style", K::U8, "0"}, {"", K::Macros, nullptr}},
       {}},
      {24, "lineattributes", "Line Attributes",
       {{"line_colour", K::Colour, "black"}, {"line_width", K::U8, "1"}, {"line_art", K::U16, "0xFFFF"},
        {"", K::Macros, nullptr}},
       {}},
      {25, "fillattributes", "Fill Attributes",
       {{"fill_type", K::U8, "2"}, {"fill_colour", K::Colour, "white"},
        {"fill_pattern", K::Ref, "none", {20}, true}, {"", K::Macros, nullptr}},
       {}},
      {26, "inputattributes", "Input Attributes",
       {{"validation_type", K::U8, "0"}, {"validation_string", K::StringLen8, ""}, {"", K::Macros, nullptr}},
       {}},
      {27, "objectpointer", "Object Pointer", {{"value", K::Ref, "none", {}, true}}, {}},
  };
  return table;
}

}  // namespace

const TypeSpec* typeByElement(const std::string& element) {
  for (const TypeSpec& spec : specs())
    if (element == spec.element) return &spec;
  return nullptr;
}

const TypeSpec* typeByNumber(uint8_t type) {
  for (const TypeSpec& spec : specs())
    if (spec.type == type) return &spec;
  return nullptr;
}

const char* typeName(uint8_t type) {
  const TypeSpec* spec = typeByNumber(type);
  return spec ? spec->isoName : "unknown type";
}

const char* forbiddenTypeReason(const std::string& element) {
  struct Forbidden {
    const char* element;
    const char* reason;
  };
  static const Forbidden table[] = {
      {"outputpolygon", "Output Polygon is left out: VTs below version 4 may not draw it"},
      {"macro", "the design has no macros of its own: all 256 macro ids stay free for the program"},
      {"auxiliaryfunction", "auxiliary objects are not part of this design"},
      {"auxiliaryinput", "auxiliary objects are not part of this design"},
      {"auxiliaryfunction2", "Auxiliary Function type 2 needs VT version 3"},
      {"auxiliaryinput2", "Auxiliary Input type 2 needs VT version 3"},
      {"auxiliarycontroldesignatorobjectpointer", "needs VT version 3"},
      {"windowmask", "Window Mask needs VT version 4 and the pool library has no class for it"},
      {"keygroup", "Key Group needs VT version 4 and this system's type 35 is the Colour Map"},
      {"colourmap", "Colour Map needs VT version 4"},
      {"graphicscontext", "Graphics Context needs VT version 4"},
      {"outputlist", "Output List needs VT version 4"},
      {"extendedinputattributes", "Extended Input Attributes need VT version 4"},
      {"objectlabelreferencelist", "needs VT version 4"},
      {"externalobjectdefinition", "needs VT version 5"},
      {"externalreferencename", "needs VT version 5"},
      {"externalobjectpointer", "needs VT version 5"},
      {"animation", "needs VT version 5"},
      {"colourpalette", "needs VT version 6"},
      {"graphicdata", "needs VT version 6"},
      {"workingsetspecialcontrols", "needs VT version 6"},
      {"scaledgraphic", "needs VT version 6"},
  };
  for (const Forbidden& f : table)
    if (element == f.element) return f.reason;
  return nullptr;
}

int fontCellWidth(int code) {
  static const int w[] = {6, 8, 8, 12, 16, 16, 24, 32, 32, 48, 64, 64, 96, 128, 128};
  return code >= 0 && code <= 14 ? w[code] : 6;
}
int fontCellHeight(int code) {
  static const int h[] = {8, 8, 12, 16, 16, 24, 32, 32, 48, 64, 64, 96, 128, 128, 192};
  return code >= 0 && code <= 14 ? h[code] : 8;
}

}  // namespace PoolCompiler
