// Walks one record by its layout; nothing is read before the bytes it needs are known to be there.
#include "sim/vt/pool/vtRecord.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace SimVt {

float floatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t bitsFromFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

namespace {

TRecordResult fail(TRecordError error, std::string reason) {
  TRecordResult r;
  r.error = error;
  r.reason = std::move(reason);
  return r;
}

}  // namespace

TRecordResult parseRecord(const uint8_t* data, size_t avail, uint8_t vtVersion, TRecordView& view) {
  view = TRecordView();
  if (avail < 3) {
    if (avail >= 2) view.id = readU16(data);
    return fail(TRecordError::Cut, "record header cut");
  }
  view.id = readU16(data);
  view.type = data[2];
  view.def = typeDef(view.type);
  if (view.def == nullptr) return fail(TRecordError::UnknownType, "unknown object type " + std::to_string(view.type));
  if (view.def->minVersion > vtVersion)
    return fail(TRecordError::LaterVersion, view.def->name + " needs VT version " +
                                                std::to_string(view.def->minVersion));
  const TTypeDef& def = *view.def;
  const size_t n = def.items.size();
  view.offset.assign(n, 0);
  view.count.assign(n, 0);
  view.size.assign(n, 0);
  size_t pos = 3;
  for (size_t i = 0; i < n; ++i) {
    const TItemDef& item = def.items[i];
    view.offset[i] = static_cast<uint32_t>(pos);
    if (!item.isList) {
      if (avail - pos < item.size) return fail(TRecordError::Cut, "record cut in '" + item.name + "'");
      view.size[i] = item.size;
      pos += item.size;
      continue;
    }
    const uint32_t count = item.countItem >= 0 ? fieldValue(data, view, item.countItem) : 0;
    view.count[i] = count;
    size_t bytes = 0;
    if (item.list == TListKind::CodePlanes) {
      for (uint32_t plane = 0; plane < count; ++plane) {
        if (avail - pos - bytes < 2) return fail(TRecordError::Cut, "record cut in a code plane");
        const size_t ranges = data[pos + bytes + 1];
        bytes += 2;
        if ((avail - pos - bytes) / 4 < ranges) return fail(TRecordError::Cut, "record cut in a code plane");
        bytes += ranges * 4;
      }
    } else {
      // Counts come from the bus: compare by division, never by a product that could wrap.
      if (item.elementSize == 0 || (avail - pos) / item.elementSize < count)
        return fail(TRecordError::Cut, "record cut in '" + item.name + "'");
      bytes = static_cast<size_t>(count) * item.elementSize;
    }
    view.size[i] = static_cast<uint32_t>(bytes);
    pos += bytes;
  }
  view.length = static_cast<uint32_t>(pos);
  // Ranges of the fields that have one.
  for (size_t i = 0; i < n; ++i) {
    const TItemDef& item = def.items[i];
    if (item.isList) continue;
    if (item.maxValue != 0 && fieldValue(data, view, static_cast<int>(i)) > item.maxValue)
      return fail(TRecordError::BadValue, "'" + item.name + "' is " + fieldText(data, view, static_cast<int>(i)) +
                                              ", at most " + std::to_string(item.maxValue));
    if (item.kind == TFieldKind::F32 && view.type == ObjType::GraphicsContext) {
      const float zoom = floatFromBits(fieldValue(data, view, static_cast<int>(i)));
      if (!std::isfinite(zoom) || zoom < -32.0f || zoom > 32.0f)
        return fail(TRecordError::BadValue, "viewport zoom outside -32 to 32");
    }
  }
  return TRecordResult();
}

uint32_t fieldValue(const uint8_t* record, const TRecordView& view, int item) {
  const uint8_t* p = record + view.offset[static_cast<size_t>(item)];
  switch (view.def->items[static_cast<size_t>(item)].size) {
    case 1: return p[0];
    case 2: return readU16(p);
    default: return readU32(p);
  }
}

int64_t fieldSigned(const uint8_t* record, const TRecordView& view, int item) {
  const uint32_t v = fieldValue(record, view, item);
  switch (view.def->items[static_cast<size_t>(item)].kind) {
    case TFieldKind::I16: return static_cast<int16_t>(v);
    case TFieldKind::I32: return static_cast<int32_t>(v);
    default: return v;
  }
}

void setFieldValue(uint8_t* record, const TRecordView& view, int item, uint32_t value) {
  uint8_t* p = record + view.offset[static_cast<size_t>(item)];
  switch (view.def->items[static_cast<size_t>(item)].size) {
    case 1: p[0] = static_cast<uint8_t>(value); break;
    case 2: writeU16(p, static_cast<uint16_t>(value)); break;
    default: writeU32(p, value); break;
  }
}

const uint8_t* listElement(const uint8_t* record, const TRecordView& view, int item, uint32_t index) {
  const TItemDef& def = view.def->items[static_cast<size_t>(item)];
  return record + view.offset[static_cast<size_t>(item)] + index * def.elementSize;
}

std::string fieldText(const uint8_t* record, const TRecordView& view, int item) {
  const TItemDef& def = view.def->items[static_cast<size_t>(item)];
  const uint32_t v = fieldValue(record, view, item);
  char text[32];
  switch (def.kind) {
    case TFieldKind::Ref:
      if (v == 0xFFFF) return "none";
      std::snprintf(text, sizeof text, "%u", v);
      break;
    case TFieldKind::I16:
    case TFieldKind::I32:
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(fieldSigned(record, view, item)));
      break;
    case TFieldKind::F32:
      std::snprintf(text, sizeof text, "%g", static_cast<double>(floatFromBits(v)));
      break;
    default:
      std::snprintf(text, sizeof text, "%u", v);
      break;
  }
  return text;
}

}  // namespace SimVt
