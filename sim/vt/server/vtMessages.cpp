// The message table: each function code with its name, version, minimum length and a field list ("name@offset:size") that the log prints.
#include "sim/vt/server/vtMessages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace SimVt {

namespace {

struct TEntry {
  TMessageSpec spec;
  // Fields: "name@offset:width", width 1, 2, 4, s2 (signed), L (7-character label), T2 (text whose
  // 16-bit length sits at the offset, the text after it) or T1 (8-bit length).
  const char* fields;
};

const TEntry kTable[] = {
    {{0, "Soft Key Activation response", 2, 8}, "code@1:1 object@2:2 parent@4:2 key@6:1"},
    {{1, "Button Activation response", 2, 8}, "code@1:1 object@2:2 parent@4:2 key@6:1"},
    {{2, "Pointing Event response", 2, 8}, "x@1:2 y@3:2"},
    {{3, "VT Select Input Object response", 2, 8}, "object@1:2"},
    {{4, "VT ESC response", 2, 8}, "object@1:2"},
    {{5, "VT Change Numeric Value response", 2, 8}, "object@1:2 value@4:4"},
    {{6, "VT Change Active Mask response", 2, 8}, "mask@1:2"},
    {{7, "VT Change Soft Key Mask response", 2, 8}, "mask@1:2 softkeys@3:2"},
    {{8, "VT Change String Value response", 2, 8}, "object@3:2"},
    {{17, "Object Pool Transfer", 2, 1}, ""},
    {{18, "End of Object Pool", 2, 1}, ""},
    {{146, "ESC", 2, 1}, ""},
    {{160, "Hide/Show Object", 2, 4}, "object@1:2 show@3:1"},
    {{161, "Enable/Disable Object", 2, 4}, "object@1:2 enable@3:1"},
    {{162, "Select Input Object", 2, 4}, "object@1:2 option@3:1"},
    {{163, "Control Audio Signal", 2, 8}, "activations@1:1 frequency@2:2 on@4:2 off@6:2"},
    {{164, "Set Audio Volume", 2, 2}, "volume@1:1"},
    {{165, "Change Child Location", 2, 7}, "parent@1:2 object@3:2 dx@5:1 dy@6:1"},
    {{166, "Change Size", 2, 7}, "object@1:2 width@3:2 height@5:2"},
    {{167, "Change Background Colour", 2, 4}, "object@1:2 colour@3:1"},
    {{168, "Change Numeric Value", 2, 8}, "object@1:2 value@4:4"},
    {{169, "Change End Point", 2, 8}, "object@1:2 width@3:2 height@5:2 direction@7:1"},
    {{170, "Change Font Attributes", 2, 7}, "object@1:2 colour@3:1 size@4:1 type@5:1 style@6:1"},
    {{171, "Change Line Attributes", 2, 7}, "object@1:2 colour@3:1 width@4:1 art@5:2"},
    {{172, "Change Fill Attributes", 2, 7}, "object@1:2 type@3:1 colour@4:1 pattern@5:2"},
    {{173, "Change Active Mask", 2, 5}, "workingset@1:2 mask@3:2"},
    {{174, "Change Soft Key Mask", 2, 6}, "type@1:1 mask@2:2 softkeys@4:2"},
    {{175, "Change Attribute", 2, 8}, "object@1:2 attribute@3:1 value@4:4"},
    {{176, "Change Priority", 2, 4}, "object@1:2 priority@3:1"},
    {{177, "Change List Item", 2, 6}, "list@1:2 index@3:1 object@4:2"},
    {{178, "Delete Object Pool", 2, 1}, ""},
    {{179, "Change String Value", 2, 5}, "object@1:2 text@3:T2"},
    {{180, "Change Child Position", 3, 9}, "parent@1:2 object@3:2 x@5:s2 y@7:s2"},
    {{181, "Change Object Label", 4, 8}, "object@1:2 string@3:2 fonttype@5:1 graphic@6:2"},
    {{182, "Change Polygon Point", 4, 8}, "object@1:2 index@3:1 x@4:s2 y@6:s2"},
    {{183, "Change Polygon Scale", 4, 7}, "object@1:2 width@3:2 height@5:2"},
    {{184, "Graphics Context", 4, 4}, "object@1:2 subcommand@3:1"},
    {{185, "Get Attribute Value", 4, 4}, "object@1:2 attribute@3:1"},
    {{186, "Select Colour Map", 4, 3}, "object@1:2"},
    {{187, "Identify VT", 4, 1}, ""},
    {{188, "Execute Extended Macro", 5, 3}, "object@1:2"},
    {{189, "Lock/Unlock Mask", 4, 6}, "command@1:1 mask@2:2 timeout@4:2"},
    {{190, "Execute Macro", 4, 2}, "macro@1:1"},
    {{192, "Get Memory", 2, 6}, "memory@2:4"},
    {{194, "Get Number of Soft Keys", 2, 1}, ""},
    {{195, "Get Text Font Data", 2, 1}, ""},
    {{199, "Get Hardware", 2, 1}, ""},
    {{200, "Get Supported Widechar", 4, 1}, ""},
    {{201, "Get Window Mask Data", 4, 1}, ""},
    {{202, "Get Supported Objects", 4, 1}, ""},
    {{208, "Store Version", 2, 8}, "label@1:L"},
    {{209, "Load Version", 2, 8}, "label@1:L"},
    {{210, "Delete Version", 2, 8}, "label@1:L"},
    {{223, "Get Versions", 2, 1}, ""},
    {{255, "Working Set Maintenance", 2, 3}, "bitmask@1:1 version@2:1"},
};

const TEntry* entry(uint8_t code) {
  for (const TEntry& e : kTable)
    if (e.spec.code == code) return &e;
  return nullptr;
}

std::string labelText(const uint8_t* p) {
  std::string out = "'";
  for (int i = 0; i < 7; ++i) out += p[i] >= 0x20 && p[i] < 0x7F ? static_cast<char>(p[i]) : '?';
  return out + "'";
}

}  // namespace

const TMessageSpec* messageSpec(uint8_t code) {
  const TEntry* e = entry(code);
  return e ? &e->spec : nullptr;
}

bool isPacedCommand(uint8_t code) { return code == 146 || (code >= 160 && code <= 180) || code == 182 || code == 183; }

TParsedMessage parseMessage(const uint8_t* data, size_t length) {
  TParsedMessage m;
  if (length == 0) return m;
  const TEntry* e = entry(data[0]);
  if (e == nullptr) {
    m.fields = "length=" + std::to_string(length);
    return m;
  }
  m.spec = &e->spec;
  m.complete = length >= e->spec.minLength;
  std::ostringstream out;
  if (data[0] == Fc::ObjectPoolTransfer) out << "bytes=" << length - 1;
  std::istringstream fields(e->fields);
  std::string field;
  while (fields >> field) {
    const size_t at = field.find('@'), colon = field.find(':');
    const std::string name = field.substr(0, at);
    const size_t offset = static_cast<size_t>(std::atoi(field.substr(at + 1, colon - at - 1).c_str()));
    const std::string width = field.substr(colon + 1);
    if (out.tellp() > 0) out << ' ';
    if (width == "L") {
      if (offset + 7 > length) break;
      out << name << '=' << labelText(data + offset);
    } else if (width == "T2") {
      if (offset + 2 > length) break;
      const size_t n = static_cast<size_t>(data[offset] | data[offset + 1] << 8);
      const size_t have = length - offset - 2 < n ? length - offset - 2 : n;
      out << "length=" << n << ' ' << name << "='";
      for (size_t i = 0; i < have && i < 64; ++i) {
        const uint8_t c = data[offset + 2 + i];
        out << (c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
      }
      out << (have > 64 ? "...'" : "'");
      if (have < n) m.complete = false;
    } else {
      const bool isSigned = width[0] == 's';
      const size_t size = static_cast<size_t>(std::atoi(width.c_str() + (isSigned ? 1 : 0)));
      if (offset + size > length) break;
      uint32_t v = 0;
      for (size_t i = 0; i < size; ++i) v |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
      out << name << '=';
      if (isSigned) out << static_cast<int16_t>(v);
      else out << v;
    }
  }
  m.fields = out.str();
  return m;
}

}  // namespace SimVt
