// The one doctest main shared by every component's test executable; it runs a registered child
// body instead of the tests when the environment names one (tests/support/testChild.h).
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "tests/support/testChild.h"

namespace {

// "--list-test-cases --reporters=suites" prints one "<suite>\t<test case>" line per case: the
// build's test discovery (cmake/doctestAddTests.cmake) learns every case and its label from one
// run of the program instead of one run per case.
class SuiteListReporter : public doctest::IReporter {
public:
  explicit SuiteListReporter(const doctest::ContextOptions& options) : out_(*options.cout) {}

  void report_query(const doctest::QueryData& query) override {
    for (unsigned i = 0; i < query.num_data; ++i) {
      const doctest::TestCaseData& test = *query.data[i];
      out_ << test.m_test_suite << '\t' << test.m_name << '\n';
    }
  }
  void test_run_start() override {}
  void test_run_end(const doctest::TestRunStats&) override {}
  void test_case_start(const doctest::TestCaseData&) override {}
  void test_case_reenter(const doctest::TestCaseData&) override {}
  void test_case_end(const doctest::CurrentTestCaseStats&) override {}
  void test_case_exception(const doctest::TestCaseException&) override {}
  void subcase_start(const doctest::SubcaseSignature&) override {}
  void subcase_end() override {}
  void log_assert(const doctest::AssertData&) override {}
  void log_message(const doctest::MessageData&) override {}
  void test_case_skipped(const doctest::TestCaseData&) override {}

private:
  std::ostream& out_;
};

REGISTER_REPORTER("suites", 1, SuiteListReporter);

}  // namespace

int main(int argc, char** argv) {
  if (const char* child = std::getenv(testchild::kVariable)) {
    const auto found = testchild::bodies().find(child);
    if (found == testchild::bodies().end()) {
      std::fprintf(stderr, "no test child body named '%s'\n", child);
      return 126;
    }
    return found->second();
  }
  return doctest::Context(argc, argv).run();
}
