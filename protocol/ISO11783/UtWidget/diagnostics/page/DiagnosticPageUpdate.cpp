// The diagnostics screen's setters (which records each kind of error sets) and update (which commands each changed record sends, in a fixed order).
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"

#include <initializer_list>
#include <utility>

#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

// A changed record goes out through its commands and counts as sent only when every one of them
// was taken; all of them are tried even after a refusal, so the VT gets as much as it can.
template <typename R, typename F>
void sendRecord(R& record, F&& commands) {
  if (record.isChanged() && commands()) record.commit();
}

bool show(uint16_t id, bool visible) { return commandHideShowObject(id, visible ? 1 : 0); }

// Several objects shown or hidden: true when every command was taken.
bool showAll(std::initializer_list<std::pair<uint16_t, bool>> objects) {
  bool all = true;
  for (const auto& object : objects) all = show(object.first, object.second) && all;
  return all;
}

}  // namespace

const Dunmere::DunmereClient& DiagnosticPageUpdate::client() const {
  return m_pClient != nullptr ? *m_pClient : dunmereClientObj();
}

// ---------------------------------------------------------------- modes

void DiagnosticPageUpdate::setBimPresent(bool first, bool present) {
  if (first) m_bim1Present = present;
  else m_bim2Present = present;
}

void DiagnosticPageUpdate::detailFollowsMode() {
  const bool detail = !m_overview.get() && !m_details.get();
  m_moduleDetail = detail;
  m_solenoidDetail = detail;
}

void DiagnosticPageUpdate::setOverview(bool overview) {
  m_overview = overview;
  if (overview) {
    m_positionVisible = false;
    m_titleText = static_cast<uint16_t>(kTitleOverview);
  }
  detailFollowsMode();
}

void DiagnosticPageUpdate::setDetails(bool details) {
  m_details = details;
  detailFollowsMode();
}

void DiagnosticPageUpdate::showNoError() {
  const bool overview = m_overview.get();
  if (m_graphicType.get() > 0 && !overview) m_titleFill = static_cast<uint16_t>(kFillNormal);
  m_positionVisible = false;
  m_moduleErrorLine = false;
  m_moduleLine = true;
  m_moduleDetail = !overview;
  m_solenoidErrorLine = false;
  m_solenoidLine = true;
  m_solenoidDetail = !overview;
}

void DiagnosticPageUpdate::reset() {
  if (m_graphicType.get() > 0) m_titleFill = static_cast<uint16_t>(kFillNormal);
  m_moduleErrorLine = false;
  m_moduleLine = true;
  m_moduleDetail = false;
  m_solenoidErrorLine = false;
  m_solenoidLine = true;
  m_solenoidDetail = false;
}

// ---------------------------------------------------------------- error setters

void DiagnosticPageUpdate::common(bool active, uint16_t title, bool positionVisible) {
  // A monochrome VT keeps its title fill.
  if (m_graphicType.get() > 0) m_titleFill = static_cast<uint16_t>(active ? kFillError : kFillNormal);
  m_titleText = active && !m_overview.get() ? title : static_cast<uint16_t>(kTitleOverview);
  m_positionVisible = positionVisible;
}

void DiagnosticPageUpdate::setStartTerminatorError(bool active, bool network1, bool clear) {
  if (clear) {
    m_terminatorNet1 = false;
    m_terminatorNet2 = false;
    return;
  }
  (network1 ? m_terminatorNet1 : m_terminatorNet2) = active;
  common(active, kTitleStartTerminator, active && !m_overview.get());
  // The start and end terminators share the network flags.
  m_startTerminatorError = m_terminatorNet1.get() || m_terminatorNet2.get();
}

void DiagnosticPageUpdate::setEndTerminatorError(bool active, bool network1, bool clear) {
  if (clear) {
    m_terminatorNet1 = false;
    m_terminatorNet2 = false;
    return;
  }
  (network1 ? m_terminatorNet1 : m_terminatorNet2) = active;
  common(active, kTitleEndTerminator, active && !m_overview.get());
  m_endTerminatorError = m_terminatorNet1.get() || m_terminatorNet2.get();
}

void DiagnosticPageUpdate::solenoidMissing(bool active, int solenoidIx, bool network1, uint16_t title) {
  const bool overview = m_overview.get();
  common(active, title, active && !overview && m_details.get());
  m_solenoidUnknownLine = active && !overview;
  m_solenoidMarkerNet1 = active && network1;
  m_solenoidMarkerNet2 = active && !network1;
  m_solenoidErrorLine = active && !overview;
  m_solenoidLine = !active || overview;
  m_solenoidDetail = !active && !overview;
  m_solenoidNumber = solenoidIx;
}

void DiagnosticPageUpdate::setMissingSolenoid(bool active, int solenoidIx, bool network1) {
  solenoidMissing(active, solenoidIx, network1, network1 ? kTitleMissingSolenoid1 : kTitleMissingSolenoid2);
}

void DiagnosticPageUpdate::setSolenoidNotWorking(bool active, int solenoidIx, bool network1) {
  solenoidMissing(active, solenoidIx, network1,
                  network1 ? kTitleSolenoidNotWorking1 : kTitleSolenoidNotWorking2);
}

void DiagnosticPageUpdate::setVoltageError(bool active, int moduleIx, bool low, bool network1) {
  const bool overview = m_overview.get();
  const bool details = m_details.get();
  const uint16_t title = low ? (network1 ? kTitleVoltageLow1 : kTitleVoltageLow2)
                             : (network1 ? kTitleVoltageHigh1 : kTitleVoltageHigh2);
  common(active, title, active && !overview && details);
  m_moduleErrorLine = active && !overview;
  m_moduleLine = !active || overview;
  m_moduleValueLine = active && (overview || details);
  m_moduleDetailInError = active && !overview && !details;
  m_moduleNumber = moduleIx;
  // Thousandths of a volt; the screen shows hundredths.
  const uint32_t value = client().getModuleData(0, static_cast<uint16_t>(moduleIx)).getDiagValue() / 10u;
  m_moduleValue = static_cast<int32_t>(value);
  m_voltageMarkerNet1 = active && network1;
  m_voltageMarkerNet2 = active && !network1;
}

void DiagnosticPageUpdate::setCurrentError(bool active, int solenoidIx, bool low, bool network1) {
  const bool overview = m_overview.get();
  const bool details = m_details.get();
  const uint16_t title = low ? (network1 ? kTitleCurrentLow1 : kTitleCurrentLow2)
                             : (network1 ? kTitleCurrentHigh1 : kTitleCurrentHigh2);
  common(active, title, active && !overview && details);
  m_solenoidErrorLine = active && !overview;
  m_solenoidLine = !active || overview;
  m_solenoidValueLine = active && (overview || details);
  m_solenoidDetailInError = active && !overview && !details;
  m_solenoidNumber = solenoidIx;
  // Thousandths of an ampere; the screen shows hundredths.
  const uint32_t value = client().getDriverData(0, static_cast<uint16_t>(solenoidIx)).getDiagValue() / 10u;
  m_solenoidValue = static_cast<int32_t>(value);
  m_solenoidMarkerNet1 = active && network1;
  m_solenoidMarkerNet2 = active && !network1;
}

void DiagnosticPageUpdate::setPressureInfoMissing(bool active) {
  common(active, kTitlePressureInfo, active && !m_overview.get());
  m_pressureError = active;
}

void DiagnosticPageUpdate::setPressureSensorMissing(bool active) {
  common(active, kTitlePressureSensor, active && !m_overview.get());
  m_pressureSensorError = active;
  m_pressureError = active;
}

void DiagnosticPageUpdate::setCameraSystemLost(bool active) {
  common(active, kTitleCameraLost, active && !m_overview.get());
}

void DiagnosticPageUpdate::setBimMissing(bool active, bool network1, bool clear) {
  if (clear) {
    m_bimMissingNet1 = false;
    m_bimMissingNet2 = false;
    return;
  }
  (network1 ? m_bimMissingNet1 : m_bimMissingNet2) = active;
  const bool overview = m_overview.get();
  common(active, network1 ? kTitleBimMissing1 : kTitleBimMissing2, active && !overview);
  if (overview) {
    m_bim1Error = m_bimMissingNet1.get();
    m_bim2Error = m_bimMissingNet2.get();
  } else {
    m_bim1Error = network1 && active;
    m_bim2Error = !network1 && active;
  }
}

void DiagnosticPageUpdate::moduleMissing(bool active, int moduleIx, bool network1, uint16_t title) {
  const bool overview = m_overview.get();
  common(active, title, active && !overview && m_details.get());
  m_moduleErrorLine = active && !overview;
  m_moduleLine = !active || overview;
  m_moduleUnknownLine = active && !overview;
  m_driverMarkerNet1 = active && network1;
  m_driverMarkerNet2 = active && !network1;
  m_driverWarning = active;
  m_moduleNumber = moduleIx;
}

void DiagnosticPageUpdate::setMissingDriver(bool active, int moduleIx, bool network1) {
  moduleMissing(active, moduleIx, network1, network1 ? kTitleMissingDriver1 : kTitleMissingDriver2);
}

void DiagnosticPageUpdate::setIncompatibleSoftware(bool active, int moduleIx, bool network1) {
  moduleMissing(active, moduleIx, network1, network1 ? kTitleIncompatible1 : kTitleIncompatible2);
}

// ---------------------------------------------------------------- sending

void DiagnosticPageUpdate::update() {
  if (!m_enabled.get()) return;
  commandBeginLowPriority();

  sendRecord(m_titleFill, [&] { return commandChangeAttribute(kTitleRectangle, 5, uint32_t{m_titleFill.get()}); });
  sendRecord(m_positionVisible, [&] { return show(kPositionBox, m_positionVisible.get()); });
  sendRecord(m_titleText, [&] { return commandChangeNumericValue(kTitlePointer, m_titleText.get()); });

  // The boom interface modules' overview objects follow both modes; a change of details is only
  // looked at when the overview did not change (then it waits for the next update).
  TBool* mode = m_overview.isChanged() ? &m_overview : m_details.isChanged() ? &m_details : nullptr;
  if (mode != nullptr) {
    const bool shown = m_overview.get() || m_details.get();
    bool all = true;
    if (m_bim1Present.get())
      all = showAll({{kBim1Version, !m_bim1Error.get() && shown}, {kBim1Unknown, m_bim1Error.get() && shown}}) && all;
    if (m_bim2Present.get())
      all = showAll({{kBim2Version, !m_bim2Error.get() && shown}, {kBim2Unknown, m_bim2Error.get() && shown}}) && all;
    if (all) mode->commit();
  }

  sendRecord(m_startTerminatorError, [&] {
    const bool v = m_startTerminatorError.get();
    return showAll({{kStartTerminatorPicture, !v}, {kStartTerminatorError, v}, {kStartTerminatorMarker, v}});
  });
  sendRecord(m_endTerminatorError, [&] {
    const bool v = m_endTerminatorError.get();
    return showAll({{kEndTerminatorPicture, !v}, {kEndTerminatorError, v}, {kEndTerminatorMarker, v}});
  });
  sendRecord(m_moduleErrorLine, [&] { return show(kModuleErrorLine, m_moduleErrorLine.get()); });
  sendRecord(m_moduleLine, [&] { return show(kModuleLine, m_moduleLine.get()); });
  sendRecord(m_moduleValueLine, [&] { return show(kModuleValueLine, m_moduleValueLine.get()); });
  sendRecord(m_moduleNumber, [&] {
    return commandChangeNumericValue(kModuleNumberVar, static_cast<uint32_t>(m_moduleNumber.get()));
  });
  sendRecord(m_moduleValue, [&] {
    return commandChangeNumericValue(kModuleValueVar, static_cast<uint32_t>(m_moduleValue.get()));
  });
  sendRecord(m_voltageMarkerNet1, [&] { return show(kVoltageMarkerNet1, m_voltageMarkerNet1.get()); });
  sendRecord(m_voltageMarkerNet2, [&] { return show(kVoltageMarkerNet2, m_voltageMarkerNet2.get()); });
  sendRecord(m_solenoidErrorLine, [&] { return show(kSolenoidErrorLine, m_solenoidErrorLine.get()); });
  sendRecord(m_solenoidLine, [&] { return show(kSolenoidLine, m_solenoidLine.get()); });
  sendRecord(m_solenoidUnknownLine, [&] { return show(kSolenoidUnknownLine, m_solenoidUnknownLine.get()); });
  sendRecord(m_solenoidValueLine, [&] {
    return show(kSolenoidValueLine, m_solenoidValueLine.get() && !m_solenoidUnknownLine.get());
  });
  sendRecord(m_solenoidDetailInError, [&] {
    return show(kSolenoidDetailInError, m_solenoidDetailInError.get() && !m_solenoidUnknownLine.get());
  });
  sendRecord(m_solenoidDetail, [&] {
    const bool v = m_solenoidDetail.get();
    return showAll({{kSolenoidCountLine, !v}, {kSolenoidDetailLine, v}});
  });
  sendRecord(m_solenoidNumber, [&] {
    return commandChangeNumericValue(kSolenoidNumberVar, static_cast<uint32_t>(m_solenoidNumber.get()));
  });
  sendRecord(m_solenoidValue, [&] {
    return commandChangeNumericValue(kSolenoidValueVar, static_cast<uint32_t>(m_solenoidValue.get()));
  });
  sendRecord(m_solenoidMarkerNet1, [&] { return show(kSolenoidMarkerNet1, m_solenoidMarkerNet1.get()); });
  sendRecord(m_solenoidMarkerNet2, [&] { return show(kSolenoidMarkerNet2, m_solenoidMarkerNet2.get()); });
  sendRecord(m_pressureError, [&] {
    const bool v = m_pressureError.get();
    return showAll({{kPressurePicture, !v}, {kPressureErrorPicture, v}});
  });
  sendRecord(m_pressureSensorError, [&] { return show(kPressureSensorError, m_pressureSensorError.get()); });
  sendRecord(m_bim1Error, [&] {
    const bool v = m_bim1Error.get();
    return showAll({{kBim1Version, !v}, {kBim1ErrorMarker, v}, {kBim1Unknown, v}});
  });
  sendRecord(m_bim2Error, [&] {
    const bool v = m_bim2Error.get();
    return showAll({{kBim2Version, !v}, {kBim2ErrorMarker, v}, {kBim2Unknown, v}});
  });
  TBool* missing =
      m_bimMissingNet1.isChanged() ? &m_bimMissingNet1 : m_bimMissingNet2.isChanged() ? &m_bimMissingNet2 : nullptr;
  if (missing != nullptr) {
    const bool any = m_bimMissingNet1.get() || m_bimMissingNet2.get();
    if (showAll({{kBimPresentPicture, !any}, {kBimMissingPicture, any}})) missing->commit();
  }
  sendRecord(m_moduleUnknownLine, [&] { return show(kModuleUnknownLine, m_moduleUnknownLine.get()); });
  sendRecord(m_driverMarkerNet1, [&] { return show(kDriverMarkerNet1, m_driverMarkerNet1.get()); });
  sendRecord(m_driverMarkerNet2, [&] { return show(kDriverMarkerNet2, m_driverMarkerNet2.get()); });
  sendRecord(m_moduleDetail, [&] {
    const bool v = m_moduleDetail.get();
    return showAll({{kModuleCountLine, !v}, {kModuleDetailLine, v}});
  });
  sendRecord(m_moduleDetailInError, [&] { return show(kModuleDetailInError, m_moduleDetailInError.get()); });
  sendRecord(m_driverWarning, [&] {
    const bool v = m_driverWarning.get();
    return showAll({{kDriverOkPicture, !v}, {kDriverWarningPicture, v}});
  });

  commandEndLowPriority();
}
