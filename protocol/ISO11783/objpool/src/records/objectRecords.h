// Binary object pools: unpacking a stream of records into objects, walking it by record length, and packing a pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

constexpr uint8_t kIsoObjectPoolTransfer = 17;  // the VT function code that leads a pool stream

// Creates one object per record in the pool (each registers in its new-object list) and returns
// the number of records; 0 for a null pool, a record of a type without a class here, a record
// its class rejects, or records that do not end exactly at the end. Every length, count and
// list is checked against the bytes that are left before it is read. Records that start at or
// after softKeyArea get the soft-key-area flag. Objects made before a failure stay in the pool.
uint16_t isoobjUnpackObjects(ObjectPool* pool, const uint8_t* stream, size_t length, const uint8_t* softKeyArea);

// The position just after the record, which must lie within the available bytes; null for a
// type without a class here, or a record that does not fit.
const uint8_t* isoobjGetPackedLength(const uint8_t* record, size_t available);

// Counts the records without creating objects; 0 after filling the error record (code 2 for a
// record of unknown type, 3 for records that run past the end; its Count is left alone).
uint16_t isoobjCountObjects(ObjectPool::TErrorInfo* error, const uint8_t* stream, size_t length);

// The bytes isoobjPackPool writes: the packed sizes of the object list, plus 1 with the code.
uint32_t isoobjGetPoolSize(ObjectPool* pool, bool withTransferCode);
// Writes the object list's records (after the transfer code when asked) into a buffer of
// isoobjGetPoolSize bytes; the position after the last one, null when an object cannot be taken
// or written, the buffer itself for a null pool.
uint8_t* isoobjPackPool(ObjectPool* pool, uint8_t* out, bool withTransferCode);
// The same into a vector sized to fit; false when packing fails.
bool isoobjPackPool(ObjectPool* pool, std::vector<uint8_t>& out, bool withTransferCode);

// Whether the pool's object list may go to a VT. The Graphics Context (31 bytes, a 1-byte zoom)
// and the Colour Map (numbered 35) are kept here as this system lays them out, which is not what a
// VT reads (a 34-byte Graphics Context with a 4-byte zoom; 35 is the VT's Key Group): a VT would
// read every later record out of step. False for a pool that holds either, with the reason naming
// the first such object; false for a null pool.
bool isoobjCheckUploadable(ObjectPool* pool, std::string* reason);
// The Object Pool Transfer stream (code 17 first) of a pool that isoobjCheckUploadable accepts;
// false, with out empty and the reason, when it refuses the pool or packing fails.
bool isoobjPackPoolForUpload(ObjectPool* pool, std::vector<uint8_t>& out, std::string* reason);
