// A growable array that survives a restart: one line per element in the file
// "Persistent<name>" of the storage configuration folder, written behind the changes.
//
// A stored text that is not wholly such lines (an element that is not wholly a value of its type,
// a last line without its line end, a file far larger than any array holds) is not taken: the
// array stays empty, the log names the file once, and the file is written again with what the
// array holds, so that it is whole once more. A damaged file is not mended element by element:
// a list of kinds or a vector read in part would be taken for a whole one. An empty file is the
// empty array (the text an array without elements is stored as); for an array that its owner
// never leaves empty once it is set, a file that lost what it held looks the same, so the log
// names it. A UTF-8 byte-order mark that an editor put before the first line is no part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/src/settings/persistentValue.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "platform/linux/base/src/util/byteOrderMark.h"
#include "platform/linux/base/src/util/logSeam.h"

// The text of one element and the element read back from it. Numbers use a string stream with
// default flags (so a double keeps 6 significant digits); only a text that is wholly a number of
// the type is read back (no "12abc", no sign before an unsigned number, nothing beyond the
// type's range), as with the single persistent values.
template <typename T>
struct PersistentElementText {
  static std::string format(const T& value) {
    try {
      std::ostringstream text;
      text << value;
      return text.str();
    } catch (...) {
      return std::string();
    }
  }
  static bool read(const std::string& text, T& value) { return persistentvalue::readWhole(text, value); }
};

// A list of counts: each count followed by "|" ("12|0|7|"); the empty list is the empty text.
// Read back only when the whole line is such counts.
template <>
struct PersistentElementText<std::vector<unsigned short>> {
  static std::string format(const std::vector<unsigned short>& values) {
    std::ostringstream text;
    for (const unsigned short value : values) text << value << '|';
    return text.str();
  }
  static bool read(const std::string& text, std::vector<unsigned short>& values) {
    std::vector<unsigned short> read;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t bar = text.find('|', start);
      if (bar == std::string::npos || bar == start) return false;  // cut, or an empty count
      unsigned short value = 0;
      if (!persistentvalue::readWhole(text.substr(start, bar - start), value)) return false;
      read.push_back(value);
      start = bar + 1;
    }
    values.swap(read);
    return true;
  }
};

// What an empty stored file is to an array.
enum class PersistentEmptyFile {
  // Its elements were all removed: a curve or a list that is cleared in normal use.
  silent,
  // Worth a line in the log: the owner writes at least one element once it sets the array, so an
  // empty file is more likely one that lost what it held (it still reads as no elements).
  named,
};

template <typename T>
class PersistentArray : public PersistentObject {
public:
  PersistentArray(const std::string& name, const T& defaultElement, int delay, int maximumDelay,
                  PersistentEmptyFile emptyFile = PersistentEmptyFile::silent)
      : PersistentObject(name, delay, maximumDelay, kMaximumBytes), m_defaultElement(defaultElement) {
    load(emptyFile);
  }
  ~PersistentArray() override = default;

  // The most a stored array may hold: far more than any of the controller's lists or curves.
  static constexpr std::size_t kMaximumBytes = std::size_t(64) << 10;

  std::size_t size() const { return elements.size(); }
  // The stored file could not be read at the start and was written again with no elements: what
  // its owner built from the array then is not what the file once held.
  bool foundDamaged() const { return m_foundDamaged; }
  // The element, or the default element beyond the end (the array does not grow).
  const T& at(std::size_t index) const { return index < elements.size() ? elements[index] : m_defaultElement; }

  // Grows the array with default elements as needed. A value equal to what at() gives already
  // changes and writes nothing.
  void setAt(const T& value, std::size_t index, bool saveNow) {
    if (at(index) == value) return;
    if (index >= elements.size()) elements.resize(index + 1, m_defaultElement);
    elements[index] = value;
    if (saveNow) save();
  }
  void clear() {
    if (elements.empty()) return;
    elements.clear();
    save();
  }
  void save() {
    std::ostringstream text;
    for (const T& element : elements) text << PersistentElementText<T>::format(element) << '\n';
    setData(text.str());
  }

  const T& defaultElement() const { return m_defaultElement; }

  // One element, readable and assignable (an assignment is a setAt that saves).
  class Element {
  public:
    Element(PersistentArray& owner, std::size_t index) : m_owner(owner), m_index(index) {}
    operator T() const { return m_owner.at(m_index); }
    Element& operator=(const T& value) {
      m_owner.setAt(value, m_index, true);
      return *this;
    }

  private:
    PersistentArray& m_owner;
    std::size_t m_index;
  };
  Element operator[](std::size_t index) { return Element(*this, index); }

protected:
  // For derived classes that fill the array themselves and save when done.
  T& elementForWrite(std::size_t index) {
    if (index >= elements.size()) elements.resize(index + 1, m_defaultElement);
    return elements[index];
  }

  std::vector<T> elements;

private:
  // Whole lines of whole elements only; anything else leaves the array empty and is replaced.
  void load(PersistentEmptyFile emptyFile) {
    if (!storedFileFound()) return;
    const std::string text = withoutByteOrderMark(getData());
    if (refusedBytes() == 0 && getData().empty()) {
      // The empty array's own text, so there is nothing else to write in its place.
      if (emptyFile == PersistentEmptyFile::named)
        LIBBASE_LOG_STREAM(LEV_WARNING, "cfilefunc",
                           filePath() << " is empty (0 bytes): the array starts with no elements");
      return;
    }
    const uint64_t size = refusedBytes() != 0 ? refusedBytes() : getData().size();
    std::vector<T> read;
    std::size_t start = 0;
    bool whole = refusedBytes() == 0;
    while (whole && start < text.size()) {
      const std::size_t end = text.find('\n', start);
      T element = m_defaultElement;
      whole = end != std::string::npos && PersistentElementText<T>::read(text.substr(start, end - start), element);
      if (whole) read.push_back(element);
      start = end + 1;
    }
    if (whole) {
      elements.swap(read);
      return;
    }
    LIBBASE_LOG_STREAM(LEV_WARNING, "cfilefunc",
                       "could not read an array from " << filePath() << " (" << size << " bytes"
                                                       << (refusedBytes() != 0 ? ", far more than an array holds" : "")
                                                       << "); writing it again with " << elements.size() << " elements");
    m_foundDamaged = true;
    save();
  }

  T m_defaultElement;
  bool m_foundDamaged = false;
};
