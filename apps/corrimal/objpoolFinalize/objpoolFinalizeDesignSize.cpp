// Whether the connected VT is smaller than the size the packed pool was drawn for.
#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "apps/corrimal/pool/corrimalPool.h"

bool objpoolFinalizeMaskBelowDesign(uint16_t maskWidth) { return maskWidth < kCorrimalPoolDescriptors[0].maskSize; }

bool objpoolFinalizeKeysBelowDesign(uint16_t keyWidth, uint16_t keyHeight) {
  const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
  return keyWidth < d.softKeyWidth || keyHeight < d.softKeyHeight;
}
