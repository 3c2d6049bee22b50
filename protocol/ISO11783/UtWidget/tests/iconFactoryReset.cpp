// Every case of the widget tests starts and ends with no icon factory registered.
//
// The factory is the process's, registered by whichever comes first: a case that builds an icon
// widget without the design factory gets a base factory, and the design factory built after it
// is never registered. Run one case to a process each case meets a fresh program; run whole, the
// program resets the registration around every case so that each still does.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"

namespace {

class IconFactoryReset : public doctest::IReporter {
public:
  explicit IconFactoryReset(const doctest::ContextOptions&) {}

  void report_query(const doctest::QueryData&) override {}
  void test_run_start() override {}
  void test_run_end(const doctest::TestRunStats&) override {}
  void test_case_start(const doctest::TestCaseData&) override { icontest::resetIconFactories(); }
  void test_case_reenter(const doctest::TestCaseData&) override {}
  void test_case_end(const doctest::CurrentTestCaseStats&) override { icontest::resetIconFactories(); }
  void test_case_exception(const doctest::TestCaseException&) override {}
  void subcase_start(const doctest::SubcaseSignature&) override {}
  void subcase_end() override {}
  void log_assert(const doctest::AssertData&) override {}
  void log_message(const doctest::MessageData&) override {}
  void test_case_skipped(const doctest::TestCaseData&) override {}
};

REGISTER_LISTENER("iconFactoryReset", 1, IconFactoryReset);

}  // namespace
