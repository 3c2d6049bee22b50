// The application's objects added to each pool at finalisation (the hook itself is declared with
// the other calls of ECU control, applscrSeams.h).
#pragma once

namespace UtObjPool {
class UtWidgetNozzleStatusValueProfile;
class UtWidgetPopupProgress;
class UtWidgetPopupOkCancel;
class DataMaskDebugLog;
}

// The run screen's nozzle-status widget while the pool it was made for is the VT client's; null
// otherwise.
UtObjPool::UtWidgetNozzleStatusValueProfile* applscrNozzleStatusWidget();

// The three pop-ups while their pool is the VT client's; null otherwise.
UtObjPool::UtWidgetPopupProgress* applscrDriverUpdatePopup();
UtObjPool::UtWidgetPopupProgress* applscrSwDownloadPopup();
UtObjPool::UtWidgetPopupOkCancel* applscrAcceptSwDownloadPopup();
UtObjPool::DataMaskDebugLog* applscrDebugLogMask();
