// Fuzz target: the files of the persistent objects as a program finds them at start, beside the
// temporary file an interrupted write leaves: a list of text lines and values of several types
// read from their stored text, each written back.
//
// Input: the content of the file, optionally followed by a line "%%" and the content of the
// temporary file "<file>.tmp" beside it; an empty first part with a second one stands for a
// temporary file alone.
//
// A file-backed object costs a writer thread, most of an input's time: each input builds one, a
// value of one of the types or the list of lines as its size chooses, and reads the first part
// as a value of each type without a file too. Nothing is kept from one input to the next.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/settings/persistentValue.h"
#include "fuzz/fuzzSupport.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "platform/linux/base/src/util/byteOrderMark.h"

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

// A value of the type built from the files: a content that is a value (after a byte-order mark,
// if any) is taken and the file left as it stands, any other is replaced by the value in force
// (an empty file too, but for a text, whose empty file is the empty text); then it is changed once
// and written back.
template <typename T>
void value(const std::string& name, const std::vector<std::string>& parts, T initial) {
  const std::string found = place(gFolder + "/Persistent" + name, parts);
  PersistentValue<T> stored(name, initial, 0, 0);
  T read = initial;
  if (found.empty() || !stored.readText(withoutByteOrderMark(found), read)) {
    expect(stored.get() == initial, "a value not read from its text");
    const bool emptyText = found.empty() && persistentvalue::emptyIsStoredValue<T>();
    expect(emptyText || stored.getData() == stored.toText(initial), "an unreadable text was kept");
  } else {
    expect(stored.get() == read && stored.getData() == found, "a stored value was not taken as it stands");
  }
  stored.set(stored.get());
}

// A list of text lines built from the files.
void lines(const std::vector<std::string>& parts) {
  const std::string expected = place(gFolder + "/PersistentStringFuzz", parts);
  PersistentString list("Fuzz", 0, 0);
  // With a file beside it the temporary file was an unfinished write; alone it was the last
  // complete content.
  expect(list.getData() == expected, "the object lost its file's content");
  std::string joined;
  for (unsigned i = 0; i < list.lineCount(); ++i) joined += list.getString(i) + '\n';
  list.getString(static_cast<unsigned>(list.lineCount()));
  // One more line: the list written back holds every line it read, unchanged.
  list.setString("added", static_cast<unsigned>(list.lineCount()));
  expect(list.getData() == joined + "added\n", "a line changed when another was added");
}

// The text read as a value of the type, without a file.
template <typename T>
void read(const std::string& text) {
  T number{};
  if (persistentvalue::readWhole(text, number)) {
    std::ostringstream again;
    again << number;
    T back{};
    expect(persistentvalue::readWhole(again.str(), back), "a value written as text does not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  gFolder = clStorageCfgDir();
  std::filesystem::create_directories(gFolder);
  // Most inputs are no value and say so in the log, whose writer thread would then take a good
  // part of each run.
  Cdebug& log = Cdebug::getInstance();
  log.setEnabled(false);
  log.disableAll();
  log.setRuleLevel("cfilefunc", LEV_WARNING, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 2);
  read<int>(parts[0]);
  read<double>(parts[0]);
  read<bool>(parts[0]);
  read<uint16_t>(parts[0]);
  read<unsigned int>(parts[0]);
  // One object from the files per input (a writer thread each), its kind taken from the size.
  switch (size % 6) {
    case 0: value<int>("FuzzInt", parts, 7); break;
    case 1: value<double>("FuzzDouble", parts, 0.5); break;
    case 2: value<bool>("FuzzBool", parts, true); break;
    case 3: value<uint16_t>("FuzzU16", parts, 3); break;
    case 4: value<std::string>("FuzzText", parts, "default"); break;
    default: lines(parts); break;
  }
  return 0;
}
