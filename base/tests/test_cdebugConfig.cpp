// Tests of the debug-log configuration files "cdebug.ini" and "cdebug.cnf".
#include <doctest/doctest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "base/src/debuglog/cdebug.h"
#include "base/tests/logCapture.h"

namespace {

std::string ruleBlock(const std::string& category, const char* flags) {
  static const char* const names[6] = {"debug", "warning", "critical", "logging", "info", "fatal"};
  std::string text = "\n";
  for (int i = 0; i < 6; ++i)
    text += category + "." + names[i] + "=" + (flags[i] == '1' ? "true" : "false") + "\n";
  return text;
}

const char* const kDefaultFlags = "011001";

}  // namespace

TEST_SUITE("base") {
  TEST_CASE_FIXTURE(FreshDebugLog, "debug log files are created at start in their full form") {
    Cdebug& log = Cdebug::getInstance();
    CHECK(readText(log.cnfPath()) ==
          "Colorizer=0\nConsole=1\nDataLogger=0\nErrorLogger=1\nExitOnAssert=0\nPathDepth=1\nPathDepthSevere=0\n"
          "QueueSize=20\ncritical=1\ndebug=0\nfatal=1\ninfo=0\nlogging=0\nwarning=1\nmConfigTimeFormat=%F %X\n\n");
    CHECK(readText(log.iniPath()) == "[rules]\n" + log.rulesToString() + "\n");

    // A category used for the first time is added at the next check.
    log.isEnabled("cFirstUse", LEV_DEBUG);
    log.update();
    const std::string ini = readText(log.iniPath());
    CHECK(ini.find(ruleBlock("cFirstUse", kDefaultFlags)) != std::string::npos);
    CHECK(ini == "[rules]\n" + log.rulesToString() + "\n");
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "debug log takes over an edited cdebug.ini while it runs") {
    Cdebug& log = Cdebug::getInstance();
    log.isEnabled("cInit", LEV_DEBUG);
    log.update();
    CHECK_FALSE(log.isEnabled("cInit", LEV_DEBUG));
    std::string ini = readText(log.iniPath());
    const size_t at = ini.find("cInit.debug=false");
    REQUIRE(at != std::string::npos);
    ini.replace(at, std::strlen("cInit.debug=false"), "cInit.debug=true");
    // Replaced in one step, as an editor saves: the re-read thread may look at any moment and
    // must never see a half-written file.
    writeText(log.iniPath() + ".edit", ini);
    REQUIRE(std::rename((log.iniPath() + ".edit").c_str(), log.iniPath().c_str()) == 0);

    // The re-read thread checks every 5000 ms; nothing here calls update(). It takes the rule
    // over first and writes the file back after, so wait for both.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto rewritten = [&] { return readText(log.iniPath()).find(ruleBlock("cInit", "111001")) != std::string::npos; };
    while (!(log.isEnabled("cInit", LEV_DEBUG) && rewritten()) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CHECK(log.isEnabled("cInit", LEV_DEBUG));
    CHECK(rewritten());
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "cdebug.ini lines: exact values and lines that are not rules") {
    Cdebug& log = Cdebug::getInstance();
    writeText(log.iniPath(),
              "[rules]\n"
              "cVal.debug=True\ncVal.warning=1\ncVal.critical=true \ncVal.info=true\n"
              "cKnown.debug=true\n"
              "cNoDot\n"             // no "." and no "="
              "cNoEq.debug\n"        // no "="
              "cOdd.verbose=true\n"  // unknown level
              "=x\n.debug=true\n\n");
    LogCapture capture("cDefault", LEV_WARNING);
    log.update();
    // Only true and false are values: the refused lines leave the flags as they were.
    CHECK(log.ruleToString("cVal") == ruleBlock("cVal", "011011"));
    CHECK(log.ruleToString("cKnown") == ruleBlock("cKnown", "111001"));
    CHECK(log.ruleToString("cNoDot") == "Unknown Category");
    CHECK(log.ruleToString("cNoEq") == "Unknown Category");
    CHECK(log.ruleToString("cOdd") == "Unknown Category");
    const std::vector<std::string> logged = capture.lines();
    REQUIRE(logged.size() == 1);
    CHECK(logged.front().find("refused 8 lines of " + log.iniPath()) != std::string::npos);
    CHECK(logged.front().find("the first is line 2") != std::string::npos);

    // Deleting a category's lines does not remove it: it is written back from memory.
    writeText(log.iniPath(), "[rules]\n");
    log.update();
    const std::string ini = readText(log.iniPath());
    CHECK(ini.find(ruleBlock("cKnown", "111001")) != std::string::npos);
    CHECK(ini == "[rules]\n" + log.rulesToString() + "\n");
    CHECK(capture.lines().size() == 1);  // nothing more to refuse
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "a damaged cdebug.ini is refused line by line or whole, logged once and written with only its rules") {
    Cdebug& log = Cdebug::getInstance();
    log.isEnabled("cDamage", LEV_DEBUG);
    log.update();
    std::string randomBytes;
    uint32_t seed = 17;
    for (int i = 0; i < 20000; ++i) {
      seed = seed * 1103515245u + 12345u;
      randomBytes += static_cast<char>(seed >> 16);
    }
    const struct {
      std::string what;
      std::string content;
      uint64_t sparse;
      const char* logged;  // what the one line says
    } cases[] = {
        {"random bytes", randomBytes, 0, " lines of "},
        {"a rule cut in its middle", "[rules]\ncDamage.debug=true\ncDamage.info=tr", 0, "refused 1 lines of "},
        {"letters after a value", "cDamage.debug=trueabc\n", 0, "refused 1 lines of "},
        {"a sign for a value", "cDamage.debug=-1\n", 0, "refused 1 lines of "},
        {"a huge file", "", 20u << 20, "bytes, more than the "},
    };
    for (const auto& c : cases) {
      CAPTURE(c.what);
      writeText(log.iniPath(), c.content);
      if (c.sparse != 0) REQUIRE(truncate(log.iniPath().c_str(), static_cast<off_t>(c.sparse)) == 0);
      LogCapture capture("cDefault", LEV_WARNING);
      log.update();
      log.update();  // the file written again is whole: nothing more is logged
      const std::vector<std::string> logged = capture.lines();
      REQUIRE(logged.size() == 1);
      CHECK(logged.front().find(c.logged) != std::string::npos);
      CHECK(logged.front().find(log.iniPath()) != std::string::npos);
      // The file holds the rules in force alone, and the damage added no category beyond the bound.
      CHECK(readText(log.iniPath()) == "[rules]\n" + log.rulesToString() + "\n");
      CHECK(readText(log.iniPath()).size() < (1u << 20));
      CHECK(log.ruleToString("cDamage") == ruleBlock("cDamage", c.what == "a rule cut in its middle" ? "111001" : "011001"));
      log.setRuleLevel("cDamage", LEV_DEBUG, false);
    }
    // A file brings at most 1024 categories (on a map of its own: the log's would keep them).
    std::vector<std::string> many;
    for (int i = 0; i < 1500; ++i) many.push_back("cMany" + std::to_string(i) + ".info=true");
    CDebugRules rules;
    const CDebugRuleLinesResult result = cdebugApplyRuleLines(rules, many);
    CHECK(rules.size() == 1024);
    CHECK(result.refused == 1500 - 1024);
    CHECK(result.firstRefused == 1025);
    CHECK(cdebugRulesText(rules).size() < (1u << 20));
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "cdebug.cnf options: switches - unknown keys and lines that are not options") {
    TestFolder dir;
    Cdebug& log = Cdebug::getInstance();
    writeText(log.cnfPath(),
              "debug=1\nFoo=7\nBar\nQueueSize=0\nPathDepth=abc\nPathDepthSevere=99999999999999\n=5\n"
              "mConfigTimeFormat=%H = %M\n");
    log.update();
    CHECK(log.isEnabled("cAnyCategory", LEV_DEBUG));
    CHECK(log.getOutputOption(Cdebug::OPT_QUEUE_SIZE) == 0);
    CHECK(log.getOutputOption(Cdebug::OPT_PATH_DEPTH) == 0);
    CHECK(log.getOutputOption(Cdebug::OPT_PATH_DEPTH_SEVERE) == 2147483647);
    CHECK(log.getOutputOption(8) == 0);
    const std::string cnf = readText(log.cnfPath());
    CHECK(cnf.find("Foo=7\n") != std::string::npos);
    CHECK(cnf.find("Bar") == std::string::npos);  // a line without "=" is no option
    CHECK(cnf.find("Colorizer=0\n") == 0);
    CHECK(cnf.find("mConfigTimeFormat=%H = %M\n\n") != std::string::npos);

    // QueueSize 0: the line is out before log() returns.
    StdoutCapture capture(dir.file("out"));
    log.log(LEV_WARNING, "cNow", 1, "f", "g", "at once");
    const std::string text = capture.finish();
    CHECK(text.find("at once") != std::string::npos);
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "a damaged cdebug.cnf is refused line by line - logged once and written with only its options") {
    Cdebug& log = Cdebug::getInstance();
    const std::string defaults = log.configToString();
    std::string randomBytes;
    uint32_t seed = 29;
    for (int i = 0; i < 20000; ++i) {
      seed = seed * 1103515245u + 12345u;
      randomBytes += static_cast<char>(seed >> 16);
    }
    const struct {
      std::string what;
      std::string content;
      const char* logged;
    } cases[] = {
        {"random bytes", randomBytes, " lines of "},
        {"a garbage key between options", "warning=1\n\x01\xFE\x1B[2J=3\nFoo=7\n", "refused 1 lines of "},
        {"an unknown key with a word for a value", "Bar=abc\nwarning=1\n", "refused 1 lines of "},
        {"a line that is no option", "warning=1\nplain words\n", "refused 1 lines of "},
    };
    for (const auto& c : cases) {
      CAPTURE(c.what);
      writeText(log.cnfPath(), c.content);
      LogCapture capture("cDefault", LEV_WARNING);
      log.update();
      log.update();  // the file written again is whole: nothing more is logged
      const std::vector<std::string> logged = capture.lines();
      REQUIRE(logged.size() == 1);
      CHECK(logged.front().find(c.logged) != std::string::npos);
      CHECK(logged.front().find(log.cnfPath()) != std::string::npos);
      // Every line written back is an option of the log's own form.
      const std::string cnf = readText(log.cnfPath());
      CHECK(cnf == log.configToString() + "\n");
      for (const std::string& line : cdebugTextLines(cnf)) {
        if (line.empty() || line.rfind("mConfigTimeFormat=", 0) == 0) continue;
        CAPTURE(line);
        const size_t eq = line.find('=');
        REQUIRE(eq != std::string::npos);
        for (size_t i = 0; i < eq; ++i) CHECK((line[i] > ' ' && line[i] <= '~'));
        CHECK(line.find_first_not_of("-0123456789", eq + 1) == std::string::npos);
      }
      CHECK(cnf.find("Bar") == std::string::npos);
    }
    writeText(log.cnfPath(), defaults + "\n");
    log.update();
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "reset and disable change rules in memory only") {
    Cdebug& log = Cdebug::getInstance();
    writeText(log.cnfPath(), "info=1\n");
    log.update();
    log.setRuleLevel("cReset", LEV_DEBUG, true);
    log.setRuleLevel("cReset", LEV_WARNING, false);
    log.setRuleLevel("cReset", 9, true);  // no such level: nothing changes
    CHECK(log.isEnabled("cReset", LEV_INFO));

    log.resetToDefault();
    CHECK_FALSE(log.isEnabled("cReset", LEV_INFO));
    CHECK(log.ruleToString("cReset") == ruleBlock("cReset", kDefaultFlags));
    CHECK(log.writeRules());
    CHECK(readText(log.iniPath()).find(ruleBlock("cReset", kDefaultFlags)) != std::string::npos);
    CHECK(readText(log.cnfPath()).find("info=1\n") != std::string::npos);  // until it is next rewritten

    log.disableAll();
    CHECK_FALSE(log.isEnabled("cReset", LEV_FATAL));
    CHECK(log.isEnabled("cBrandNew", LEV_FATAL));  // new rules still start with the defaults
    log.setLevelForAll("warning", "true");
    CHECK(log.isEnabled("cReset", LEV_WARNING));
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "with the files disabled edits are ignored and deleted files stay deleted") {
    Cdebug& log = Cdebug::getInstance();
    log.setEnabled(false);
    writeText(log.cnfPath(), "debug=1\n");
    std::remove(log.iniPath().c_str());
    log.isEnabled("cWhileDisabled", LEV_DEBUG);
    log.update();
    CHECK_FALSE(log.isEnabled("cQuiet", LEV_DEBUG));
    CHECK_FALSE(pathExists(log.iniPath()));
    CHECK(readText(log.cnfPath()) == "debug=1\n");

    log.setEnabled(true);
    log.update();
    CHECK(log.isEnabled("cQuiet", LEV_DEBUG));
    CHECK(readText(log.iniPath()).find(ruleBlock("cWhileDisabled", kDefaultFlags)) != std::string::npos);
  }
}
