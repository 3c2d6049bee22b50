// Status byte of a 1003: the daemon's send reports, and how a local notification of the working-set master is told apart.
#pragma once

#include <cstdint>

namespace DorezuDezez {

// Status codes of the daemon (status 1 is asked for by a client that wants a confirmation).
enum TMuxStatus : uint8_t {
  MuxStatusPlain = 0,
  MuxStatusConfirmWanted = 1,
  MuxStatusSent = 2,
  MuxStatusTimedOut = 3,
  MuxStatusAborted = 4,
  // Shared by two kinds of message on PGN 0xEF00: the daemon's transfer-progress report
  // (10 bytes, data byte 0 = 4) and the working-set master's local notification (8 bytes, data
  // byte 0 = notification code 0 to 2). Use the classifiers below, never the status alone.
  MuxStatusProgressOrLocal = 5,
};

constexpr uint32_t kPgnProprietaryA = 0xEF00;

// Codes of the working-set master's local notifications (data byte 0).
enum TWsmLocalNotification : uint8_t {
  WsmNotifyVtPropertiesComplete = 0,
  WsmNotifyVtDropped = 1,
  WsmNotifyActiveMaskChanged = 2,
};
constexpr uint32_t kWsmLocalNotificationLength = 8;
constexpr uint8_t kProgressReportMarker = 4;
constexpr uint32_t kProgressReportLength = 10;

inline bool isTransferProgressReport(uint32_t pgn, uint8_t status, uint32_t length, const uint8_t* data) {
  return pgn == kPgnProprietaryA && status == MuxStatusProgressOrLocal && length >= kProgressReportLength &&
         data != nullptr && data[0] == kProgressReportMarker;
}

inline bool isWsmLocalNotification(uint32_t pgn, uint8_t status, uint32_t length, const uint8_t* data) {
  return pgn == kPgnProprietaryA && status == MuxStatusProgressOrLocal && length == kWsmLocalNotificationLength &&
         data != nullptr && data[0] <= WsmNotifyActiveMaskChanged;
}

}  // namespace DorezuDezez
