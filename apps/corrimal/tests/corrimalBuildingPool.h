// A pool being built for a 480-pixel VT of 256 colours, with the style guide, as the finalisation
// finds it; the application's objects made on it go with it.
#pragma once

#include "apps/corrimal/applscr/applscrSeams.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/pool/sharedIsoObjects.h"

namespace corrimaltest {

struct TBuildingPool {
  ObjectPool pool{0, 4000, true};
  TBuildingPool() {
    TIsoVtInfo vt;
    vt.vtVersion = 4;
    vt.graphicType = 2;
    vt.dataMaskWidth = vt.dataMaskHeight = 480;
    vt.softKeyWidth = vt.softKeyHeight = 64;
    vt.physicalSoftKeys = 6;
    vt.virtualSoftKeys = 64;
    vt.fontSizes = 0xFFFF;
    pool.SetVtInfo(vt);
    pool.CreateNewObjectList(3500);
    new SharedIsoObjects(&pool);                             // the pool owns it
    (new UtObjPool::UtObjStyleGuidePulsara(pool))->setup();  // likewise
  }
  ~TBuildingPool() { applscrDeletePoolObjects(); }
};

}  // namespace corrimaltest
