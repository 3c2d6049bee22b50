// The Data Mask object's record.
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"

size_t isoobjDataMask::GetRecordLength(const uint8_t* record, size_t available) {
  return isoRecordLength(record, available, 8, {{6, 6}, {7, 2}});
}

uint32_t isoobjDataMask::GetPackedSize() const {
  return 8 + 6 * GetChildCount() + 2 * static_cast<uint32_t>(GetMacroCount());
}

uint8_t* isoobjDataMask::Pack(uint8_t* out) const {
  const uint32_t children = GetChildCount();
  if (children > 255 || !macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(GetBackgroundColour());
  w.u16(GetSoftKeyMask());
  w.u8(children);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackChildren(w);
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjDataMask::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  setBackgroundField(r.u8());
  setSoftKeyMaskField(r.u16());
  const uint8_t children = r.u8();
  const uint8_t macros = r.u8();
  if (!UnpackChildren(r, children) || !UnpackMacros(r, macros)) return nullptr;
  return r.position();
}
