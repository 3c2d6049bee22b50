// Profiler settings file: edits of its keys become signals that the profilers' slots receive.
#pragma once

#include "base/src/settings/foreignSettings.h"
#include "base/src/settings/iniFile.h"
#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/profiler/profiler.h"
#include "platform/linux/base/src/files/storageDirs.h"

#include <string>

namespace libbase {

// Empty when the line is one of the profiler settings' (in the section of a profiler: "dump data"
// with a count, "dump format" with csv, ini, cout or console, "clear on dump" with yes or no;
// the removal of one of the three), otherwise why not.
std::string profilerConfigRefusal(const TForeignEntry& entry);

// T is the program's settings-file class (a libbase::TConfigFile). The section of a key names the
// profiler it is meant for, so every signal carries it first.
template <typename T>
class TConfigFileProfiler : public T {
public:
  explicit TConfigFileProfiler(const std::string& fileName) : T(fileName, clStorageCfgDir(), clCfgDir()) {}
  ~TConfigFileProfiler() override = default;

  void onValueChanged(TIniFile& ini, const std::string& section, const std::string& key) override {
    if (key == "dump data") {
      if (ini.getIntValue(section, key) != 0) {
        dumpData.emit(section);
        ini.setIntValue(section, key, 0);  // each dump is asked for once
      }
    } else if (key == "dump format") {
      const std::string text = ini.getValue(section, key);
      dumpFormat.emit(section, text == "csv"   ? TProfiler::DumpCsv
                               : text == "ini" ? TProfiler::DumpIni
                                               : TProfiler::DumpConsole);
    } else if (key == "clear on dump") {
      clearOnDump.emit(section, ini.getValue(section, key) == "yes");
    }
  }

  void onUpdateDone(bool flag) override { updateDone.emit(flag); }

  // A copy from a file-server volume brings only the three keys, each in a profiler's section and
  // with a value of its form.
  std::string foreignRefusal(const TForeignEntry& entry) const override { return profilerConfigRefusal(entry); }

  // Connects the three requests to a profiler's slots.
  void connectProfiler(TProfiler& profiler) {
    dumpData.connect(&profiler.dumpSlot());
    dumpFormat.connect(&profiler.formatSlot());
    clearOnDump.connect(&profiler.clearSlot());
  }

  Signal<std::string> dumpData;
  Signal<std::string, TProfiler::DumpFormat> dumpFormat;
  Signal<std::string, bool> clearOnDump;
  Signal<bool> updateDone;
};

}  // namespace libbase
