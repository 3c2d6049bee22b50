// Tests of the ini file: the format as read and written, the accessors and crash-safe saving.
#include <doctest/doctest.h>

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "base/src/settings/iniFile.h"
#include "tests/support/testFolder.h"

namespace {

// Fault injection: while set, removing a backup file fails as on a medium that refuses it.
bool gFailBackupRemoval = false;

bool isBackupName(const char* path) {
  const size_t n = std::strlen(path);
  return n >= 4 && std::strcmp(path + n - 4, ".#$#") == 0;
}

}  // namespace

extern "C" int remove(const char* path) {
  if (gFailBackupRemoval && isBackupName(path)) {
    errno = EPERM;
    return -1;
  }
  using RemoveFn = int (*)(const char*);
  static RemoveFn real = reinterpret_cast<RemoveFn>(dlsym(RTLD_NEXT, "remove"));
  return real(path);
}

extern "C" int unlink(const char* path) {
  if (gFailBackupRemoval && isBackupName(path)) {
    errno = EPERM;
    return -1;
  }
  using UnlinkFn = int (*)(const char*);
  static UnlinkFn real = reinterpret_cast<UnlinkFn>(dlsym(RTLD_NEXT, "unlink"));
  return real(path);
}

TEST_SUITE("base") {
  TEST_CASE("ini sample loads into its categories and saves normalised") {
    TestFolder dir;
    const std::string path = dir.file("sample.ini");
    writeText(path, "a=1\n[ s ]\nb = x = y\n#c=2\n# note\nd\n\n[]\ne=5\n");
    TIniFile ini(path);
    CHECK(ini.getCategories() == std::vector<std::string>{"", "s"});
    CHECK(ini.getKeys("") == std::vector<std::string>{"a", "e"});
    CHECK(ini.getKeys("s") == std::vector<std::string>{"#c", "b"});
    CHECK(ini.getValue("a") == "1");
    CHECK(ini.getValue("e") == "5");
    CHECK(ini.getValue("s", "b") == "x = y");
    CHECK(ini.getValue("s", "#c") == "");
    CHECK_FALSE(ini.hasKey("s", "#c"));
    CHECK_FALSE(ini.isChanged("s", "b"));

    CHECK(ini.saveFile(path));
    CHECK(readText(path) == "a = 1\ne = 5\n[s]\n#c = 2\nb = x = y\n");
    CHECK_FALSE(pathExists(ini.tempFileName()));
  }

  TEST_CASE("ini lines: ends of every kind and long lines in parts") {
    TestFolder dir;
    const std::string path = dir.file("lines.ini");
    // 2000 characters: read as 1024 and then 976 characters, each part parsed on its own.
    const std::string longLine = "a=" + std::string(1022, 'x') + "b=" + std::string(974, 'y');
    writeText(path, "[c]\r\nk1=1\r\nk2=2\n\rk3=3\r\t k4 =4\n" + longLine + "\nlast=9");
    TIniFile ini(path);
    CHECK(ini.getValue("c", "k1") == "1");
    CHECK(ini.getValue("c", "k2") == "2");
    CHECK(ini.getValue("c", "k3") == "3");
    CHECK(ini.getValue("c", "\t k4") == "4");  // only blanks are trimmed; the tab stays in the key
    CHECK_FALSE(ini.hasKey("c", "k4"));
    CHECK(ini.getValue("c", "a") == std::string(1022, 'x'));
    CHECK(ini.getValue("c", "b") == std::string(974, 'y'));
    CHECK(ini.getValue("c", "last") == "9");
  }

  TEST_CASE("ini accessors: trimming and change flags") {
    TIniFile ini("");
    ini.setValue("s", "absent", "");
    CHECK_FALSE(ini.hasKey("s", "absent"));
    CHECK(ini.getCategories().empty());
    CHECK_FALSE(ini.saveFile(""));  // no file name

    ini.setValue(" s ", " k ", "  v w  ");
    CHECK(ini.getValue("s", "k") == "v w");
    CHECK(ini.isChanged("s", "k"));
    CHECK(ini.getChangedKeys("s") == std::vector<std::string>{"k"});
    CHECK(ini.getValue(" s ", "k") == "v w");  // getValue trims the category
    CHECK_FALSE(ini.hasKey(" s ", "k"));       // hasKey does not
    CHECK(ini.hasKey("s", " k "));

    struct IntCase {
      const char* text;
      int value;
    };
    const IntCase ints[] = {{"12abc", 12}, {"abc", 0}, {" -7", -7}, {"", 0}, {"99999999999", 2147483647}};
    for (const IntCase& c : ints) {
      ini.setValue("n", "v", c.text);
      CAPTURE(c.text);
      CHECK(ini.getIntValue("n", "v") == c.value);
    }
    ini.setIntValue("n", "i", -42);
    CHECK(ini.getValue("n", "i") == "-42");
    ini.setValue("n", "d", 2.5, 3);
    CHECK(ini.getValue("n", "d") == "2.500");
    ini.setValue("n", "u", 7u, 3);
    CHECK(ini.getValue("n", "u") == "7");

    ini.deleteKey(" n ", " i ");
    CHECK_FALSE(ini.hasKey("n", "i"));
    ini.clear();
    CHECK(ini.getCategories().empty());
  }

  TEST_CASE("ini save writes only what changed and reports a new file") {
    TestFolder dir;
    const std::string path = dir.file("s.ini");
    {
      TIniFile fresh(path);
      fresh.setValue("k", "1");
      CHECK(fresh.saveFile(""));  // a new file: no backup to delete, still a success
      CHECK(readText(path) == "k = 1\n");
      CHECK(fresh.getCategories() == std::vector<std::string>{""});
      CHECK_FALSE(fresh.isChanged("k"));
    }
    writeText(path, "untouched=1\n");
    TIniFile same(path);
    same.setValue("untouched", "1");  // the same value: nothing to save
    CHECK(same.saveFile(""));
    CHECK(readText(path) == "untouched=1\n");

    TIniFile cleared(path);
    cleared.clear();
    CHECK(cleared.saveFile(""));
    CHECK(readText(path).empty());
    TIniFile empty(path);
    empty.clear();  // clearing an empty object is no change
    empty.setValue("", "");
    CHECK(empty.saveFile(""));
  }

  TEST_CASE("ini merge sets and deletes keys") {
    TestFolder dir;
    const std::string path = dir.file("m.ini");
    writeText(path, "[s]\nb=1\nkeep=2\nsame=3\n");
    const std::string mergePath = dir.file("merge.ini");
    writeText(mergePath, "[s]\n!b=\nsame=3\nnew=4\n#skip=5\n");
    TIniFile ini(path);
    ini.mergeFrom(TIniFile(mergePath));
    CHECK_FALSE(ini.hasKey("s", "b"));
    CHECK(ini.getChangedKeys("s") == std::vector<std::string>{"new"});
    CHECK(ini.saveFile(""));
    CHECK(readText(path) == "[s]\nkeep = 2\nnew = 4\nsame = 3\n");
  }

  TEST_CASE("ini backup left by an interrupted save is restored at load") {
    TestFolder dir;
    const std::string path = dir.file("b.ini");
    writeText(path, "half=");
    writeText(path + ".#$#", "complete=1\n");
    TIniFile ini(path);
    CHECK(ini.getValue("complete") == "1");
    CHECK_FALSE(pathExists(path + ".#$#"));
    CHECK(readText(path) == "complete=1\n");
  }

  TEST_CASE("ini save that cannot write every line fails and keeps the old content restorable") {
    TestFolder dir;
    const std::string path = dir.file("big.ini");
    writeText(path, "old = 1\n");
    TIniFile ini(path);
    for (int i = 0; i < 400; ++i) ini.setValue("c", "key" + std::to_string(i), std::string(20, 'v'));

    // Writes beyond 4096 bytes fail with EFBIG, as on a full medium.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    REQUIRE(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool first = ini.saveFile("");
    const bool second = ini.saveFile("");  // a retry must not turn the broken file into the backup
    setrlimit(RLIMIT_FSIZE, &saved);

    CHECK_FALSE(first);
    CHECK_FALSE(second);
    CHECK(readText(path + ".#$#") == "old = 1\n");
    {
      TIniFile reloaded(path);
      CHECK(reloaded.getValue("old") == "1");
      CHECK_FALSE(reloaded.hasKey("c", "key0"));
    }
    // The object keeps its unsaved content and saves it once writing works again.
    ini.setValue("c", "key0", "again");
    CHECK(ini.saveFile(""));
    TIniFile after(path);
    CHECK(after.getValue("c", "key399") == std::string(20, 'v'));
    CHECK_FALSE(pathExists(path + ".#$#"));
  }

  TEST_CASE("ini backup that cannot be removed after a good save does not bring the old content back") {
    TestFolder dir;
    const std::string path = dir.file("stuck.ini");
    writeText(path, "value = old\n");
    TIniFile ini(path);
    ini.setValue("value", "new");
    gFailBackupRemoval = true;
    const bool saved = ini.saveFile("");
    gFailBackupRemoval = false;
    CHECK_FALSE(saved);  // the stale backup is reported
    TIniFile reloaded(path);
    CHECK(reloaded.getValue("value") == "new");
  }
}
