// Fuzz target: the files of the persistent objects as a program finds them at start: a
// persistent object with the temporary file an interrupted write leaves, a list of text lines
// and values of several types read from their text form, each changed once and written back.
//
// Input: the content of the file, optionally followed by a line "%%" and the content of the
// temporary file "<file>.tmp" beside it; an empty first part with a second one stands for a
// temporary file alone.
#include <cstdint>
#include <string>
#include <vector>

#include "base/src/settings/persistentValue.h"
#include "fuzz/fuzzSupport.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "platform/linux/base/src/files/storageDirs.h"

namespace {

using fuzzsupport::expect;

std::string gFolder;

// Puts the file and the temporary file where the object looks; returns the content it must
// find: the file's, or the temporary file's when that is alone.
std::string place(const std::string& path, const std::vector<std::string>& parts) {
  const bool tempAlone = parts.size() > 1 && parts[0].empty();
  if (tempAlone) fuzzsupport::removeFile(path);
  else fuzzsupport::writeFile(path, parts[0]);
  if (parts.size() > 1) fuzzsupport::writeFile(path + ".tmp", parts[1]);
  else fuzzsupport::removeFile(path + ".tmp");
  return tempAlone ? parts[1] : parts[0];
}

template <typename T>
void value(const std::string& name, const std::vector<std::string>& parts, T initial) {
  place(gFolder + "/Persistent" + name, {parts[0]});
  PersistentValue<T> stored(name, initial, 0, 0);
  const T loaded = stored.get();
  stored.set(loaded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  gFolder = clStorageCfgDir();
  std::filesystem::create_directories(gFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 2);

  {
    const std::string path = gFolder + "/PersistentFuzzObject";
    const std::string expected = place(path, parts);
    PersistentObjectPath object("FuzzObject", gFolder, 0, 0);
    // With a file beside it the temporary file was an unfinished write; alone it was the last
    // complete content.
    expect(object.getData() == expected, "the object lost its file's content");
  }
  {
    place(gFolder + "/PersistentStringFuzz", parts);
    PersistentString lines("Fuzz", 0, 0);
    std::string joined;
    for (unsigned i = 0; i < lines.lineCount(); ++i) joined += lines.getString(i) + '\n';
    lines.getString(static_cast<unsigned>(lines.lineCount()));
    // One more line: the list written back holds every line it read, unchanged.
    lines.setString("added", static_cast<unsigned>(lines.lineCount()));
    expect(lines.getData() == joined + "added\n", "a line changed when another was added");
  }
  value<int>("FuzzInt", parts, 7);
  value<double>("FuzzDouble", parts, 0.5);
  value<bool>("FuzzBool", parts, true);
  value<uint16_t>("FuzzU16", parts, 3);
  value<std::string>("FuzzText", parts, "default");
  return 0;
}
