// Suite version: repository keywords of trunk, branch and tag builds, the build date and the suite files.
#include "base/src/version/suiteVersion.h"

#include "platform/linux/base/src/files/filefunc.h"

#include <doctest/doctest.h>

#include <unistd.h>

namespace {
const std::string kDate = "!Build Date: 2024-03-02 09:05:07 UTC!";
std::string url(const std::string& tail) { return "$HeadURL: https://host/svn/usr/local/Repository/" + tail + "/base/src/suiteVersion.cpp $"; }
}  // namespace

TEST_SUITE("base") {
TEST_CASE("tagged builds give their version and label") {
  struct Case {
    const char* tag;
    const char* versionTag;
    int major;
    int minor;
    char letter;
    const char* label;
  } cases[] = {
      {"CORRIMA-Ver-1_40", "1.40", 1, 40, 0, "CORRIMA 1.40"},
      {"CORRIMA-Ver-1_40a", "1.40a", 1, 40, 'a', "CORRIMA 1.40a"},
      {"AB-CD-Ver-2_05", "2.05", 2, 5, 0, "AB-CD 2.05"},
      {"CORRIMA-Rel-3_10", "3.10", 3, 10, 0, "Dev-unknown TAG 2024-03-02 09:05:07 UTC"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.tag);
    const TSuiteVersionInfo info = suiteVersionInfoFrom(url(std::string("tags/") + c.tag), kDate);
    CHECK(info.repositoryPath == std::string("tags/") + c.tag);
    CHECK(info.isTagged);
    CHECK(info.versionTag == c.versionTag);
    CHECK(info.hasVersion);
    CHECK(info.major == c.major);
    CHECK(info.minor == c.minor);
    CHECK(info.letter == c.letter);
    CHECK(info.tagHasLetter == (c.letter != 0));
    CHECK(info.tagIsPlain == (c.letter == 0));
    CHECK(info.label == c.label);
  }
  CHECK(suiteVersionInfoFrom(url("tags/PLAIN"), kDate).versionTag.empty());
}

TEST_CASE("branch and trunk builds are development builds") {
  const TSuiteVersionInfo branch = suiteVersionInfoFrom(url("branches/fix7"), kDate);
  CHECK(branch.repositoryPath == "branches/fix7");
  CHECK_FALSE(branch.isTagged);
  CHECK(branch.versionTag.empty());
  CHECK(branch.major == 0);
  CHECK(branch.label == "Dev-fix7 2024-03-02 09:05:07 UTC");
  const TSuiteVersionInfo trunk = suiteVersionInfoFrom(url("trunk"), kDate);
  CHECK(trunk.repositoryPath.empty());
  CHECK(trunk.label == "Dev-trunk 2024-03-02 09:05:07 UTC");
  CHECK(suiteVersionInfoFrom("$HeadURL: somewhere/else $", kDate).repositoryPath.empty());
}

TEST_CASE("the build date is read from its keyword") {
  const TSuiteVersionInfo info = suiteVersionInfoFrom(url("trunk"), kDate);
  CHECK(info.buildDateText == "2024-03-02 09:05:07 UTC");
  CHECK(info.buildDate.tv_sec == 1709370307);
  CHECK(info.buildDate.tv_usec == 0);
  const TSuiteVersionInfo delivered = suiteVersionInfoFrom(url("trunk"), "!Build Date: 1901-01-01 00:00:00 UTC!");
  CHECK(delivered.buildDateText == "1901-01-01 00:00:00 UTC");
  if (sizeof(time_t) > 4) CHECK(delivered.buildDate.tv_sec == -2177452800LL);
  // This build carries the fixed delivery keywords unless the build defines others.
  CHECK(suiteBuildDateString().size() == 23);
  CHECK(suiteStartVersionTag() == suiteVersionTag());
  CHECK(suiteVersionLabel().rfind("Dev-", 0) == 0);
}

TEST_CASE("the suite files are read once and say Unknown when missing") {
  if (clBaseDir() == "/usr/local/velmora") {
    MESSAGE("skipped: the storage base is the system folder for this user");
    return;
  }
  CHECK(suiteVersionFromFile() == "Unknown");
  REQUIRE(filefunc::fileWriteAll(combinePath(clSystemDir(), "suite_version.txt"), "2.3.4\nsecond line", false,
                                 filefunc::kOpenWriteTruncate));
  CHECK(suiteVersionFromFile() == "Unknown");
  CHECK(readSystemTextFile("suite_version.txt") == "2.3.4");
  CHECK(filefunc::fileWriteAll(combinePath(clSystemDir(), "suite_version_label.txt"), "SUITE 2.3", true,
                               filefunc::kOpenWriteTruncate));
  CHECK(suiteVersionLabelFromFile() == "SUITE 2.3");
  CHECK(&suiteVersionLabelFromFile() == &suiteVersionLabelFromFile());
}
}
