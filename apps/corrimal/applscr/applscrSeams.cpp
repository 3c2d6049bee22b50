// The last two of the application's calls declared in applscrSeams.h that no module of their own
// holds: the object-id list's save and the chart frames' reset. Every other call there is now
// defined by its module.
#include "apps/corrimal/applscr/applscrSeams.h"

#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"

// ---- pool finalisation ----
void applscrSaveGuiObjectIds() {
  // Kept for a later save when the folder cannot be written.
  if (!UtObjPool::GuiObjectIdList::instance().save()) comselectPrintf(0, "ObjectIdList.ini not written\r\n");
}

// ---- the working-set menu and the chart frames ----
void isowsResetFrameIds() { isowsResetPanelFrameIds(); }
