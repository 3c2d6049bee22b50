// Stand-in bodies of the application's calls into modules that are not built yet (applscrSeams.h):
// each does nothing, or gives the answer that keeps the program on its safe road, until its
// module defines it and the stand-in here is deleted.
#include "apps/corrimal/applscr/applscrSeams.h"

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

// ---- pool finalisation ----
void applscrSaveGuiObjectIds() {
  // Kept for a later save when the folder cannot be written.
  if (!UtObjPool::GuiObjectIdList::instance().save()) comselectPrintf(0, "ObjectIdList.ini not written\r\n");
}

// ---- the working-set menu and the chart frames ----
void isowsResetFrameIds() { isowsResetPanelFrameIds(); }

// ---- nozzles, the run screen, the proprietary client ----
bool responseHandler_Data_Mask_1015(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1018(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1019(TApplscrResponse&) { return false; }
void applscrRequestOperationMode(uint32_t) {}
void UpdateOperationMode() {}
void updateDropletSizeSoftKeys(bool) {}
void applscrDropletLimits() {}
void applscrUpdateTargetTipPressure() {}
void applscrUpdateActualPressure() {}
void applscrUpdateDutyProfileRange() {}
void applscrUpdateTurnCompKey() {}
void applscrSendVehicleSpeed() {}
void applscrSetSystemDate() {}
void applscrMuteFlowEvent(bool) {}
void applscrNozzleLists(uint32_t, bool) {}
void updateFavoriteSlot(int32_t, bool) {}
void updateActiveNozzle() {}
uint32_t applscrGainPresetItem(uint32_t, uint32_t) { return 0; }
void applscrNozzleStatusSections() {}
void applscrNozzleStatusStates() {}
void applscrSectionPagesLayout() {}
void applscrSectionPagesValues() {}
void applscrShowSwUpdateQuestion() {}
void applscrBoomInterfaceVersions() {}
void applscrEcuVersionText() {}
void applscrAboutTexts() {}
void applscrUnitsChanged() {}
void applscrOrientationLabel(int32_t) {}
void applscrShowBimCount() {}
void applscrShowStartTerminators() {}
void applscrShowEndTerminators() {}
void applscrUpdateWsMenuEntry() {}
void applscrExecutePropClientEvents(uint32_t, uint32_t) {}
