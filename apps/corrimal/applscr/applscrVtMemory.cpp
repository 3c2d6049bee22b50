// The screens' memories of what the VT shows: forgotten with each pool and each start completion.
#include "apps/corrimal/applscr/applscrVtMemory.h"

#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "base/src/datastore/datastore.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

void applscrForgetVtMemories() {
  TApplscrState& s = applscrState();
  dataupdtResetAll();
  s.allSectionsKeyOnVt = 0;
  nozzleListForgetVt();
}

void applscrAllSectionsKey() {
  TApplscrState& s = applscrState();
  const uint32_t key = datastoreGetBool(121) != 0 ? 5012 : 5021;
  if (key == s.allSectionsKeyOnVt) return;
  s.allSectionsKeyOnVt = commandChangeNumericValue(27131, key) ? key : 0;
}
