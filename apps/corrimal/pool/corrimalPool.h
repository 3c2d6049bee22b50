// The terminal's built-in object pool: the descriptor table the VT client creates its pool from.
#pragma once

#include <cstddef>

#include "protocol/ISO11783/objpool/src/pool/objPoolDescriptor.h"

// One descriptor: the pool compiled from the description in this folder (corrimalPoolData.cpp,
// generated); its symbolic ids are in "apps/corrimal/pool/corrimalPoolIds.h".
constexpr size_t kCorrimalPoolDescriptorCount = 1;
extern const TObjPoolDescriptor kCorrimalPoolDescriptors[kCorrimalPoolDescriptorCount];
