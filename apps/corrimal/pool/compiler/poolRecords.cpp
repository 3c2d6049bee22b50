// Writes each object's record from its attributes, marks the soft-key area and converts texts to code pages.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolPictures.h"
#include "apps/corrimal/pool/compiler/poolTypes.h"

namespace PoolCompiler {
namespace {

class Writer {
public:
  void u8(uint64_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(uint64_t v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
  void u32(uint64_t v) { u16(v & 0xFFFF); u16((v >> 16) & 0xFFFF); }
  std::vector<uint8_t> bytes;
};

int64_t fieldValue(const Object& o, const FieldSpec& f, int64_t min, int64_t max) {
  const Attribute* a = o.attr(f.name);
  if (a) return parseNumber(*a, min, max);
  if (!f.defaultValue) throw DescriptionError{o.where, std::string("<") + o.element + "> needs " + f.name};
  return parseNumber(Attribute{f.defaultValue, o.where}, min, max);
}

std::string stringValue(const Object& o, const FieldSpec& f, size_t maxLength) {
  const Attribute* a = o.attr(f.name);
  const std::string utf8 = a ? a->value : (f.defaultValue ? f.defaultValue : "");
  std::string latin;
  if (!toCodePage(utf8, 0, latin))
    throw DescriptionError{a ? a->where : o.where, "\"" + utf8 + "\" has characters outside ISO 8859-1"};
  std::string out;
  for (size_t i = 0; i < latin.size(); ++i) {
    // "\n" in the description stands for the line break the VT knows, CR LF.
    if (latin[i] == '\\' && i + 1 < latin.size() && latin[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += latin[i];
    }
  }
  if (out.size() > maxLength)
    throw DescriptionError{a ? a->where : o.where, "text of " + std::to_string(out.size()) + " bytes: at most " +
                                                        std::to_string(maxLength) + " fit"};
  // An Output String with a length attribute reserves room for a longer text written at run time.
  return out;
}

std::vector<uint8_t> encode(const Object& o) {
  const TypeSpec* spec = typeByNumber(o.type);
  std::set<std::string> known = {"length"};
  for (const FieldSpec& f : spec->fields)
    if (*f.name) known.insert(f.name);
  for (const auto& [key, attribute] : o.attributes)
    if (!known.count(key)) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
      throw DescriptionError{attribute.where, "<" + o.element + "> has no attribute " + key + " (it has " + list + ")"};
    }
  if (o.attr("length") && o.type != 11 && o.type != 22 && o.type != 8)
    throw DescriptionError{o.attr("length")->where, "length belongs to strings"};

  Writer w;
  w.u16(o.id);
  w.u8(o.type);
  std::vector<uint8_t> raw;
  std::vector<uint8_t> tail;  // lists written after the fixed part
  Writer lists;
  for (const FieldSpec& f : spec->fields) {
    switch (f.kind) {
      case FieldKind::U8: w.u8(static_cast<uint64_t>(fieldValue(o, f, 0, 255))); break;
      case FieldKind::Bool: w.u8(static_cast<uint64_t>(fieldValue(o, f, 0, 1))); break;
      case FieldKind::Colour: w.u8(static_cast<uint64_t>(fieldValue(o, f, 0, 255))); break;
      case FieldKind::U16: w.u16(static_cast<uint64_t>(fieldValue(o, f, 0, 65535))); break;
      case FieldKind::I16: w.u16(static_cast<uint64_t>(fieldValue(o, f, -32768, 32767))); break;
      case FieldKind::U32: w.u32(static_cast<uint64_t>(fieldValue(o, f, 0, 4294967295LL))); break;
      case FieldKind::I32: w.u32(static_cast<uint64_t>(fieldValue(o, f, INT32_MIN, INT32_MAX))); break;
      case FieldKind::Ref: w.u16(static_cast<uint64_t>(fieldValue(o, f, 0, 65535))); break;
      case FieldKind::F32: {
        const Attribute* a = o.attr(f.name);
        const std::string text = a ? a->value : f.defaultValue;
        char* stop = nullptr;
        const float value = std::strtof(text.c_str(), &stop);
        if (text.empty() || *stop != '\0') throw DescriptionError{a ? a->where : o.where, "not a number: " + text};
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        w.u32(bits);
        break;
      }
      case FieldKind::StringLen8:
      case FieldKind::StringLen16: {
        const size_t max = f.kind == FieldKind::StringLen8 ? 255 : 65535;
        std::string value = stringValue(o, f, max);
        if (const Attribute* length = o.attr("length")) {
          const size_t room = static_cast<size_t>(parseNumber(*length, 0, static_cast<int64_t>(max)));
          if (room < value.size()) throw DescriptionError{length->where, "length is shorter than the value"};
          value.resize(room, ' ');
        }
        f.kind == FieldKind::StringLen8 ? w.u8(value.size()) : w.u16(value.size());
        for (char c : value) w.u8(static_cast<uint8_t>(c));
        break;
      }
      case FieldKind::Children:
        if (o.children.size() > 255) throw DescriptionError{o.where, "more than 255 children"};
        w.u8(o.children.size());
        for (const ChildRef& c : o.children) {
          if (c.x < -32768 || c.x > 32767 || c.y < -32768 || c.y > 32767)
            throw DescriptionError{c.where, "position outside the 16-bit range"};
          lists.u16(c.id);
          lists.u16(static_cast<uint16_t>(static_cast<int16_t>(c.x)));
          lists.u16(static_cast<uint16_t>(static_cast<int16_t>(c.y)));
        }
        break;
      case FieldKind::Items:
        if (o.children.size() > 255) throw DescriptionError{o.where, "more than 255 entries"};
        w.u8(o.children.size());
        for (const ChildRef& c : o.children) lists.u16(c.id);
        break;
      case FieldKind::Macros: w.u8(0); break;
      case FieldKind::Languages:
        w.u8(o.languages.size());
        break;
      case FieldKind::RawData: {
        const int width = static_cast<int>(parseNumber(o.attributes.at("actual_width"), 1, 65535));
        const int height = static_cast<int>(parseNumber(o.attributes.at("actual_height"), 1, 65535));
        if (!o.hasText) throw DescriptionError{o.where, "a picture graphic needs a <draw>"};
        raw = packMonochrome(drawPicture(width, height, o.text, o.where));
        w.u32(raw.size());
        break;
      }
    }
  }
  // Picture data sits between the fixed part and the macros; the other lists follow the fixed part.
  w.bytes.insert(w.bytes.end(), raw.begin(), raw.end());
  w.bytes.insert(w.bytes.end(), lists.bytes.begin(), lists.bytes.end());
  for (uint16_t code : o.languages) w.u16(code);
  return w.bytes;
}

}  // namespace

void encodeRecords(Description& d, Errors& errors) {
  for (auto& o : d.objects) {
    try {
      if (o->type == 20) {
        if (!o->attr("actual_width") || !o->attr("actual_height"))
          throw DescriptionError{o->where, "a picture graphic needs actual_width and actual_height"};
        if (o->attr("format") && parseNumber(*o->attr("format"), 0, 255) != 0)
          throw DescriptionError{o->attr("format")->where, "pictures are drawn monochrome (format 0)"};
      }
      o->record = encode(*o);
    } catch (const DescriptionError& e) {
      errors.push_back(e);
    }
  }
}

void markSoftKeyArea(Description& d) {
  // referrers[id] = objects that show or use it; a working set's active mask and a mask's
  // soft-key mask do not count, they do not draw the object inside themselves.
  std::map<uint16_t, std::vector<const Object*>> referrers;
  for (const auto& o : d.objects) {
    for (const ChildRef& c : o->children) referrers[c.id].push_back(o.get());
    for (const auto& [key, a] : o->attributes) {
      if (key == "active_mask" || key == "soft_key_mask") continue;
      const TypeSpec* spec = typeByNumber(o->type);
      for (const FieldSpec& f : spec->fields)
        if (f.kind == FieldKind::Ref && key == f.name) {
          char* stop = nullptr;
          const long id = std::strtol(a.value.c_str(), &stop, 0);
          if (*stop == '\0' && id >= 0 && id < 65535) referrers[static_cast<uint16_t>(id)].push_back(o.get());
        }
    }
  }
  // An object belongs to the soft-key area when everything that shows or uses it does (greatest
  // fixed point: everything may be in the area until a referrer outside it says no). An object
  // that nothing shows or uses (a spare picture, a pointer's other target) constrains nothing:
  // it belongs to the area in which the description lists it, that is after the area's first
  // object or before it.
  auto forced = [](const Object& o) { return o.type == 0 || o.type == 4 || o.type == 5; };
  auto mask = [](const Object& o) { return o.type == 1 || o.type == 2; };  // never in the area
  auto isFree = [&](const Object& o) { return !forced(o) && !mask(o) && referrers[o.id].empty(); };
  auto settle = [&](bool freeInArea, size_t boundary) {
    for (size_t i = 0; i < d.objects.size(); ++i) {
      Object& o = *d.objects[i];
      o.softKeyArea = mask(o) ? false : isFree(o) ? freeInArea && i >= boundary : true;
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (auto& o : d.objects) {
        if (!o->softKeyArea || forced(*o) || mask(*o) || isFree(*o)) continue;
        for (const Object* r : referrers[o->id])
          if (!r->softKeyArea) {
            o->softKeyArea = false;
            changed = true;
            break;
          }
      }
    }
  };
  settle(false, 0);
  size_t boundary = d.objects.size();
  for (size_t i = 0; i < d.objects.size(); ++i)
    if (d.objects[i]->softKeyArea) {
      boundary = i;
      break;
    }
  settle(true, boundary);
}

std::vector<SlotRow> slotTable(const Description& d) {
  std::vector<SlotRow> rows(421);
  for (const auto& o : d.objects)
    if (o->slot > 0 && o->slot <= 420 && o->type == 22) {
      rows[static_cast<size_t>(o->slot)].objectId = o->id;
      const Attribute* value = o->attr("value");
      rows[static_cast<size_t>(o->slot)].text = value ? value->value : "";
      rows[static_cast<size_t>(o->slot)].hasText = true;
    }
  for (const SlotText& t : d.slotTexts)
    if (t.slot > 0 && t.slot <= 420) {
      rows[static_cast<size_t>(t.slot)].text = t.text;
      rows[static_cast<size_t>(t.slot)].hasText = true;
    }
  return rows;
}

bool toCodePage(const std::string& utf8, int fontType, std::string& out) {
  static const std::map<int, const char*> codePages = {{0, "ISO-8859-1"}, {1, "ISO-8859-15"}, {2, "ISO-8859-2"},
                                                       {4, "ISO-8859-4"}, {5, "ISO-8859-5"}, {7, "ISO-8859-7"}};
  auto it = codePages.find(fontType);
  if (it == codePages.end()) return false;
  iconv_t cd = iconv_open(it->second, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = utf8;
  out.assign(input.size() + 4, '\0');
  char* in = input.data();
  size_t inLeft = input.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return false;
  out.resize(out.size() - outLeft);
  return true;
}

size_t textLength(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace PoolCompiler
