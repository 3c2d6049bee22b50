// The debug-log screen "dmDebugLog" of the 2020 design: one switch for data logging, one per log type of the controller service, and a row that starts the export of the log files and then shows its progress and result.
//
// The mask does not talk to the controller service: it publishes the operator's actions on
// three signals and shows what it is told through four slots. The application connects them to
// the service client (whose notifications arrive on the client's reader thread: connect them
// through the event thread's dispatch context) and feeds the slots once with the client's state.
//
// A log-type name comes from the service and is data: the row's caption shows it as received,
// while the row's identifier (widget name, object-id list key) uses a checked form of it, see
// logTypeIdentifier. Built while the pool is being built; main event thread only.
#pragma once

#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/text/stringHelpers.h"
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskMenuBase.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBool.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemString.h"
#include "protocol/ISO11783/UtWidget/src/softkeyText/UtWidgetSoftkeyText.h"

namespace UtObjPool {

class DataMaskDebugLog : public DataMaskMenuBase {
public:
  struct RecordTypeData {
    RecordTypeData(ObjectPool& pool, const std::string& maskName, const TIsoSize& size, const std::string& name);

    libbase::Signal<std::string, bool> m_sigState;  // (name, state) when the switch changes
    std::string m_name;
    UtWidgetMenuItemBoolOnOff m_item;
    libbase::Slot<bool> m_slotState;
  };

  DataMaskDebugLog(ObjectPool& pool, const stdlibHelpers::TStringList& logTypes);
  ~DataMaskDebugLog() override;

  libbase::Signal<bool> m_sigLogActive;             // the operator switched logging on or off
  libbase::Signal<> m_sigExport;                    // the operator asked for the export
  libbase::Signal<std::string, bool> m_sigLogType;  // (log type, state) switched by the operator
  libbase::Slot<bool> m_slotLogActive;
  libbase::Slot<bool> m_slotExportResult;
  libbase::Slot<std::string, bool> m_slotLogTypeEnabled;
  libbase::Slot<unsigned int, unsigned int, unsigned int, bool> m_slotExportProgress;

  void onLogActive(bool active) { m_logState.setState(active); }
  void onExportResult(bool success) { m_export.setValue(success ? "Success" : "Failed"); }
  void onLogTypeEnabled(const std::string& name, bool enabled);
  // "a/b - c"; the export row is enabled only while enable is true.
  void onExportProgress(unsigned int a, unsigned int b, unsigned int c, bool enable);

  bool refresh() override;

  // The widget name of a log type's row: "LogEnable_" and the checked form of the name. Letters,
  // digits, "-" and "." stay; every other byte (blanks, line breaks, "[", "]", "=", ";", "%",
  // "#", "_", bytes above 0x7E) becomes "_" and two hex digits, so that different names keep
  // different identifiers. A form longer than 64 characters keeps its first 55 and a "~" with the
  // 32-bit hash of the whole name in hex.
  static std::string logTypeIdentifier(const std::string& name);

  UtWidgetMenuItemBoolOnOff& getLogState() { return m_logState; }
  UtWidgetMenuItemString& getExport() { return m_export; }
  const std::vector<RecordTypeData*>& getRecordTypes() const { return m_recordTypes; }
  UtWidgetSoftkeyText& getExitSoftkey() { return m_skExit; }

private:
  UtWidgetMenuItemBoolOnOff m_logState;
  UtWidgetMenuItemString m_export;
  std::vector<RecordTypeData*> m_recordTypes;
  UtWidgetSoftkeyText m_skExit;
};

}  // namespace UtObjPool
