// The debug-log screen: its rows, the log-type entries, the slots that show the service's state.
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskDebugLog.h"

#include <cstdio>

namespace UtObjPool {

namespace {

constexpr size_t kIdentifierLimit = 64;
constexpr size_t kIdentifierKeep = 55;

libbase::TParam<unsigned short> widthOf(const TIsoSize& size) { return libbase::TParam<unsigned short>(size.width); }
libbase::TParam<unsigned short> heightOf(const TIsoSize& size) { return libbase::TParam<unsigned short>(size.height); }

uint32_t hashOf(const std::string& text) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string DataMaskDebugLog::logTypeIdentifier(const std::string& name) {
  std::string form;
  for (const char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                       c == '.';
    if (plain) {
      form += ch;
      continue;
    }
    char code[4];
    std::snprintf(code, sizeof code, "_%02X", c);
    form += code;
  }
  if (form.size() > kIdentifierLimit) {
    char tail[12];
    std::snprintf(tail, sizeof tail, "~%08X", hashOf(name));
    form = form.substr(0, kIdentifierKeep) + tail;
  }
  return "LogEnable_" + form;
}

DataMaskDebugLog::RecordTypeData::RecordTypeData(ObjectPool& pool, const std::string& maskName, const TIsoSize& size,
                                                 const std::string& name)
    : m_name(name),
      m_item(pool, maskName, logTypeIdentifier(name), widthOf(size), heightOf(size), true),
      m_slotState([this](bool state) { m_sigState.emit(std::string(m_name), state); }) {
  m_item.setCaption("Log type: " + name);
  m_item.m_sigState.connect(&m_slotState);
}

DataMaskDebugLog::DataMaskDebugLog(ObjectPool& pool, const stdlibHelpers::TStringList& logTypes)
    : DataMaskMenuBase(pool, "dmDebugLog", MBVF_HOME | MBVF_BACK | MBVF_NEXT_PAGE, libbase::TParam<unsigned int>()),
      m_slotLogActive([this](bool active) { onLogActive(active); }),
      m_slotExportResult([this](bool success) { onExportResult(success); }),
      m_slotLogTypeEnabled([this](std::string name, bool enabled) { onLogTypeEnabled(name, enabled); }),
      m_slotExportProgress(
          [this](unsigned int a, unsigned int b, unsigned int c, bool enable) { onExportProgress(a, b, c, enable); }),
      m_logState(pool, getName(), "LogState", widthOf(getItemSize()), heightOf(getItemSize()), true),
      m_export(pool, getName(), "LogState", widthOf(getItemSize()), heightOf(getItemSize()), 0xFFFF, true),
      m_skExit(pool, getName(), "skExit", "Exit", 255) {
  setHeadline("Debug log");
  m_logState.setCaption("Log active");
  m_logState.m_sigState.connect(&m_sigLogActive);
  m_export.setCaption("Export log files");
  m_export.setValue(std::string(15, ' '));
  m_export.addButton();
  m_export.enableActivationIcon(true);
  m_export.disable();
  m_export.m_pressedSignal.connect(&m_sigExport);
  addMenuItem(&m_logState);
  addMenuItem(&m_export);
  for (const std::string& name : logTypes) {
    auto* entry = new RecordTypeData(pool, getName(), getItemSize(), name);
    m_recordTypes.push_back(entry);
    entry->m_sigState.connect(&m_sigLogType);
    addMenuItem(&entry->m_item);
  }
  updatePage();
  m_skExit.m_pressedSignal.connect(&m_slotBack);
  assignSoftkey(&m_skExit, TIndex(2));
  constructDone();
}

DataMaskDebugLog::~DataMaskDebugLog() {
  for (RecordTypeData* entry : m_recordTypes) delete entry;
  m_recordTypes.clear();
}

void DataMaskDebugLog::onLogTypeEnabled(const std::string& name, bool enabled) {
  for (RecordTypeData* entry : m_recordTypes)
    if (entry->m_name == name) entry->m_item.setState(enabled);
}

void DataMaskDebugLog::onExportProgress(unsigned int a, unsigned int b, unsigned int c, bool enable) {
  m_export.setValue(std::to_string(a) + "/" + std::to_string(b) + " - " + std::to_string(c));
  if (enable)
    m_export.enable();
  else
    m_export.disable();
}

bool DataMaskDebugLog::refresh() {
  bool r = DataMaskMenuBase::refresh();
  if (r) r = m_logState.refresh(true);
  if (r) r = m_export.refresh(true);
  for (RecordTypeData* entry : m_recordTypes) {
    if (!r) break;
    r = entry->m_item.refresh(true);
  }
  return r;
}

}  // namespace UtObjPool
