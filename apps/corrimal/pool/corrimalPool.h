// The terminal's built-in object pool: the descriptor table the VT client creates its pool from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/ISO11783/objpool/src/pool/objPoolDescriptor.h"

// One descriptor: the pool compiled from the description in this folder (corrimalPoolData.cpp,
// generated); its symbolic ids are in "apps/corrimal/pool/corrimalPoolIds.h".
constexpr size_t kCorrimalPoolDescriptorCount = 1;
extern const TObjPoolDescriptor kCorrimalPoolDescriptors[kCorrimalPoolDescriptorCount];

// The objects the working set sizes itself before scaling the pool: the pre-scaled ones go to
// their size class first (their scaling then leaves them), the never-scaled ones keep their size.
// (143 and 10, from contract.txt).
extern const uint16_t kCorrimalPreScaled[];
extern const size_t kCorrimalPreScaledCount;
extern const uint16_t kCorrimalNeverScaled[];
extern const size_t kCorrimalNeverScaledCount;
