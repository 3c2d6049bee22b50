// Binary object pools: the unpacker, the record walker and the packer.
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

#include <string>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/records/objectTypes.h"

namespace {

constexpr size_t kHeader = 3;  // object id, type

uint16_t idAt(const uint8_t* p, const uint8_t* end) {
  if (p == nullptr || end - p < 2) return kIsoNoObject;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t typeAt(const uint8_t* p, const uint8_t* end) { return p != nullptr && end - p >= 3 ? p[2] : kIsoAnyType; }

// The record's length, or 0 when it is not all within the bytes left.
size_t fittingLength(const TIsoObjectType& entry, const uint8_t* record, size_t available) {
  const size_t length = entry.recordLength(record, available);
  return length >= kHeader && length <= available ? length : 0;
}

void logUnknownType(const uint8_t* stream, size_t length, const uint8_t* previous, const uint8_t* position,
                    uint16_t count) {
  Cdebug& log = Cdebug::getInstance();
  if (!log.isEnabled("cIsoObj", LEV_DEBUG)) return;
  const uint8_t* end = stream + length;
  // The leading bytes up to the first zero byte, never beyond the stream.
  std::string begin;
  for (const uint8_t* p = stream; p < end && *p != 0; ++p) begin.push_back(static_cast<char>(*p));
  const auto at = [&](const std::string& text) {
    log.log(LEV_DEBUG, "cIsoObj", __LINE__, __FILE__, "isoobjUnpackObjects", text);
  };
  at("ISO obj unpack Error at index " + std::to_string(previous - stream) + " -> " +
     std::to_string(position - stream) + " BufBegin: " + begin);
  // Before the first record, "previous" is the stream start: the transfer code and the byte after it.
  at("Ix: " + std::to_string(count) + ", prev: Id: " + std::to_string(idAt(previous, end)) +
     ", Type: " + std::to_string(typeAt(previous, end)));
  at("           this: Id: " + std::to_string(idAt(position, end)) + ", Type: " + std::to_string(typeAt(position, end)));
}

}  // namespace

const uint8_t* isoobjGetPackedLength(const uint8_t* record, size_t available) {
  if (record == nullptr || available < kHeader) return nullptr;
  const TIsoObjectType* entry = isoobjTypeEntry(record[2]);
  if (entry == nullptr) return nullptr;
  const size_t length = fittingLength(*entry, record, available);
  return length != 0 ? record + length : nullptr;
}

uint16_t isoobjUnpackObjects(ObjectPool* pool, const uint8_t* stream, size_t length, const uint8_t* softKeyArea) {
  if (pool == nullptr || stream == nullptr || length == 0) return 0;
  const uint8_t* const end = stream + length;
  const uint8_t* position = stream + 1;
  const uint8_t* previous = stream;
  uint16_t count = 0;
  while (position != nullptr && position < end) {
    const size_t left = static_cast<size_t>(end - position);
    // A header cut off by the end of the stream: the records ran past it.
    if (left < kHeader) return 0;
    const TIsoObjectType* entry = isoobjTypeEntry(position[2]);
    if (entry == nullptr) {
      logUnknownType(stream, length, previous, position, count);
      return 0;
    }
    const size_t recordLength = fittingLength(*entry, position, left);
    if (recordLength == 0) return 0;
    isobaseObj* object = entry->create(pool, idAt(position, end));
    if (object == nullptr) return 0;
    if (softKeyArea != nullptr && position >= softKeyArea) object->SetSoftKeyArea(true);
    previous = position;
    const uint8_t* next = object->Unpack(position, recordLength);
    // A class that reads otherwise than its record length says has a record it cannot take.
    if (next != position + recordLength) return 0;
    position = next;
    ++count;
  }
  return position == end ? count : 0;
}

uint16_t isoobjCountObjects(ObjectPool::TErrorInfo* error, const uint8_t* stream, size_t length) {
  if (stream == nullptr || length == 0) return 0;
  const uint8_t* const end = stream + length;
  const uint8_t* position = stream + 1;
  const uint8_t* last = nullptr;
  const uint8_t* lastSized = nullptr;
  bool unknown = false;
  uint16_t count = 0;
  while (position != nullptr && position < end) {
    last = position;
    const size_t left = static_cast<size_t>(end - position);
    const TIsoObjectType* entry = left >= kHeader ? isoobjTypeEntry(position[2]) : nullptr;
    if (left >= kHeader && entry == nullptr) unknown = true;
    const size_t recordLength = entry != nullptr ? fittingLength(*entry, position, left) : 0;
    const uint8_t* next = recordLength != 0 ? position + recordLength : nullptr;
    if (next != nullptr) lastSized = position;
    ++count;
    position = next;
  }
  if (position == end) return count;
  if (error != nullptr) {
    error->Error = unknown ? ObjectPool::kErrorUnknownType : ObjectPool::kErrorPastEnd;
    error->ObjId = idAt(last, end);
    error->ObjType = static_cast<int32_t>(typeAt(last, end));
    error->Parent = kIsoNoObject;
    error->PrevObjId = idAt(lastSized, end);
  }
  return 0;
}

uint32_t isoobjGetPoolSize(ObjectPool* pool, bool withTransferCode) {
  if (pool == nullptr) return 0;
  uint32_t size = withTransferCode ? 1 : 0;
  pool->RewindObjects();
  for (size_t i = 0, n = pool->GetObjectTotal(); i < n; ++i) {
    const isobaseObj* object = pool->GetNextObject();
    if (object != nullptr) size += object->GetPackedSize();
  }
  return size;
}

uint8_t* isoobjPackPool(ObjectPool* pool, uint8_t* out, bool withTransferCode) {
  if (pool == nullptr) return out;
  if (out == nullptr) return nullptr;
  uint8_t* position = out;
  if (withTransferCode) *position++ = kIsoObjectPoolTransfer;
  pool->RewindObjects();
  for (size_t i = 0, n = pool->GetObjectTotal(); i < n; ++i) {
    const isobaseObj* object = pool->GetNextObject();
    if (object == nullptr) return nullptr;
    const uint32_t size = object->GetPackedSize();
    uint8_t* next = object->Pack(position);
    // The buffer was sized from the packed sizes: a record of another length is a broken object.
    if (next == nullptr || next != position + size) return nullptr;
    position = next;
  }
  return position;
}

bool isoobjPackPool(ObjectPool* pool, std::vector<uint8_t>& out, bool withTransferCode) {
  out.assign(isoobjGetPoolSize(pool, withTransferCode), 0);
  if (pool == nullptr) return false;
  if (out.empty()) return true;
  uint8_t* end = isoobjPackPool(pool, out.data(), withTransferCode);
  return end != nullptr && end == out.data() + out.size();
}

bool isoobjCheckUploadable(ObjectPool* pool, std::string* reason) {
  constexpr uint32_t kColourMap = 35;
  constexpr uint32_t kGraphicsContext = 36;
  if (pool == nullptr) {
    if (reason != nullptr) *reason = "no pool";
    return false;
  }
  pool->RewindObjects();
  for (size_t i = 0, n = pool->GetObjectTotal(); i < n; ++i) {
    const isobaseObj* object = pool->GetNextObject();
    if (object == nullptr) break;
    const uint32_t type = object->getObjectType();
    if (type != kColourMap && type != kGraphicsContext) continue;
    if (reason != nullptr) {
      *reason = "object " + std::to_string(object->getObjectId()) + " (" + isoobjTypeName(type) + ", type " +
                std::to_string(type) + ") has a record no VT reads; the pool cannot be uploaded";
    }
    return false;
  }
  return true;
}

bool isoobjPackPoolForUpload(ObjectPool* pool, std::vector<uint8_t>& out, std::string* reason) {
  out.clear();
  if (!isoobjCheckUploadable(pool, reason)) return false;
  if (isoobjPackPool(pool, out, true)) return true;
  out.clear();
  if (reason != nullptr) *reason = "an object of the pool could not be packed";
  return false;
}
