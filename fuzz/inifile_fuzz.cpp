// Fuzz target: ini files read from disk, with the backup an interrupted save leaves, then
// queried, merged into another file, changed and saved under a new name.
//
// Input: the ini file, optionally followed by a line "%%" and the content of its backup
// "<file>.#$#", and a further "%%" and a second file that is merged into the first.
#include <cstdint>
#include <string>
#include <vector>

#include "base/src/settings/iniFile.h"
#include "fuzz/fuzzSupport.h"

namespace {

using fuzzsupport::expect;

std::string gFolder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFolder = fuzzsupport::setUp() + "/ini";
  std::filesystem::create_directories(gFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 3);
  const std::string path = gFolder + "/settings.ini";
  fuzzsupport::emptyFolder(gFolder);
  fuzzsupport::writeFile(path, parts[0]);
  if (parts.size() > 1) fuzzsupport::writeFile(path + ".#$#", parts[1]);
  if (parts.size() > 2) fuzzsupport::writeFile(gFolder + "/merge.ini", parts[2]);

  TIniFile ini(path);
  for (const std::string& category : ini.getCategories()) {
    for (const std::string& key : ini.getKeys(category)) {
      const std::string value = ini.getValue(category, key);
      ini.getIntValue(category, key);
      ini.isChanged(category, key);
      // A key read from a file is found again, unless it is one the accessors hide.
      if (!key.empty() && key[0] != '#') expect(ini.hasKey(category, key), "a loaded key is not found");
    }
    ini.getChangedKeys(category);
  }
  ini.dump(false);

  if (parts.size() > 2) {
    const TIniFile merge(gFolder + "/merge.ini");
    ini.mergeFrom(merge);
    ini.dump(true);
  }
  ini.setIntValue("fuzz", "count", static_cast<int>(size));
  // A value is one line of the file: the text set here is cut at its first line end.
  const std::string text = parts[0].substr(0, 40);
  ini.setValue("fuzz", "text", text.substr(0, text.find_first_of("\r\n")));
  const std::vector<std::string> categories = ini.getCategories();
  if (!categories.empty()) {
    const std::vector<std::string> keys = ini.getKeys(categories.front());
    if (!keys.empty()) ini.deleteKey(categories.front(), keys.front());
  }
  ini.saveFile(gFolder + "/saved.ini");
  const TIniFile again(gFolder + "/saved.ini");
  expect(!again.loadFailed(), "a saved file cannot be read back");

  // What was saved reads back the same, as long as no line of the file exceeds the longest
  // line the reader takes (a longer one is read as several lines).
  bool shortLines = true;
  for (const std::string& category : ini.getCategories()) {
    if (category.size() + 2 >= 1024) shortLines = false;
    for (const std::string& key : ini.getKeys(category))
      if (key.size() + 3 + ini.getValue(category, key).size() >= 1024) shortLines = false;
  }
  if (shortLines) {
    for (const std::string& category : ini.getCategories()) {
      for (const std::string& key : ini.getKeys(category)) {
        if (key.empty() || key[0] == '#') continue;
        expect(again.hasKey(category, key), "a saved key is missing after reading back");
        expect(again.getValue(category, key) == ini.getValue(category, key), "a saved value changed");
      }
    }
  }
  return 0;
}
