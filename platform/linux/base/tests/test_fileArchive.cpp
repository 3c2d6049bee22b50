// File digests and tar archives against GNU tar and md5sum, with and without the digest wrapper.
#include "platform/linux/base/src/files/filefunc.h"

#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace filefunc;

namespace {
// Output of a shell command of the test itself (the paths are our own mkdtemp folders).
std::string commandOutput(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, got);
  return output;
}

std::vector<std::string> archiveMembers(const std::string& archive) {
  std::vector<std::string> members;
  std::string line;
  for (char c : commandOutput("tar -tf '" + archive + "'")) {
    if (c == '\n') {
      members.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  std::sort(members.begin(), members.end());
  return members;
}

void fillSource(const TestFolder& tmp) {
  makeDirectoryPath(tmp / "src/sub");
  writeText(tmp / "src/a.txt", "alpha");
  writeText(tmp / "src/-dash.txt", "dash");
  writeText(tmp / "src/with space.txt", "space");
  writeText(tmp / "src/sub/b.txt", "beta");
}

void checkUnpacked(const std::string& folder) {
  CHECK(readText(folder + "/a.txt") == "alpha");
  CHECK(readText(folder + "/-dash.txt") == "dash");
  CHECK(readText(folder + "/with space.txt") == "space");
  CHECK(readText(folder + "/sub/b.txt") == "beta");
}
}  // namespace

TEST_SUITE("base") {
TEST_CASE("fileDigest is the MD5 of the bytes followed by the key") {
  TestFolder tmp;
  std::string content;
  for (int i = 0; i < 200000; ++i) content += static_cast<char>((i * 131) ^ (i >> 5));
  writeText(tmp / "data", content);
  writeText(tmp / "keyed", content + "SECRETKY");
  CHECK(fileDigest(tmp / "data", "") == commandOutput("md5sum '" + (tmp / "data") + "'").substr(0, 32));
  CHECK(fileDigest(tmp / "data", "SECRETKY") == commandOutput("md5sum '" + (tmp / "keyed") + "'").substr(0, 32));
  CHECK(fileDigest(tmp / "missing", "k").empty());
}

TEST_CASE("packed archives are read by GNU tar and its archives are unpacked") {
  TestFolder tmp;
  fillSource(tmp);
  for (uint32_t flags : {0u, static_cast<uint32_t>(kTarGzip)}) {
    CAPTURE(flags);
    const std::string archive = tmp / (flags == kTarGzip ? "out.tar.gz" : "out.tar");
    REQUIRE(filePackTar("../out", {"*.txt", "sub"}, tmp / "src", flags));
    CHECK(archiveMembers(archive) ==
          std::vector<std::string>{"./-dash.txt", "./a.txt", "./sub/", "./sub/b.txt", "./with space.txt"});
    const std::string gnu = tmp / (flags == kTarGzip ? "gnu-unpacked-z" : "gnu-unpacked");
    makeDirectoryPath(gnu);
    CHECK(std::system(("tar -xf '" + archive + "' -C '" + gnu + "'").c_str()) == 0);
    checkUnpacked(gnu);
    CHECK(fileUnpackTar(tmp / "out", tmp / (flags == kTarGzip ? "ours-z" : "ours"), flags));
    checkUnpacked(tmp / (flags == kTarGzip ? "ours-z" : "ours"));
  }
  REQUIRE(std::system(("tar -czf '" + (tmp / "gnu.tar.gz") + "' -C '" + (tmp / "src") + "' .").c_str()) == 0);
  CHECK(fileUnpackTar("gnu", tmp.path() + "/from-gnu", kTarGzip) == false);  // the archive is not inside that folder
  CHECK(fileUnpackTar(tmp / "gnu", tmp / "from-gnu", kTarGzip));
  checkUnpacked(tmp / "from-gnu");
  CHECK_FALSE(fileUnpackTar(tmp / "missing", tmp / "nowhere", 0));
}

TEST_CASE("a validated archive round trip leaves no digest files behind") {
  TestFolder tmp;
  fillSource(tmp);
  writeText(tmp / "src/validate", "a file of the user that happens to have this name");
  for (uint32_t flags : {static_cast<uint32_t>(kTarValidated), static_cast<uint32_t>(kTarValidated | kTarGzip)}) {
    CAPTURE(flags);
    const std::string base = tmp / ("v" + std::to_string(flags));
    REQUIRE(filePackTar(base, {"*.txt", "sub"}, tmp / "src", flags));
    const std::string archive = base + ((flags & kTarGzip) != 0 ? ".tar.gz" : ".tar");
    CHECK(archiveMembers(archive) == std::vector<std::string>{"./validate", "./validate.tar"});
    CHECK(readText(tmp / "src/validate") == "a file of the user that happens to have this name");
    CHECK_FALSE(pathExists(tmp / "src/validate.tar"));
    const std::string target = base + "-out";
    REQUIRE(fileUnpackTar(base, target, flags));
    checkUnpacked(target);
    CHECK_FALSE(pathExists(target + "/validate"));
    CHECK_FALSE(pathExists(target + "/validate.tar"));
    CHECK(directoryIsEmpty(base + "-out/sub") == false);
  }
}

TEST_CASE("a tampered validated archive extracts nothing") {
  TestFolder tmp;
  fillSource(tmp);
  REQUIRE(filePackTar(tmp / "good", {"*.txt"}, tmp / "src", kTarValidated));
  const std::string parts = tmp / "parts";
  makeDirectoryPath(parts);
  REQUIRE(std::system(("tar -xf '" + (tmp / "good.tar") + "' -C '" + parts + "'").c_str()) == 0);

  SUBCASE("changed inner archive") {
    const std::string inner = tmp / "inner";
    makeDirectoryPath(inner);
    REQUIRE(std::system(("tar -xf '" + parts + "/validate.tar' -C '" + inner + "'").c_str()) == 0);
    writeText(inner + "/a.txt", "evil");
    REQUIRE(std::system(("tar -cf '" + parts + "/validate.tar' -C '" + inner + "' .").c_str()) == 0);
  }
  SUBCASE("empty digest") { writeText(parts + "/validate", ""); }
  SUBCASE("extra member beside a good inner archive") { writeText(parts + "/evil.txt", "evil"); }
  SUBCASE("missing digest") { REQUIRE(std::remove((parts + "/validate").c_str()) == 0); }

  const bool extraMember = pathExists(parts + "/evil.txt");
  REQUIRE(std::system(("tar -cf '" + (tmp / "bad.tar") + "' -C '" + parts + "' .").c_str()) == 0);
  const std::string target = tmp / "target";
  const bool unpacked = fileUnpackTar(tmp / "bad", target, kTarValidated);
  // Whatever the result, nothing but the checked inner archive may reach the target.
  CHECK_FALSE(pathExists(target + "/evil.txt"));
  CHECK_FALSE(pathExists(target + "/validate"));
  CHECK_FALSE(pathExists(target + "/validate.tar"));
  if (extraMember) {
    CHECK(unpacked);
    CHECK(readText(target + "/a.txt") == "alpha");
  } else {
    CHECK_FALSE(unpacked);
    CHECK(directoryIsEmpty(target));
  }
}

// The key is process-wide: a case that sets it or reads its file starts and ends with no key
// loaded, as a fresh program does.
struct FreshArchiveKey {
  FreshArchiveKey() { fileResetArchiveKeyForTest(); }
  FreshArchiveKey(const FreshArchiveKey&) = delete;
  FreshArchiveKey& operator=(const FreshArchiveKey&) = delete;
  ~FreshArchiveKey() { fileResetArchiveKeyForTest(); }
};

TEST_CASE_FIXTURE(FreshArchiveKey, "the archive key is a setting: another key refuses the archive") {
  TestFolder tmp;
  fillSource(tmp);
  REQUIRE(filePackTar(tmp / "keyed", {"a.txt"}, tmp / "src", kTarValidated));
  fileSetArchiveKey("OtherKey");
  CHECK_FALSE(fileUnpackTar(tmp / "keyed", tmp / "out", kTarValidated));
  CHECK(directoryIsEmpty(tmp / "out"));
}

TEST_CASE_FIXTURE(FreshArchiveKey, "the archive key is read from the storage configuration folder") {
  // Only below a test HOME, never in the product's folder.
  if (clBaseDir() == "/usr/local/velmora") {
    MESSAGE("skipped: the storage base is the system folder for this user");
    return;
  }
  const std::string keyFile = combinePath(clStorageCfgDir(), "archive.key");
  REQUIRE(fileWriteAll(keyFile, "FromFile", true, kOpenWriteTruncate));
  CHECK(fileArchiveKey() == "FromFile");
  fileDelete(keyFile);
}
}
