// Text form of an object: fields by their layout's names, lists by element kind.
#include "sim/vt/pool/vtDump.h"

#include <cstdio>

namespace SimVt {

namespace {

std::string quoted(const uint8_t* p, uint32_t n) {
  std::string out = "\"";
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string hexBytes(const uint8_t* p, uint32_t n) {
  if (n > 32) return "<" + std::to_string(n) + " bytes>";
  std::string out = "<";
  char hex[4];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", p[i]);
    out += hex;
  }
  return out + ">";
}

std::string ref(uint16_t id) { return id == 0xFFFF ? "none" : std::to_string(id); }

std::string listText(const TPoolObject& o, size_t item) {
  const TItemDef& def = o.def().items[item];
  const uint32_t count = o.view.count[item];
  const uint8_t* base = o.bytes.data() + o.view.offset[item];
  if (def.list == TListKind::Bytes) {
    const bool text = def.name == "value" || def.name == "validation string";
    return text ? quoted(base, o.view.size[item]) : hexBytes(base, o.view.size[item]);
  }
  if (def.list == TListKind::CodePlanes) return "<" + std::to_string(count) + " planes>";
  std::string out = "[";
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = o.element(def.name.c_str(), i);
    if (i) out += ' ';
    char text[64];
    switch (def.list) {
      case TListKind::Children:
        std::snprintf(text, sizeof text, "%u@%d,%d", readU16(e), static_cast<int16_t>(readU16(e + 2)),
                      static_cast<int16_t>(readU16(e + 4)));
        out += text;
        break;
      case TListKind::Macros: out += eventName(e[0]) + ":" + std::to_string(e[1]); break;
      case TListKind::Languages: out += std::string(reinterpret_cast<const char*>(e), 2); break;
      case TListKind::LanguagePairs:
        out += std::string(reinterpret_cast<const char*>(e), 2) + "-" + std::string(reinterpret_cast<const char*>(e + 2), 2);
        break;
      case TListKind::Points:
        std::snprintf(text, sizeof text, "%d,%d", static_cast<int16_t>(readU16(e)), static_cast<int16_t>(readU16(e + 2)));
        out += text;
        break;
      case TListKind::Refs: out += ref(readU16(e)); break;
      case TListKind::Labels:
        out += std::to_string(readU16(e)) + ":" + ref(readU16(e + 2)) + "/" + std::to_string(e[4]) + "/" + ref(readU16(e + 5));
        break;
      case TListKind::Colours:
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", e[0], e[1], e[2], e[3]);
        out += text;
        break;
      default: break;
    }
  }
  return out + "]";
}

}  // namespace

std::string dumpObject(const TPoolObject& o) {
  std::string out = std::to_string(o.id()) + " " + o.def().name + ":";
  for (size_t i = 0; i < o.def().items.size(); ++i) {
    const TItemDef& def = o.def().items[i];
    if (!def.isList && (def.kind == TFieldKind::Count8 || def.kind == TFieldKind::Count16 || def.kind == TFieldKind::Count32))
      continue;
    out += " " + def.name + "=";
    out += def.isList ? listText(o, i) : fieldText(o.bytes.data(), o.view, static_cast<int>(i));
  }
  return out;
}

}  // namespace SimVt
