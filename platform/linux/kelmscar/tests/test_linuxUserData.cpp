// User-data folders: entries move between the active and inactive folders as asked, and only there.
#include "platform/linux/kelmscar/src/linuxUserData.h"

#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

namespace {
// Points the process-wide folders at a test folder for the life of the fixture.
struct UserFolders {
  TestFolder tmp;
  std::string active = tmp / "userdata/";
  std::string inactive = tmp / "userdata-inactive/";
  const std::string* previousActive = linuxUserDataActiveFolder;
  const std::string* previousInactive = linuxUserDataInactiveFolder;
  UserFolders() {
    linuxUserDataActiveFolder = &active;
    linuxUserDataInactiveFolder = &inactive;
  }
  ~UserFolders() {
    linuxUserDataActiveFolder = previousActive;
    linuxUserDataInactiveFolder = previousInactive;
  }
};
}  // namespace

TEST_SUITE("base") {
TEST_CASE("an entry moves to the folder that its state asks for") {
  struct Case {
    bool inActive;
    bool inInactive;
    bool wanted;
    bool activeAfter;
    bool inactiveAfter;
  } cases[] = {
      {false, true, true, true, false},   // only inactive, enabled: moved in
      {true, false, false, false, true},  // only active, disabled: parked
      {true, true, true, true, true},     // in both: nothing moves
      {true, true, false, true, true},
      {false, false, true, false, false},  // in neither: nothing to move
      {true, false, true, true, false},    // already in place
      {false, true, false, false, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.inActive);
    CAPTURE(c.inInactive);
    CAPTURE(c.wanted);
    UserFolders folders;
    if (c.inActive || c.inInactive) {
      REQUIRE(std::system(("mkdir -p '" + folders.active + "' '" + folders.inactive + "'").c_str()) == 0);
    }
    if (c.inActive) writeText(folders.active + "partner", "active copy");
    if (c.inInactive) writeText(folders.inactive + "partner", "inactive copy");
    updateUser(c.wanted, "partner");
    CHECK(pathExists(folders.active + "partner") == c.activeAfter);
    CHECK(pathExists(folders.inactive + "partner") == c.inactiveAfter);
    // Both folders exist afterwards, whatever was there.
    CHECK(pathExists(folders.active));
    CHECK(pathExists(folders.inactive));
  }
}

TEST_CASE("names that would leave the folders are refused") {
  UserFolders folders;
  REQUIRE(std::system(("mkdir -p '" + folders.active + "' '" + folders.inactive + "'").c_str()) == 0);
  writeText(folders.tmp / "outside", "not a user entry");
  writeText(folders.active + "ok", "x");
  for (const char* name : {"", ".", "..", "../outside", "sub/entry", "/etc/passwd"}) {
    CAPTURE(name);
    updateUser(true, name);
    updateUser(false, name);
  }
  CHECK(readText(folders.tmp / "outside") == "not a user entry");
  CHECK_FALSE(pathExists(folders.inactive + "outside"));
  CHECK(pathExists(folders.active + "ok"));
}

TEST_CASE("a folder with the entry's name is never moved") {
  UserFolders folders;
  REQUIRE(std::system(("mkdir -p '" + folders.active + "partner' '" + folders.inactive + "'").c_str()) == 0);
  updateUser(false, "partner");
  CHECK(pathExists(folders.active + "partner"));
  CHECK_FALSE(pathExists(folders.inactive + "partner"));
}
}
