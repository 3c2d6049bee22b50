// The eight links between the Dunmere server and the service's debug log: the clients' three
// requests into the log, the log's five state signals out to every client.
#pragma once

#include "controller/base/src/logging/threadFileLogger.h"
#include "controller/service/src/ipc/dunmereServer.h"

namespace Dunmere {

inline void linkDebugLog(DunmereServer& server, threadfunc::ThreadFileLogger& log) {
  server.requestLogActive.connect(&log.logActiveRequest);
  server.requestExport.connect(&log.exportRequest);
  server.requestRecordType.connect(&log.recordTypeRequest);
  log.recordTypesChanged.connect(&server.onRecordTypesChanged);
  log.logActiveChanged.connect(&server.onLogActiveChanged);
  log.exportDone.connect(&server.onExportDone);
  log.recordTypeChanged.connect(&server.onRecordTypeChanged);
  log.fileStateChanged.connect(&server.onFileStateChanged);
}

}  // namespace Dunmere
