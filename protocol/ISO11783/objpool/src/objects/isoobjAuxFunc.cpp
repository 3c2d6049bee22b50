// The Auxiliary Function (type 29) record: its fields and child references, no macros.
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxFunc.h"

size_t isoobjAuxFunc::GetRecordLength(const uint8_t* record, size_t available) {
  return isoRecordLength(record, available, 6, {{5, 6}});
}

uint8_t* isoobjAuxFunc::Pack(uint8_t* out) const {
  const uint32_t children = GetChildCount();
  if (children > 255) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mBackgroundColour);
  w.u8(mFunctionType);
  w.u8(children);
  PackChildren(w);
  return w.position();
}

const uint8_t* isoobjAuxFunc::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mBackgroundColour = r.u8();
  mFunctionType = r.u8();
  if (!UnpackChildren(r, r.u8())) return nullptr;
  return r.position();
}
