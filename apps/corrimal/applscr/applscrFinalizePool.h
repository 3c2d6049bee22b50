// The application's objects added to each pool at finalisation (the hook itself is declared with
// the other calls of ECU control, applscrSeams.h).
#pragma once

#include <memory>

class ObjectPool;

// The application's objects of the current pool and the pool they were made for; the
// application's state holds them.
struct TApplscrPoolObjects;
struct TApplscrPoolObjectsDeleter {
  void operator()(TApplscrPoolObjects* objects) const;
};
using TApplscrPoolObjectsHolder = std::unique_ptr<TApplscrPoolObjects, TApplscrPoolObjectsDeleter>;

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
// The debug-log page on a pool that is being built, wired to the controller's client and primed
// from its state (the finalisation's step; tests).
UtObjPool::DataMaskDebugLog* applscrBuildDebugLog(ObjectPool& pool);
// The program's stop: the data masks, the widgets and the shared soft keys go while the pool and
// the VT command forwarder they are registered with still exist.
void applscrReleasePoolObjects();
