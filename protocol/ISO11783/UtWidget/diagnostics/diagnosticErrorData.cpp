// The diagnostic error list: adding, removing, ignoring, paging and the look-ups of the screens.
#include "protocol/ISO11783/UtWidget/diagnostics/diagnosticErrorData.h"

#include <iostream>
#include <sstream>

int DiagnosticErrorData::find(const TErrorId& error) const {
  for (std::size_t i = 0; i < m_errors.size(); ++i)
    if (m_errors[i] == error) return static_cast<int>(i);
  return -1;
}

void DiagnosticErrorData::addError(const TErrorId& error) {
  if (find(error) >= 0) return;
  m_errors.push_back(error);
  if (m_errors.size() == 1) m_current = 0;
}

void DiagnosticErrorData::moveOn(bool restart) {
  if (m_current < 0) return;
  ++m_current;
  if (restart || m_current >= size()) m_current = 0;
}

void DiagnosticErrorData::removeError(const TErrorId& error) {
  const int at = find(error);
  if (at < 0) return;
  if (at == m_current) moveOn(false);
  m_errors.erase(m_errors.begin() + at);
  if (m_errors.empty()) {
    m_current = -1;
  } else if (m_current > at) {
    --m_current;  // the same record, one place nearer the front
  }
}

void DiagnosticErrorData::ignoreCurrent() {
  if (m_current < 0) return;
  m_errors[static_cast<std::size_t>(m_current)].ignored = true;
  moveOn(false);
}

void DiagnosticErrorData::unignoreError(const TErrorId& error) {
  const int at = find(error);
  if (at >= 0) m_errors[static_cast<std::size_t>(at)].ignored = false;
}

void DiagnosticErrorData::clear() {
  m_errors.clear();
  m_current = -1;
}

DiagnosticErrorData::TErrorId DiagnosticErrorData::getCurrentError(bool restart) {
  if (restart && m_current >= 0) m_current = 0;
  return m_current < 0 ? TErrorId() : m_errors[static_cast<std::size_t>(m_current)];
}

DiagnosticErrorData::TErrorId DiagnosticErrorData::getNextError(bool restart) {
  moveOn(restart);
  return getCurrentError(false);
}

namespace {

void appendMatch(std::ostringstream& line, const char* kind, const DiagnosticErrorData::TErrorId& r) {
  line << "  ErrorInfo " << kind << " isValid=" << (r.isValid() ? 1 : 0) << " alarmId=" << r.alarmId
       << " moduleIx=" << r.moduleIx << " relativeSolenoidIx=" << r.relativeSolenoidIx
       << " solenoidIx=" << r.solenoidIx;
}

}  // namespace

DiagnosticErrorData::TErrorId DiagnosticErrorData::getErrorInfo(int moduleIx, int relativeSolenoidIx,
                                                                int solenoidIx) const {
  TErrorId result;
  std::ostringstream line;
  line << "DiagnosticErrorData::getErrorInfo moduleIx=" << moduleIx << " relativeSolenoidIx=" << relativeSolenoidIx
       << " solenoidIx=" << solenoidIx;
  for (const TErrorId& r : m_errors) {
    if (result.isValid()) break;
    if (r.moduleIx == moduleIx) {
      if (r.solenoidIx == -2 && r.relativeSolenoidIx == -1) {
        result = r;
        appendMatch(line, "module", result);
      }
      if (r.relativeSolenoidIx == relativeSolenoidIx) {
        result = r;
        appendMatch(line, "relSolenoid", result);
      }
    } else if (solenoidIx >= 0 && r.solenoidIx == solenoidIx) {
      // Only a real solenoid: -1 (no solenoid, as in a module look-up) would otherwise match
      // another module's terminator or pressure error, which concern no solenoid either.
      result = r;
      appendMatch(line, "solenoid", result);
    }
  }
  line << " ignored=" << (result.ignored ? 1 : 0) << "\n";
  std::cout << line.str() << std::flush;
  return result;
}

bool DiagnosticErrorData::findFirst(int alarmId, TErrorId& error) const {
  bool found = false;
  for (const TErrorId& r : m_errors) {
    if (error.isValid()) break;
    if (r.alarmId == alarmId) {
      error = r;
      found = true;
    }
  }
  return found;
}

uint32_t DiagnosticErrorData::countIgnored() const {
  uint32_t n = 0;
  for (const TErrorId& r : m_errors) n += r.ignored ? 1 : 0;
  return n;
}

int DiagnosticErrorData::getCurrentIndex() const { return m_current < 0 ? size() : m_current; }

bool DiagnosticErrorData::hasError(int alarmId, int moduleIx, int solenoidIx) const {
  for (const TErrorId& r : m_errors)
    if (r.alarmId == alarmId && r.moduleIx == moduleIx && r.solenoidIx == solenoidIx) return true;
  return false;
}
