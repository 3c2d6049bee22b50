// The controller service's command line, parsed in-process: values, rejections and the usage text.
#include <doctest/doctest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apps/ardmoor/ardmoorOptions.h"

using Ardmoor::TArdmoorOptions;

namespace {

struct Parsed {
  int status;
  TArdmoorOptions options;
  std::string out, err;
};

Parsed parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "ardmoor");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  Parsed p;
  std::ostringstream out, err;
  p.status = Ardmoor::parseOptions(static_cast<int>(arguments.size()), argv.data(), p.options, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("Ardmoor options are applied or rejected") {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    const char* error;  // a text of the error stream, or null
  };
  const std::vector<Row> rows = {
      {{"-p", "2000"}, -1, nullptr},   {{"-p", "65535"}, -1, nullptr},
      {{"-p", "1999"}, 1, "Invalid argument: -p 1999"}, {{"-p", "65536"}, 1, "Invalid argument: -p 65536"},
      {{"-p", "123456"}, 1, "Invalid argument: -p 123456"}, {{"-p", "20a0"}, 1, "Invalid argument: -p 20a0"},
      {{"-t", "0"}, -1, nullptr},      {{"-t", "9"}, -1, nullptr},
      {{"-t", "10"}, 1, "Invalid argument: -t 10"}, {{"-t", "x"}, 1, "Invalid argument: -t x"},
      {{"-m", "0"}, -1, "Valid range              : [1..100]"}, {{"-m", "101"}, -1, "Invalid number of clients: 101"},
      {{"-h"}, 0, nullptr},            {{"-v"}, 0, nullptr},
      {{"-u", "-p", "1"}, -1, nullptr},  // after -u nothing is the service's
  };
  for (const Row& row : rows) {
    CAPTURE(row.arguments.front());
    CAPTURE(row.arguments.back());
    const Parsed p = parse(row.arguments);
    CHECK(p.status == row.status);
    if (row.error != nullptr) CHECK(p.err.find(row.error) != std::string::npos);
    if (row.status == 1) CHECK(p.out.find("usage: ardmoor [ OPTIONS ] INTERFACE INTERFACE") == 0);
  }
}

TEST_CASE("Ardmoor options set the record") {
  Parsed p = parse({"-p", "3000", "-m", "7", "-t", "", "-P", "vantry", "-R", "3x", "-b", "dumpTCP", "-G", "-n"});
  CHECK(p.status == -1);
  CHECK(p.options.port == 3000);
  CHECK(p.options.maxClients == 7);
  CHECK(p.options.testCase == 0);  // an empty test is test case 0
  CHECK(p.options.platformName == "vantry");
  CHECK(p.options.platformRevision == 3);
  CHECK(p.options.modifiers == 1u);
  CHECK(p.options.globalAccess);
  CHECK_FALSE(p.options.detach);

  CHECK(parse({"-b", "other"}).options.modifiers == 0u);
  CHECK(parse({"-m", "0"}).options.maxClients == 2);  // out of range: the count stays

  // Interfaces: digits name "can" + digits, longer can/vcan names stand, everything else is ignored.
  struct Row {
    const char* argument;
    const char* left;
    const char* right;
  };
  const std::vector<Row> rows = {{"l3", "can3", "can1"},  {"rcan2", "can0", "can2"}, {"rvcan0", "can0", "vcan0"},
                                 {"rcan", "can0", "can1"}, {"lvcan", "can0", "can1"}, {"x1", "can0", "can1"},
                                 {"l", "can0", "can1"}};
  for (const Row& row : rows) {
    CAPTURE(row.argument);
    const Parsed q = parse({"-i", row.argument});
    CHECK(q.options.interfaces[0] == row.left);
    CHECK(q.options.interfaces[1] == row.right);
  }

  const Parsed quiet = parse({"-q", "-r", "/tmp"});
  CHECK_FALSE(quiet.options.quiet);
  CHECK(quiet.options.redirect);
  CHECK(quiet.out.find("Suppressed argument: -q") != std::string::npos);

  // -h shows what was set before it.
  const Parsed help = parse({"-p", "3000", "-h"});
  CHECK(help.out.find("  portnum         3000\n") != std::string::npos);
  CHECK(help.out.find("  max clients     2\n") != std::string::npos);
}

}  // TEST_SUITE
