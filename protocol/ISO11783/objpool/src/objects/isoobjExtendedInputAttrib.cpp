// The Extended Input Attributes object: its code planes and ranges and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjExtendedInputAttrib.h"

isoobjExtendedInputAttrib::isoobjExtendedInputAttrib(ObjectPool* pool, uint16_t objectId, uint8_t validationType,
                                                     uint8_t codePlanes)
    : isobaseObj(pool, objectId, kType), mValidationType(validationType) {
  SetCodePlaneCount(codePlanes);
}

void isoobjExtendedInputAttrib::SetCodePlaneCount(uint8_t count) {
  mPlanes.assign(count, TCodePlane());
}

void isoobjExtendedInputAttrib::SetRangeCount(uint32_t planeIndex, uint8_t count) {
  if (planeIndex >= mPlanes.size()) return;
  mPlanes[planeIndex].ranges.assign(count, TRange());
}

bool isoobjExtendedInputAttrib::SetCodePlane(uint32_t planeIndex, uint8_t number, const std::vector<TRange>& ranges) {
  if (planeIndex >= mPlanes.size() || ranges.size() > 255) return false;
  mPlanes[planeIndex].number = number;
  mPlanes[planeIndex].ranges = ranges;
  return true;
}

size_t isoobjExtendedInputAttrib::GetRecordLength(const uint8_t* record, size_t available) {
  size_t planes = 0;
  if (!isoRecordU8(record, available, 4, planes)) return 0;
  size_t length = 5;
  for (size_t i = 0; i < planes; ++i) {
    size_t ranges = 0;
    if (!isoRecordU8(record, available, length + 1, ranges)) return 0;
    length += 2 + 4 * ranges;
  }
  return length;
}

uint32_t isoobjExtendedInputAttrib::GetPackedSize() const {
  uint32_t size = 5;
  for (const TCodePlane& plane : mPlanes) size += 2 + 4 * static_cast<uint32_t>(plane.ranges.size());
  return size;
}

uint8_t* isoobjExtendedInputAttrib::Pack(uint8_t* out) const {
  if (mPlanes.size() > 255) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mValidationType);
  w.u8(static_cast<uint32_t>(mPlanes.size()));
  for (const TCodePlane& plane : mPlanes) {
    if (plane.ranges.size() > 255) return nullptr;
    w.u8(plane.number);
    w.u8(static_cast<uint32_t>(plane.ranges.size()));
    for (const TRange& range : plane.ranges) {
      w.u16(range.first);
      w.u16(range.last);
    }
  }
  return w.position();
}

const uint8_t* isoobjExtendedInputAttrib::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mValidationType = r.u8();
  const uint8_t planes = r.u8();
  if (!r.ok()) return nullptr;
  SetCodePlaneCount(planes);
  for (TCodePlane& plane : mPlanes) {
    plane.number = r.u8();
    const uint8_t ranges = r.u8();
    if (!r.ok() || r.remaining() < 4u * ranges) return nullptr;
    plane.ranges.resize(ranges);
    for (TRange& range : plane.ranges) {
      range.first = r.u16();
      range.last = r.u16();
    }
  }
  return r.ok() ? r.position() : nullptr;
}
