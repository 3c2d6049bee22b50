// The sim-objpool tool run as a program on pool files: counts, errors, the comparison and its exit status.
#include <doctest/doctest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"
#include "tests/support/testFolder.h"

using namespace pooltest;

namespace {

struct Run {
  int status = -1;
  std::string output;
};

// Runs sim-objpool with the arguments, its standard output and error in a file of the folder.
Run simObjpool(const TestFolder& folder, const std::vector<std::string>& args) {
  const std::string program = std::string(NOZZLE_BIN_DIR) + "/sim-objpool";
  const std::string outputPath = folder.file("output");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Run run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = readText(outputPath);
  return run;
}

void writeBytes(const std::string& path, const Bytes& bytes) { writeText(path, std::string(bytes.begin(), bytes.end())); }

bool has(const Run& run, const std::string& part) { return run.output.find(part) != std::string::npos; }

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("sim-objpool reports a sound pool and counts it per type and packs it back byte for byte") {
    TestFolder folder;
    const std::vector<Bytes> records = everyTypeRecords(100);
    writeBytes(folder.file("pool.iop"), poolOf(records));
    const Run run = simObjpool(folder, {"--out", folder.file("again.iop"), folder.file("pool.iop")});
    INFO(run.output);
    CHECK(run.status == 0);
    CHECK(has(run, "unpack: " + std::to_string(records.size()) + " records"));
    CHECK(has(run, "type 28 Macro"));
    CHECK(has(run, "type 35 Colour Map"));
    CHECK(has(run, "references: 0 errors"));
    CHECK(has(run, "compare: identical"));
    CHECK(readText(folder.file("again.iop")) == readText(folder.file("pool.iop")));
  }

  TEST_CASE("sim-objpool names missing children and records out of order and pools it cannot unpack") {
    TestFolder folder;
    writeBytes(folder.file("order.iop"),
               poolOf({Rec(9, 21).u32(1), Rec(4, 3).u16(1).u16(1).u8(0).u8(1).u8(0).children({{77, 0, 0}})}));
    const Run order = simObjpool(folder, {"--soft-keys", "1", folder.file("order.iop")});
    INFO(order.output);
    CHECK(order.status == 1);
    CHECK(has(order, "objects: 2 (2 in the soft-key area)"));
    CHECK(has(order, "reference: error 7, object 77 (type 3), parent 4"));
    CHECK(has(order, "compare: the same records in another order"));

    writeBytes(folder.file("cut.iop"), poolOf({Rec(9, 21).u32(1), Rec(10, 21).u16(1)}));
    const Run cut = simObjpool(folder, {folder.file("cut.iop")});
    CHECK(cut.status == 2);
    CHECK(has(cut, "unpack: failed after 1 objects"));
    CHECK(has(cut, "records: error 3, object 10 (type 21)"));

    CHECK(simObjpool(folder, {folder.file("missing.iop")}).status == 2);
    CHECK(simObjpool(folder, {"--soft-keys", "x", folder.file("cut.iop")}).status == 2);
    CHECK(simObjpool(folder, {}).status == 2);
  }
}
