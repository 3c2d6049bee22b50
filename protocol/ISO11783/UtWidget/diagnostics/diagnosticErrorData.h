// The list of nozzle-system errors behind the diagnostics screens and the OEM bridge's error walk:
// one record per distinct error in the order reported, a current position and an ignored flag.
#pragma once

#include <cstdint>
#include <vector>

class DiagnosticErrorData {
public:
  // One error: the alarm and what it concerns. -1 in an index means none; a solenoid index of -2
  // with a relative index of -1 marks an error of the whole module.
  struct TErrorId {
    TErrorId() = default;
    TErrorId(int32_t alarm, int32_t module, int32_t solenoid, int32_t relativeSolenoid)
        : alarmId(alarm), moduleIx(module), solenoidIx(solenoid), relativeSolenoidIx(relativeSolenoid) {}

    // Anything but the empty record (0, -1, -1, -1).
    bool isValid() const { return alarmId != 0 || moduleIx != -1 || solenoidIx != -1 || relativeSolenoidIx != -1; }
    // The four numbers only: ignoring an error does not make it another error.
    bool operator==(const TErrorId& other) const {
      return alarmId == other.alarmId && moduleIx == other.moduleIx && solenoidIx == other.solenoidIx &&
             relativeSolenoidIx == other.relativeSolenoidIx;
    }
    bool operator!=(const TErrorId& other) const { return !(*this == other); }

    int32_t alarmId = 0;
    int32_t moduleIx = -1;
    int32_t solenoidIx = -1;
    int32_t relativeSolenoidIx = -1;
    bool ignored = false;
  };

  DiagnosticErrorData() = default;
  virtual ~DiagnosticErrorData() = default;

  // Appends the record unless an equal one is there; the first record of a list becomes current.
  void addError(const TErrorId& error);
  // Removes the first equal record; a current one hands the position on to the next (wrapping).
  void removeError(const TErrorId& error);
  // Marks the current record ignored and moves on to the next one.
  void ignoreCurrent();
  // Clears the flag of the first equal record; the position stays.
  void unignoreError(const TErrorId& error);
  void clear();

  // A copy of the current record (the empty record when there is none); restart first moves the
  // position to the first record.
  TErrorId getCurrentError(bool restart);
  // Moves to the next record (to the first one after the last, or always with restart) and
  // returns it.
  TErrorId getNextError(bool restart);
  // The error that concerns the module (whole-module error or the relative solenoid) or, in
  // another module, the solenoid (only when solenoidIx is 0 or more); the empty record when none
  // does. Traces the search on stdout.
  TErrorId getErrorInfo(int moduleIx, int relativeSolenoidIx, int solenoidIx) const;
  // Copies the first record of the alarm into error, only while error is still the empty record.
  bool findFirst(int alarmId, TErrorId& error) const;

  uint32_t countIgnored() const;
  // Records before the current one; the record count when there is no current one.
  int getCurrentIndex() const;
  bool hasError(int alarmId, int moduleIx, int solenoidIx) const;
  int size() const { return static_cast<int>(m_errors.size()); }

private:
  // Position of the first record equal to error, or -1.
  int find(const TErrorId& error) const;
  void moveOn(bool restart);

  std::vector<TErrorId> m_errors;
  int m_current = -1;  // -1 exactly when the list is empty
};
