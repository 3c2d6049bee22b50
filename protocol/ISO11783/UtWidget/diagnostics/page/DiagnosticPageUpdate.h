// The diagnostics screen's state ("System Overview" or one error and the element it concerns): one update record per property of the screen's fixed objects, and update() sending only the changed ones to the VT.
//
// The application calls one setter per kind of error (from its alarm handler, while the operator
// browses the error list or selects a module or solenoid) and then update(). Setters only change
// records; update() tests the records in a fixed order and sends Hide/Show Object, Change
// Numeric Value or Change Attribute for each changed one, inside the VT client's low-priority
// block. A record counts as sent only when the VT client took every command of it: one that was
// refused stays changed and goes out again at the next update(). While updates are disabled
// (the pool is being built or gone) update() sends nothing and leaves every record as it is.
//
// The objects belong to the application's pool; their ids are fixed (the constants below).
// Voltage and current values come from the Dunmere client's cached module and driver records.
// Main event thread only; the client copies its records under its own mutex.
#pragma once

#include <cstdint>

#include "base/src/values/updateData.h"

namespace Dunmere {
class DunmereClient;
}

class DiagnosticPageUpdate {
public:
  // The screen's objects.
  enum : uint16_t {
    kTitleRectangle = 14022,  // Output Rectangle; attribute 5 = its Fill Attributes
    kTitlePointer = 27151,    // Object Pointer to the title string
    kPositionBox = 3401,
    kModuleLine = 3402,
    kSolenoidLine = 3403,
    kSolenoidCountLine = 3404,
    kBim1Version = 3406,
    kBim2Version = 3407,
    kSolenoidMarkerNet1 = 3408,
    kSolenoidMarkerNet2 = 3409,
    kPressureErrorPicture = 3410,
    kStartTerminatorError = 3411,
    kEndTerminatorError = 3412,
    kModuleErrorLine = 3413,
    kSolenoidErrorLine = 3414,
    kModuleCountLine = 3415,
    kBim1ErrorMarker = 3422,
    kBim2ErrorMarker = 3423,
    kVoltageMarkerNet1 = 3424,
    kVoltageMarkerNet2 = 3425,
    kDriverMarkerNet1 = 3426,
    kDriverMarkerNet2 = 3427,
    kPressureSensorError = 3429,
    kDriverOkPicture = 3472,
    kBimPresentPicture = 3473,
    kDriverWarningPicture = 3482,
    kBimMissingPicture = 3483,
    kStartTerminatorMarker = 3484,
    kEndTerminatorMarker = 3485,
    kBim1Unknown = 3506,
    kBim2Unknown = 3507,
    kModuleUnknownLine = 3508,
    kSolenoidUnknownLine = 3509,
    kModuleDetailLine = 3511,
    kSolenoidDetailLine = 3512,
    kModuleValueLine = 3513,
    kSolenoidValueLine = 3514,
    kModuleDetailInError = 3515,
    kSolenoidDetailInError = 3516,
    kPressurePicture = 3517,
    kStartTerminatorPicture = 3518,
    kEndTerminatorPicture = 3519,
    kModuleNumberVar = 21308,
    kModuleValueVar = 21309,
    kSolenoidNumberVar = 21310,
    kSolenoidValueVar = 21311,
    kFillNormal = 25015,
    kFillError = 25017,
  };
  // Title strings (where two are given, the first for network 1).
  enum : uint16_t {
    kTitleOverview = 11019,
    kTitleStartTerminator = 11501,
    kTitleEndTerminator = 11502,
    kTitleMissingSolenoid1 = 11503,
    kTitleMissingSolenoid2 = 11504,
    kTitleVoltageHigh1 = 11505,
    kTitleVoltageHigh2 = 11506,
    kTitleCurrentHigh1 = 11507,
    kTitleCurrentHigh2 = 11508,
    kTitlePressureInfo = 11509,
    kTitleBimMissing1 = 11510,
    kTitleBimMissing2 = 11511,
    kTitlePressureSensor = 11512,
    kTitleVoltageLow1 = 11515,
    kTitleVoltageLow2 = 11516,
    kTitleCurrentLow1 = 11517,
    kTitleCurrentLow2 = 11518,
    kTitleMissingDriver1 = 11519,
    kTitleMissingDriver2 = 11520,
    kTitleSolenoidNotWorking1 = 11521,
    kTitleSolenoidNotWorking2 = 11522,
    kTitleCameraLost = 11523,
    kTitleIncompatible1 = 11524,
    kTitleIncompatible2 = 11525,
  };

  // Values come from the process-wide Dunmere client.
  DiagnosticPageUpdate() = default;
  // Values come from this client (it must outlive the page).
  explicit DiagnosticPageUpdate(const Dunmere::DunmereClient& client) : m_pClient(&client) {}
  virtual ~DiagnosticPageUpdate() = default;
  DiagnosticPageUpdate(const DiagnosticPageUpdate&) = delete;
  DiagnosticPageUpdate& operator=(const DiagnosticPageUpdate&) = delete;

  void setVtGraphicType(int type) { m_graphicType = type; }
  void setUpdatesEnabled(bool enabled) { m_enabled = enabled; }
  void setBimPresent(bool first, bool present);
  void setOverview(bool overview);
  void setDetails(bool details);
  // The selected element has no error.
  void showNoError();
  // Back to the plain lines.
  void reset();

  // Error setters: active true while the error is present. clear (terminators, boom interface
  // modules) only clears both networks' flags.
  void setStartTerminatorError(bool active, bool network1, bool clear);
  void setEndTerminatorError(bool active, bool network1, bool clear);
  void setMissingSolenoid(bool active, int solenoidIx, bool network1);
  void setSolenoidNotWorking(bool active, int solenoidIx, bool network1);
  void setVoltageError(bool active, int moduleIx, bool low, bool network1);
  void setCurrentError(bool active, int solenoidIx, bool low, bool network1);
  void setPressureInfoMissing(bool active);
  void setPressureSensorMissing(bool active);
  void setCameraSystemLost(bool active);
  void setBimMissing(bool active, bool network1, bool clear);
  void setMissingDriver(bool active, int moduleIx, bool network1);
  void setIncompatibleSoftware(bool active, int moduleIx, bool network1);

  // Sends the changed records (nothing while updates are disabled).
  void update();

  bool isUpdatesEnabled() const { return m_enabled.get(); }
  bool isOverview() const { return m_overview.get(); }
  uint16_t getTitleText() const { return m_titleText.get(); }
  uint16_t getTitleFill() const { return m_titleFill.get(); }
  int32_t getModuleValue() const { return m_moduleValue.get(); }
  int32_t getSolenoidValue() const { return m_solenoidValue.get(); }

private:
  using TBool = libbase::TUpdateData<bool>;
  using TInt = libbase::TUpdateData<int32_t>;
  using TId = libbase::TUpdateData<uint16_t>;

  // Title fill, title text and position box: the part every error setter shares.
  void common(bool active, uint16_t title, bool positionVisible);
  void solenoidMissing(bool active, int solenoidIx, bool network1, uint16_t title);
  void moduleMissing(bool active, int moduleIx, bool network1, uint16_t title);
  void detailFollowsMode();
  const Dunmere::DunmereClient& client() const;

  const Dunmere::DunmereClient* m_pClient = nullptr;

  TInt m_graphicType{0};
  TBool m_enabled{false};
  TBool m_overview{true};
  TBool m_details{false};
  TBool m_terminatorNet1{false};
  TBool m_terminatorNet2{false};
  TId m_titleFill{0xFFFF};
  TId m_titleText{0xFFFF};
  TBool m_positionVisible{false};
  TBool m_startTerminatorError{false};
  TBool m_endTerminatorError{false};
  TBool m_moduleErrorLine{false};
  TBool m_moduleLine{false};
  TBool m_moduleValueLine{false};
  TInt m_moduleNumber{0};
  TInt m_moduleValue{0};
  TBool m_voltageMarkerNet1{false};
  TBool m_voltageMarkerNet2{false};
  TBool m_solenoidErrorLine{false};
  TBool m_solenoidLine{false};
  TBool m_solenoidUnknownLine{false};
  TBool m_solenoidValueLine{false};
  TBool m_solenoidDetailInError{false};
  TBool m_solenoidDetail{false};
  TInt m_solenoidNumber{0};
  TInt m_solenoidValue{0};
  TBool m_solenoidMarkerNet1{false};
  TBool m_solenoidMarkerNet2{false};
  TBool m_pressureError{false};
  TBool m_pressureSensorError{false};
  TBool m_bim1Present{false};
  TBool m_bim2Present{false};
  TBool m_bimMissingNet1{false};
  TBool m_bimMissingNet2{false};
  TBool m_bim1Error{false};
  TBool m_bim2Error{false};
  TBool m_moduleUnknownLine{false};
  TBool m_moduleDetail{false};
  TBool m_moduleDetailInError{false};
  TBool m_driverMarkerNet1{false};
  TBool m_driverMarkerNet2{false};
  TBool m_driverWarning{false};
};
