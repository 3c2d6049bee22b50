// The Data Mask and Alarm Mask objects that data masks create, with a local setter of their soft-key mask reference.
//
// The pool's own setter checks the reference against the merged objects, which a page made in
// the same build (still in the new-object list) is not yet part of; the mask and its pages are
// packed together, so the reference is set locally without that check.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"

namespace UtObjPool {

template <typename TMask>
class TMaskObject : public TMask {
public:
  using TMask::TMask;
  void setSoftKeyMaskLocal(uint16_t softKeyMaskId) { this->setSoftKeyMaskField(softKeyMaskId); }
};

using TDataMaskObject = TMaskObject<isoobjDataMask>;
using TAlarmMaskObject = TMaskObject<isoobjAlarmMask>;

}  // namespace UtObjPool
