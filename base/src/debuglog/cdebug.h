// The process-wide debug log: categorised, levelled messages stamped on the caller's thread and
// written as one line each by a writer thread, configured by "cdebug.ini" and "cdebug.cnf".
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/base/src/files/fileInfo.h"
#include "platform/linux/base/src/util/logSeam.h"  // the levels (CDebugLevel)

// Level names, letters and colours; numbers outside 0 to 5 are "LEV_NO" and "U".
std::string cdebugLevelToString(int32_t level);
int32_t cdebugLevelFromString(const std::string& name);
std::string cdebugLevelLetter(int32_t level);
std::string cdebugColorize(int32_t level, const std::string& text);
std::string cdebugColorizedLetter(int32_t level);
std::string cdebugLevelTypeName();
// Drops everything up to the first "sw", then keeps the last depth path components (0: all).
std::string cdebugShortenPath(const std::string& path, int32_t depth);

// One message; an empty time marks a message that carries nothing to write.
class CDebugMsg {
public:
  CDebugMsg() = default;
  CDebugMsg(const CDebugMsg&) = default;
  CDebugMsg& operator=(const CDebugMsg&) = default;
  CDebugMsg(CDebugMsg&&) = default;
  CDebugMsg& operator=(CDebugMsg&&) = default;

  bool hasText() const { return !time.empty(); }

  std::string time;
  std::string category;
  int32_t level = LEV_NO;
  int32_t line = 0;
  std::string file;
  std::string function;
  std::string message;
};

// Composes a message from its fields and, optionally, text written into its stream.
class CDebugMsgBuilder {
public:
  void set(const std::string& time, const std::string& category, int32_t level, int32_t line,
           const std::string& file, const std::string& function, const std::string& message);
  void set(const std::string& time, const std::string& category, int32_t level, int32_t line,
           const std::string& file, const std::string& function, const std::ostringstream& message);
  std::ostream& stream() { return mStream; }
  // The message with whatever was written into the stream appended.
  CDebugMsg message();

private:
  CDebugMsg mMsg;
  std::ostringstream mStream;
};

// Which of the six levels one category has enabled.
class CDebugRule {
public:
  CDebugRule() { setDefault(); }
  explicit CDebugRule(const std::string& name) : mName(name) { setDefault(); }

  bool isLevelEnabled(int32_t level) const;
  bool check(const std::string& category, int32_t level);
  void setLevel(int32_t level, bool enabled);
  void enableLevel(int32_t level) { setLevel(level, true); }
  // Only the exact value "true" sets a flag; any other value clears it.
  void setFromLevelText(const std::string& levelName, const std::string& value);
  void setFromText(const std::string& category, const std::string& levelName, const std::string& value);
  void setLevelFlag(const std::string& category, int32_t level, bool enabled);
  std::string getName(const std::string& category);
  std::string levelLine(int32_t level) const;
  std::string toString() const;
  void setDefault();
  void setAllOff();

private:
  std::string mName;
  bool mFlags[6] = {};
};

using CDebugRules = std::map<std::string, CDebugRule, std::less<>>;
using CDebugOptionMap = std::map<std::string, int32_t>;

// The two configuration texts on their own, as the log reads and writes its files: what the lines
// of "cdebug.ini" do to a rule map and those of "cdebug.cnf" to an option map and a time format,
// and the texts written back (without the file's last line end). The log applies them to its own
// configuration under its lock; on maps of a caller's they let a text be looked at apart from
// whatever the log has met before.
// Lines that are not rules of the known form (category.level=true or false, one of the six level
// names) are refused and counted, as are new categories past the most a file may bring.
struct CDebugRuleLinesResult {
  size_t refused = 0;
  size_t firstRefused = 0;  // its line number, from 1
};
CDebugRuleLinesResult cdebugApplyRuleLines(CDebugRules& rules, const std::vector<std::string>& lines);
// Lines that are not options (key=value with a key of printable characters without blanks; a key
// the log does not know with a decimal number for its value) are refused and counted the same way,
// as are new keys past the most a file may bring.
CDebugRuleLinesResult cdebugApplyConfigLines(CDebugOptionMap& options, std::string& timeFormat,
                                             const std::vector<std::string>& lines);
std::string cdebugRulesText(CDebugRules& rules);
std::string cdebugConfigText(const CDebugOptionMap& options, const std::string& timeFormat);
// A text's lines as reading a file gives them (split at "\n", a "\r" before it dropped, each cut
// to 1023 characters).
std::vector<std::string> cdebugTextLines(const std::string& text);

class TMsgQueueUpdateThread;
class TIniFileUpdateThread;

// A program's own message output in place of the plain console line (the controller service
// adds its error and data log files). write runs on the writer thread, or on the caller's thread
// while messages are not queued; flush runs from Cdebug::flush after the queued messages.
class CDebugOutput {
public:
  virtual ~CDebugOutput() = default;
  virtual void write(const CDebugMsg& msg) = 0;
  virtual void flush() = 0;
};

class Cdebug {
public:
  // Output options, by index.
  enum OutputOption : uint32_t {
    OPT_COLORIZER = 0,
    OPT_CONSOLE = 1,
    OPT_DATA_LOGGER = 2,
    OPT_ERROR_LOGGER = 3,
    OPT_EXIT_ON_ASSERT = 4,
    OPT_PATH_DEPTH = 5,
    OPT_PATH_DEPTH_SEVERE = 6,
    OPT_QUEUE_SIZE = 7,
  };

  static Cdebug& getInstance();

  bool isEnabled(const std::string& category, int32_t level);
  bool isEnabled(const char* category, int32_t level);
  void log(int32_t level, const std::string& category, int32_t line, const std::string& file,
           const std::string& function, const std::string& message);
  void logf(int32_t level, const std::string& category, int32_t line, const std::string& file,
            const std::string& function, const char* format, ...) __attribute__((format(printf, 7, 8)));
  void logStream(int32_t level, const std::string& category, int32_t line, const std::string& file,
                 const std::string& function, const std::ostringstream& stream);
  // While false the configuration files are neither read nor written; logging goes on.
  void setEnabled(bool enabled);
  void flush();
  // Messages wait for the writer up to this many bytes (default 32 MiB); beyond that they are
  // dropped and counted, so that no caller ever waits for standard output.
  void setQueueByteLimit(size_t bytes);
  uint64_t droppedCount();
  int32_t getOutputOption(uint32_t index) const;
  // Installs the program's own output (null restores the plain one).
  void setOutput(std::shared_ptr<CDebugOutput> output);

  static std::string formatTimestamp(const std::string& format);
  std::string formatLine(const CDebugMsg& msg) const;
  std::string formatLevel(bool colorize, int32_t level, const std::string& letter) const;

  // Configuration (cdebugConfig.cpp).
  void initConfigDefaults();
  void refreshLevelSwitches();
  void refreshOutputOptions();
  void update();
  bool readRules();
  bool writeRules();
  bool readConfig();
  bool writeConfig();
  // The same as reading "cdebug.ini" or "cdebug.cnf" with the given content, without the file.
  void applyRulesText(const std::string& text);
  void applyConfigText(const std::string& text);
  bool writeFile(const std::string& path, const std::string& text);
  std::string rulesToString();
  std::string configToString();
  std::string ruleToString(const std::string& category);
  std::string categoriesToString();
  void resetToDefault();
  void disableAll();
  void setRuleLevel(const std::string& category, int32_t level, bool enabled);
  void setLevelForAll(const std::string& levelName, const std::string& valueText);
  void dumpConfig();

  // Back to the log of a program that has just started in an empty configuration folder: files
  // read and written, the default options, time format and rules with no category met yet, the
  // plain output and the default queue limit, and both files written anew in their full form.
  // A test program runs many cases in one process; each starts as a fresh program would.
  void resetForTest();

  const std::string& iniPath() const { return mIniPath; }
  const std::string& cnfPath() const { return mCnfPath; }

  Cdebug(const Cdebug&) = delete;
  Cdebug& operator=(const Cdebug&) = delete;

private:
  friend class TMsgQueueUpdateThread;

  Cdebug();
  ~Cdebug() = delete;  // lives until the process ends, so late loggers never see it destroyed
  void start();
  void shutdown();
  static void shutdownAtExit();
  void setQueuedFromOptions();
  void post(const CDebugMsg& msg);
  // Formats and writes one message (writer thread, or caller when not queued).
  void writeMessage(const CDebugMsg& msg);
  [[noreturn]] void fatalExit();
  void updateFiles(bool wait);
  bool writeRulesLocked(size_t* ruleCount);
  CDebugRuleLinesResult applyRuleLines(const std::vector<std::string>& lines);
  CDebugRuleLinesResult applyConfigLines(const std::vector<std::string>& lines);
  bool writeConfigLocked();
  void setConfigValue(const std::string& key, int32_t value);

  // Rules, configuration map and time format: read by every logging thread.
  mutable std::shared_mutex mLock;
  CDebugRules mRules;
  CDebugOptionMap mConfigMap;
  std::string mConfigTimeFormat = "%F %X";

  // File states, paths and rule count: guarded by mFileLock (one writer of the files at a time).
  std::recursive_mutex mFileLock;
  TFileInfo mIniState;
  TFileInfo mCnfState;
  std::string mConfigDir;
  std::string mIniPath;
  std::string mCnfPath;
  size_t mRuleCount = 0;

  std::atomic<bool> mEnabled{true};
  std::atomic<bool> mLevelSwitch[6];
  std::atomic<int32_t> mOutputOptions[8];

  std::mutex mOutputLock;                  // one message's text at a time on standard output
  mutable std::mutex mOutputHookLock;      // guards mOutputHook
  std::shared_ptr<CDebugOutput> mOutputHook;
  std::shared_mutex mPostLock;             // hand-over against the writer's shutdown
  std::unique_ptr<TIniFileUpdateThread> mIniThread;
  std::unique_ptr<TMsgQueueUpdateThread> mWriter;
};

// The calling convention of the whole system: ask first, compose only when enabled.
#define CDEBUG_LOGF(level, category, ...)                                                        \
  do {                                                                                           \
    Cdebug& cdebugInstance_ = Cdebug::getInstance();                                             \
    if (cdebugInstance_.isEnabled((category), (level)))                                          \
      cdebugInstance_.logf((level), (category), __LINE__, __FILE__, __func__, __VA_ARGS__);      \
  } while (0)

#define CDEBUG_LOG(level, category, text)                                                        \
  do {                                                                                           \
    Cdebug& cdebugInstance_ = Cdebug::getInstance();                                             \
    if (cdebugInstance_.isEnabled((category), (level)))                                          \
      cdebugInstance_.log((level), (category), __LINE__, __FILE__, __func__, (text));            \
  } while (0)

// Streams: CDEBUG_STREAM(LEV_DEBUG, "cDefault", "value " << v);
#define CDEBUG_STREAM(level, category, expr)                                                     \
  do {                                                                                           \
    Cdebug& cdebugInstance_ = Cdebug::getInstance();                                             \
    if (cdebugInstance_.isEnabled((category), (level))) {                                        \
      std::ostringstream cdebugStream_;                                                          \
      cdebugStream_ << expr;                                                                     \
      cdebugInstance_.logStream((level), (category), __LINE__, __FILE__, __func__, cdebugStream_); \
    }                                                                                            \
  } while (0)
