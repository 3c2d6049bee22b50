// The diagnostic error list: adding without duplicates, paging with wrap, removal of the current
// record, ignoring, and the look-ups by module, solenoid and alarm.
#include <doctest/doctest.h>

#include <iostream>
#include <sstream>

#include "protocol/ISO11783/UtWidget/diagnostics/diagnosticErrorData.h"

using TErrorId = DiagnosticErrorData::TErrorId;

namespace {

// Captures what the list writes to standard output while it lives.
class StdoutCapture {
public:
  StdoutCapture() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
  ~StdoutCapture() { std::cout.rdbuf(m_old); }
  std::string text() const { return m_text.str(); }

private:
  std::ostringstream m_text;
  std::streambuf* m_old;
};

const TErrorId A(3, 1, 20, 4);
const TErrorId B(4, 2, 1, 1);
const TErrorId C(11, 3, 1, 1);

}  // namespace

TEST_SUITE("widgets") {

TEST_CASE("The empty record is invalid and equality ignores the ignored flag") {
  CHECK_FALSE(TErrorId().isValid());
  CHECK(TErrorId(0, -1, -1, 0).isValid());
  TErrorId flagged = A;
  flagged.ignored = true;
  CHECK(flagged == A);

  DiagnosticErrorData list;
  CHECK(list.getCurrentError(false) == TErrorId());
  CHECK(list.getNextError(true) == TErrorId());
  CHECK(list.getCurrentIndex() == 0);
  list.ignoreCurrent();  // nothing to ignore
  CHECK(list.size() == 0);
}

TEST_CASE("Adding keeps the first record current and never adds an equal record twice") {
  DiagnosticErrorData list;
  list.addError(A);
  list.addError(B);
  CHECK(list.getCurrentError(false) == A);
  TErrorId again = A;
  again.ignored = true;
  list.addError(again);
  CHECK(list.size() == 2);
  CHECK(list.countIgnored() == 0);
  CHECK(list.hasError(3, 1, 20));
  CHECK_FALSE(list.hasError(3, 1, 21));
}

TEST_CASE("Paging wraps from the last record to the first and restart always gives the first") {
  DiagnosticErrorData list;
  for (const TErrorId& e : {A, B, C}) list.addError(e);
  CHECK(list.getNextError(false) == B);
  CHECK(list.getCurrentIndex() == 1);
  CHECK(list.getNextError(false) == C);
  CHECK(list.getNextError(false) == A);
  list.getNextError(false);
  CHECK(list.getNextError(true) == A);
  list.getNextError(false);
  CHECK(list.getCurrentError(true) == A);
}

TEST_CASE("Removing the current record hands the position on") {
  struct Row {
    int current;   // records moved past before the removal
    TErrorId removed;
    TErrorId currentAfter;
    int indexAfter;
  };
  const Row rows[] = {
      {0, A, B, 0},  // the first and current: the next one
      {2, C, A, 0},  // the current last: the first one
      {0, C, A, 0},  // not the current one: the position stays on its record
      {2, A, C, 1},  // a record before the current one: same record, one place nearer
  };
  for (const Row& row : rows) {
    DiagnosticErrorData list;
    for (const TErrorId& e : {A, B, C}) list.addError(e);
    for (int i = 0; i < row.current; ++i) list.getNextError(false);
    list.removeError(row.removed);
    CHECK(list.size() == 2);
    CHECK(list.getCurrentError(false) == row.currentAfter);
    CHECK(list.getCurrentIndex() == row.indexAfter);
  }

  DiagnosticErrorData one;
  one.addError(A);
  one.removeError(B);
  CHECK(one.size() == 1);
  one.removeError(A);
  CHECK(one.getCurrentError(false) == TErrorId());
  CHECK(one.getCurrentIndex() == 0);
}

TEST_CASE("Ignoring marks the current record and moves on and ignored records are still visited") {
  DiagnosticErrorData single;
  single.addError(A);
  single.ignoreCurrent();
  CHECK(single.getCurrentError(false) == A);
  CHECK(single.getCurrentError(false).ignored);

  DiagnosticErrorData list;
  for (const TErrorId& e : {A, B, C}) list.addError(e);
  for (int i = 0; i < 3; ++i) list.ignoreCurrent();
  CHECK(list.countIgnored() == 3);
  CHECK(list.getNextError(false) == B);
  list.unignoreError(B);
  CHECK(list.countIgnored() == 2);
  CHECK(list.getCurrentError(false) == B);
  list.clear();
  CHECK(list.size() == 0);
  CHECK(list.getCurrentError(false) == TErrorId());
}

TEST_CASE("getErrorInfo finds the module error or the solenoid and traces the search") {
  const TErrorId wholeModule(11, 5, -2, -1);
  DiagnosticErrorData list;
  list.addError(A);  // module 1, solenoid 20, relative 4
  list.addError(wholeModule);
  {
    StdoutCapture out;
    CHECK(list.getErrorInfo(5, 2, -1) == wholeModule);
    CHECK(out.text() ==
          "DiagnosticErrorData::getErrorInfo moduleIx=5 relativeSolenoidIx=2 solenoidIx=-1"
          "  ErrorInfo module isValid=1 alarmId=11 moduleIx=5 relativeSolenoidIx=-1 solenoidIx=-2 ignored=0\n");
  }
  StdoutCapture out;
  CHECK(list.getErrorInfo(1, 4, -1) == A);
  CHECK(list.getErrorInfo(7, 1, 20) == A);  // another module's record of that solenoid
  CHECK(list.getErrorInfo(7, 1, 21) == TErrorId());
  CHECK(out.text().find("ErrorInfo solenoid isValid=1") != std::string::npos);
  CHECK(out.text().substr(out.text().size() - 10) == "ignored=0\n");
}

TEST_CASE("a module look-up with solenoid -1 never returns another module's error without a solenoid") {
  // The application asks for a module's error with solenoid -1; terminator and pressure errors
  // concern no module and no solenoid (-1) and must not answer for it.
  const TErrorId terminator(21, -1, -1, -1);
  const TErrorId pressure(9, -1, -1, -1);
  const TErrorId otherModule(11, 2, 30, 0);
  DiagnosticErrorData list;
  list.addError(terminator);
  list.addError(pressure);
  list.addError(otherModule);
  StdoutCapture out;
  CHECK(list.getErrorInfo(5, 2, -1) == TErrorId());
  CHECK(list.getErrorInfo(7, 0, -1) == TErrorId());
  // A real solenoid still finds another module's record of it, and the module still its own.
  CHECK(list.getErrorInfo(5, 2, 30) == otherModule);
  CHECK(list.getErrorInfo(2, 0, -1) == otherModule);
  CHECK(out.text().find("ErrorInfo solenoid isValid=1 alarmId=11") != std::string::npos);
}

TEST_CASE("findFirst copies only into an empty record") {
  DiagnosticErrorData list;
  list.addError(A);
  list.addError(B);
  TErrorId found;
  CHECK(list.findFirst(4, found));
  CHECK(found == B);
  TErrorId filled = C;
  CHECK_FALSE(list.findFirst(3, filled));
  CHECK(filled == C);
  TErrorId none;
  CHECK_FALSE(list.findFirst(9, none));
}

}
