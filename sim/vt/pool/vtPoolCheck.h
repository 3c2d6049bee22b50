// The test VT's check of an object pool, written from the record layouts a VT reads: records within the data, types of the VT's version, unique ids, references present and of an allowed type, one Working Set with its active mask; the answer in the End of Object Pool response's terms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/vt/pool/vtObjectPool.h"

namespace SimVt {

// End of Object Pool response, byte 1.
namespace PoolError {
constexpr uint8_t kErrorsInPool = 0x01;
constexpr uint8_t kOutOfMemory = 0x02;
}  // namespace PoolError
// End of Object Pool response, byte 6 (object pool error codes).
namespace PoolFault {
constexpr uint8_t kNotSupported = 0x01;  // method or attribute not supported by the VT
constexpr uint8_t kMissingObject = 0x02;  // unknown object reference
constexpr uint8_t kOther = 0x04;          // any other error
constexpr uint8_t kDeleted = 0x08;        // object pool was deleted from volatile memory
}  // namespace PoolFault

struct TCheckOptions {
  uint8_t vtVersion = 4;
  // Child lists by the parent's own rule (a key in a data mask is refused); off: any drawable
  // object may be a child anywhere.
  bool strictChildren = true;
};

struct TPoolVerdict {
  uint8_t errorCodes = 0;
  uint16_t parentId = 0xFFFF;
  uint16_t faultyId = 0xFFFF;
  uint8_t poolErrorCodes = 0;
  std::string reason;  // for the log: what is wrong, in words
  bool ok() const { return errorCodes == 0; }
};

// Parses the records of one Object Pool Transfer (the bytes after the function code); stops at
// the first record that is cut, of an unknown or later type, out of range or a duplicate of an
// earlier record of the same transfer.
TPoolVerdict parseRecords(const uint8_t* data, size_t length, const TCheckOptions& options,
                          std::vector<TPoolObject>& out);

// Checks a whole pool as it would become active: references, macros, one Working Set.
TPoolVerdict checkPool(const TObjectPool& pool, const TCheckOptions& options);

// Parses and checks records one after the other (without the transfer code 17) into a pool.
TPoolVerdict loadPool(const uint8_t* data, size_t length, const TCheckOptions& options, TObjectPool& pool);

// The length of one command in a macro's command list (0 when it cannot be one there).
size_t macroCommandLength(const uint8_t* data, size_t avail);

// The verdict as one line: "accepted" or "rejected: <reason> (error 0x01, object 12, parent 3, pool error 0x02)".
std::string verdictText(const TPoolVerdict& verdict);

}  // namespace SimVt
