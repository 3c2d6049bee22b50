// The Auxiliary Control Designator type 2 Object Pointer record.
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxCtrlObjPtr.h"

uint8_t* isoobjAuxCtrlObjPtr::Pack(uint8_t* out) const {
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mPointerType);
  w.u16(mValue);
  return w.position();
}

const uint8_t* isoobjAuxCtrlObjPtr::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mPointerType = r.u8();
  mValue = r.u16();
  return r.ok() ? r.position() : nullptr;
}
