// The Dunmere protocol's message numbers, their length rules and the start-up push, for client and server.
//
// The Dunmere protocol links the controller service (server, TCP port 41270, at most 2 clients)
// with the terminal program and the OEM bridge (clients). Every message is one packet of the
// socket message layer: the command is the message number, the payload is little-endian.
// Requests go from a client to the server, reports from the server to its clients. For most
// controller settings three numbers form a triple: N the report, N + 1 the set request, N + 2 the
// get request (answered with N to the asking client alone). Field layouts, encoders and the
// bounded decoders are in dunmereLayouts.h; this file and that one are the one definition of the
// protocol that both ends build on.
//
// Where the client's and the server's descriptions of the protocol did not agree, this is what the
// catalogue fixes for both:
// - Requests: the minimum lengths are those of the server's decoder. A request whose fixed fields
//   do not all fit is ignored (the server's text left that choice open). The rows that the server
//   reads with clamping readers (1142, 1165, 1186, 1188, 1189, 1190, 1192, 1198) have minimum 0: a
//   missing field reads 0, a cut text is taken as far as it goes. 1129 and 1131 carry a boom byte
//   that the server does not need; they are accepted without it.
// - 1106: the client writes ceil(c / 32) little-endian words, the server reads ceil(c / 8) bytes of
//   the same stream; a request whose bit bytes are cut is ignored.
// - 1124: byte 0 is the apply-in-manual flag; the receiver looks at bit 0 only.
// - 1157: every entry is 14 bytes (u16, 3 x u8, 2 x u32, u8); the figure 15 of one description
//   did not match its own field list.
// - 1015: a report with no version texts is 2 bytes long and accepted (minimum 2, not 4).
// - 1014: the server cuts the version texts to 16 bytes and the driver list so that the record
//   length byte (11 + t1 + t2 + 2k) never passes 255; a receiver rejects the report when a record's
//   length byte is shorter than the fields the record announces (a wrapped length).
// - Source addresses travel as one byte: 0xFF (the global address, never a node's own) stands for
//   none, inside the records they are int16 with -1 for none.
// - Reports are taken whole or not at all: a payload shorter than the fixed fields, a count that
//   announces more than the payload holds, or a record, string or list that runs past the payload
//   makes the receiver keep its state (and post nothing). The fixed-length reports that one
//   description read with clamping readers (1160, 1168 to 1176, 1194, 1195, 1197, 1200) need their
//   fixed fields too; a cut 1003 no longer clears the serial number (an empty one still does).
#pragma once

#include <cstdint>
#include <vector>

namespace Dunmere {

constexpr int kDefaultPort = 41270;
constexpr int kMaxClients = 2;
// Alarm slots a client keeps (alarm numbers 0..21).
constexpr uint32_t kAlarmSlots = 22;

namespace Msg {
enum : uint16_t {
  PulsaraReady = 1000,
  requestPulsaraReady = 1001,
  requestServerSerialNumber = 1002,
  ServerSerialNumber = 1003,
  BoomConfiguration = 1004,
  NoOfBoomInterfaceModules = 1005,
  NoOfStartTerminators = 1006,
  NoOfEndTerminators = 1007,
  requestBoomInterfaceVersion = 1008,
  requestModuleAndDriverData = 1009,
  requestModuleVersion = 1010,
  requestModuleAndDriverInfo = 1011,
  PulsaraModuleAndDriverData = 1012,
  SinglePulsaraModuleAndDriverData = 1013,
  PulsaraModuleAndDriverInfo = 1014,
  BoomInterfaceVersion = 1015,
  NumberOfSections = 1016,
  setNumberOfSections = 1017,
  requestNumberOfSections = 1018,
  LocationsPrSection = 1019,
  setLocationsPerSection = 1020,
  requestLocationsPerSection = 1021,
  // The triples: report N, set request N + 1 (one uint32), get request N + 2 (no payload).
  NozzleSpacing = 1022, setNozzleSpacing, requestNozzleSpacing,
  PressureSensorMax = 1025, setPressureSensorMax, requestPressureSensorMax,
  MinDutyCycle = 1028, setMinDutyCycle, requestMinDutyCycle,
  ControlHoldDelay = 1031, setControlHoldDelay, requestControlHoldDelay,
  CoarseGain = 1034, setCoarseGain, requestCoarseGain,
  FineGain = 1037, setFineGain, requestFineGain,
  ProportionalGain = 1040, setProportionalGain, requestProportionalGain,
  IntegralGain = 1043, setIntegralGain, requestIntegralGain,
  DerivativeGain = 1046, setDerivativeGain, requestDerivativeGain,
  PWMFrequency = 1049, setPWMFrequency, requestPWMFrequency,
  OnPulseDuration = 1052, setOnPulseDuration, requestOnPulseDuration,
  HoldCurrentFreq = 1055, setHoldCurrentFreq, requestHoldCurrentFreq,
  HoldCurrentDutyCycle = 1058, setHoldCurrentDutyCycle, requestHoldCurrentDutyCycle,
  PhaseOffset = 1061, setPhaseOffset, requestPhaseOffset,
  JumpPoint = 1064, setJumpPoint, requestJumpPoint,
  MaxDutyCycle = 1067, setMaxDutyCycle, requestMaxDutyCycle,
  PWMOffTime = 1070, setPWMOffTime, requestPWMOffTime,
  LowVoltageLimit = 1073, setLowVoltageLimit, requestLowVoltageLimit,
  HighVoltageLimit = 1076, setHighVoltageLimit, requestHighVoltageLimit,
  LowAmpsLimit = 1079, setLowCurrentLimit, requestLowAmpsLimit,
  HighAmpsLimit = 1082, setHighCurrentLimit, requestHighAmpsLimit,
  SwitchPointToDouble = 1085, setSwitchPointToDouble, requestSwitchPointToDouble,
  SwitchPointToSingle = 1088, setSwitchPointToSingle, requestSwitchPointToSingle,
  HighPressureAlarm = 1091, setHighPressureAlarm, requestHighPressureAlarm,
  DropletSizeDamping = 1094, setDropletSizeDamping, requestDropletSizeDamping,
  NozzleMode = 1097, setNozzleMode, requestNozzleMode,
  Orientation = 1100, setOrientation, requestOrientation,
  OperationMode = 1103, setOperationMode, requestOperationMode,
  setSectionStates = 1106,
  TurnCompensationActive = 1107,
  setTurnCompensationActive = 1108,
  TargetPressure = 1110, setTargetPressure, requestTargetPressure,
  TargetPressureRange = 1113, setTargetPressureRange, requestTargetPressureRange,
  ActualPressure = 1116,
  requestActualPressure = 1117,
  TargetPWMDutyCycle = 1118,
  setTargetDutyCycle = 1119,
  requestTargetDutyCycle = 1120,
  ActualPWMDutyCycle = 1121,
  requestActualDutyCycle = 1122,
  ActualPwmProfile = 1123,
  setFlowRateProfile = 1124,
  setActualFlowRate = 1125,
  setActualFlowrateBoost = 1126,
  setNozzleData = 1127,
  ActualAngularRate = 1128,
  requestActualAngularRate = 1129,
  ActualAcceleration = 1130,
  requestActualAcceleration = 1131,
  CurrentNozzleType = 1132,
  setNozzleType = 1133,
  requestCurrentNozzleType = 1134,
  CurrentDropletSize = 1135,
  requestCurrentDropletSize = 1136,
  SectionStatus = 1137,
  requestSectionStatus = 1138,
  RequestVehicleSpeed = 1139,
  setVehicleSpeed = 1140,
  BackgroundSprayActive = 1141,
  setBackgroundSpray = 1142,
  resetFactorySettings = 1143,
  resetDriverBus = 1144,
  AlarmStatus = 1145,
  ignoreAlarm = 1146,
  resetAlarms = 1147,
  resetGyroscope = 1148,
  calculateOrientation = 1149,
  setRegulationLog = 1150,
  setRegulationLogDevice = 1151,
  setNozzleVelocityCompensationLogDevice = 1152,
  setGyroDataLogDevice = 1153,
  setAccelerometerLogDevice = 1154,
  setBoomNetworkConfig = 1155,
  setPlatformDeviceConfig = 1156,
  DriverUploadProgress = 1157,
  setAngularRate = 1158,
  setExternalPressure = 1159,
  ServerFlowRate = 1160,
  setSolenoidNotOpenMode = 1161,
  setApplRateProfile = 1162,
  ActualApplRateProfile = 1163,
  setPwmProfile = 1164,
  setClientCapabilities = 1165,
  requestRegulationLogStatus = 1167,
  RegulationLogStatus = 1168,
  requestNozzleVelocityCompensationLogStatus = 1169,
  NozzleVelocityCompensationLogStatus = 1170,
  requestGyroDataLogStatus = 1171,
  GyroDataLogStatus = 1172,
  requestAccelerometerLogStatus = 1173,
  AccelerometerLogStatus = 1174,
  requestCDebugDebugStatus = 1175,
  CDebugDebugStatus = 1176,
  resetCDebugToDefault = 1177,
  requestHasAccelerometer = 1178,
  HasAccelerometer = 1179,
  CameraConnection = 1180,
  CameraTxCapabilities = 1181,
  CameraRxCapabilities = 1182,
  CameraValueLocks = 1183,
  setNozzlePressureRange = 1184,
  KeepFlow = 1185,
  setKeepFlow = 1186,
  requestKeepFlow = 1187,
  setGuiReady = 1188,
  setRateSegments = 1189,
  setDebugLogActive = 1190,
  moveDebugLogFiles = 1191,
  setDebugLogRecordType = 1192,
  DebugLogRecordTypes = 1193,
  DebugLogActive = 1194,
  DebugLogFilesMoved = 1195,
  DebugLogRecordTypeState = 1196,
  DebugLogCounters = 1197,
  setSpotSprayLogDevice = 1198,
  requestSpotSprayLogStatus = 1199,
  SpotSprayLogStatus = 1200,
};
}  // namespace Msg

// The first and last report of the triples, in steps of 3 (1022 .. 1100).
constexpr uint16_t kFirstTripleReport = Msg::NozzleSpacing;
constexpr uint16_t kLastTripleReport = Msg::Orientation;
inline bool isTripleReport(uint16_t id) {
  return id >= kFirstTripleReport && id <= kLastTripleReport && (id - kFirstTripleReport) % 3 == 0;
}

enum class TDirection : uint8_t { Request, Report };

// How a receiver checks the payload length before it reads any field.
enum class TLengthRule : uint8_t {
  None,     // the payload is not looked at
  AtLeast,  // at least `minimum` bytes; counted parts must fit as well (see the layouts)
  Exactly,  // exactly `minimum` bytes
  Bounded,  // any length: fields beyond the payload read as 0, a cut text as what is there
};

struct TMessageInfo {
  uint16_t id;
  const char* name;
  TDirection direction;
  TLengthRule rule;
  uint16_t minimum;
};

// The catalogue row of a message number; null for a number the protocol does not have.
const TMessageInfo* findMessage(uint16_t id);
// Whether a payload of that size passes the row's fixed length rule (false for unknown numbers).
bool lengthAccepted(uint16_t id, uint32_t size);
const char* messageName(uint16_t id);

// One message of the start-up push: the report number and its boom (-1 for a service-wide one).
struct TPushItem {
  uint16_t id;
  int16_t boom;
  bool operator==(const TPushItem& other) const { return id == other.id && boom == other.boom; }
};
// The start-up data in the order the server sends them for the given number of booms, 1016 before
// every 1019 included; the closing 1000 is not part of the list (the caller sends it after).
std::vector<TPushItem> startupPushSequence(uint8_t boomCount);

}  // namespace Dunmere
